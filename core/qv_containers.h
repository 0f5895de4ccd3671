// QVMap and QVVector: the maker's container templates.
//
// QVMap is the standard ordered map with a virtual destructor, so a derived
// record or sectioned container may be deleted through a pointer to its map
// base. Keys of type std::string compare as unsigned bytes: "A" < "AB" <
// "B" < "a", and bytes of 0x80 and above sort after every ASCII byte.
// QVVector is the standard growable array, nothing added.
#pragma once

#include <map>
#include <vector>

template <class K, class V>
class QVMap : public std::map<K, V> {
 public:
  using std::map<K, V>::map;
  QVMap() = default;
  QVMap(const QVMap&) = default;
  QVMap(QVMap&&) = default;
  QVMap& operator=(const QVMap&) = default;
  QVMap& operator=(QVMap&&) = default;
  virtual ~QVMap() = default;
};

template <class T>
class QVVector : public std::vector<T> {
 public:
  using std::vector<T>::vector;
};
