// The module library is made of its folders, linked whole.
