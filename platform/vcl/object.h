// Stand-in for the class library's root class TObject and its run-time class
// information; written for what the module and its windows rely on.
//
// Every class of the toolkit declares itself with KST_VCL_CLASS(Class) at the
// top of its body and names its parent with KST_VCL_CLASS_INFO(Class, Parent)
// in its .cpp, so any object can tell its class name, its class's parent and
// whether it is of a class or one derived from it. The class information is
// defined once, out of line: the module and the desktop live in different
// shared objects, and a class must be one and the same class in both. Names
// are those of the home class library, byte for byte ("TEdit",
// "TQVComboBoxEx"): the window helpers walk up a control's parents to the
// first whose class name holds "Form", and the record binding picks controls
// by exact class name.
//
// Conventions of the whole toolkit (platform/vcl, platform/qvctl):
// - a property whose change does something (an edit's text that fires
//   OnChange, a combo box's index that moves its text, a parent that re-links
//   the control lists) is a getter named as the property and a setter
//   Set<Name>; a property that only holds a value (Hint, Tag, DataField) is a
//   public member;
// - events are public std::function members named as in the class library
//   (OnChange, OnClick ...); one left empty is not called; the toolkit calls
//   them only as its rules say (see each control);
// - the User* members stand for what a user does at the desktop (type, pick
//   an item): the desktop's scripts call them, code never does;
// - failures are the class library's exceptions (exceptions.h);
// - life cycle: an object made with Create<T>(...) runs AfterConstruction
//   once its whole constructor chain is done (a form's OnCreate), and one
//   ended with Free() runs BeforeDestruction before any destructor (a form's
//   OnDestroy). Plain new and delete skip the two steps.
#pragma once

#include <string>
#include <utility>

class TMetaClass;
// A class reference, as the class library's "class of TObject".
using TClass = const TMetaClass*;

class TMetaClass {
 public:
  constexpr TMetaClass(const char* name, TClass parent) : name_(name), parent_(parent) {}
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;

  std::string ClassName() const { return name_; }
  // Null for TObject.
  TClass ClassParent() const { return parent_; }
  // True for the class itself and every class derived from ancestor.
  bool InheritsFrom(TClass ancestor) const;

 private:
  const char* name_;
  TClass parent_;
};

class TObject {
 public:
  virtual ~TObject();

  static TClass StaticClass();
  virtual TClass ClassType() const;

  // Runs BeforeDestruction, then deletes the object.
  void Free();
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  std::string ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass ancestor) const { return ClassType()->InheritsFrom(ancestor); }
};

// Constructs an object and runs its AfterConstruction; a failure there frees
// the object again and passes on.
template <class T, class... Args>
T* Create(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  try {
    object->AfterConstruction();
  } catch (...) {
    object->Free();
    throw;
  }
  return object;
}

// Declares the class information; put it first in the class body (what
// follows it is public).
#define KST_VCL_CLASS(Class)   \
 public:                       \
  static TClass StaticClass(); \
  TClass ClassType() const override;

// Defines it, in the class's .cpp.
#define KST_VCL_CLASS_INFO(Class, Parent)                                  \
  TClass Class::StaticClass() {                                            \
    static const TMetaClass kst_meta_class(#Class, Parent::StaticClass()); \
    return &kst_meta_class;                                                \
  }                                                                        \
  TClass Class::ClassType() const { return StaticClass(); }
