// QVMap and QVVector: the maker's container templates.
//
// QVMap is the standard ordered map with a virtual destructor, so a derived
// record or sectioned container may be deleted through a pointer to its map
// base. Its nodes come from NodePool (core/node_pool.h): records are made and
// freed by the hundred thousand, and the general heap is slow at that. Keys
// of type std::string compare as unsigned bytes: "A" < "AB" < "B" < "a", and
// bytes of 0x80 and above sort after every ASCII byte.
// QVVector is the standard growable array, nothing added.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/node_pool.h"

// The order of std::less on byte strings (unsigned bytes, a prefix first).
// Field and section names are short: compared here in line, four bytes at a
// time; the library's call to its wide compare costs more than that.
struct QVByteLess {
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n > 32) return a < b;
    const char* x = a.data();
    const char* y = b.data();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      std::uint32_t u;
      std::uint32_t v;
      std::memcpy(&u, x + i, 4);
      std::memcpy(&v, y + i, 4);
      if (u != v) {
        if constexpr (std::endian::native == std::endian::little) {
          u = __builtin_bswap32(u);
          v = __builtin_bswap32(v);
        }
        return u < v;
      }
    }
    for (; i < n; ++i) {
      const auto c = static_cast<unsigned char>(x[i]);
      const auto d = static_cast<unsigned char>(y[i]);
      if (c != d) return c < d;
    }
    return a.size() < b.size();
  }
};

template <class K>
using QVMapLess = std::conditional_t<std::is_base_of_v<std::string, K>, QVByteLess, std::less<K>>;

template <class K, class V>
class QVMap : public std::map<K, V, QVMapLess<K>, NodeAllocator<std::pair<const K, V>>> {
 public:
  using std::map<K, V, QVMapLess<K>, NodeAllocator<std::pair<const K, V>>>::map;
  QVMap() = default;
  QVMap(const QVMap&) = default;
  QVMap(QVMap&&) = default;
  QVMap& operator=(const QVMap&) = default;
  QVMap& operator=(QVMap&&) = default;
  virtual ~QVMap() = default;

  // Starts fetching the map's nodes into the cache ahead of a walk over all
  // of them. A map filled in key order has its nodes side by side from the
  // first one on (NodePool hands out blocks made one after another); for any
  // other map this fetches bytes to no use, never more than a few KB.
  void PrefetchNodes() const noexcept {
    if (this->empty()) return;
    // A node is the tree's links (colour and three pointers) and the pair,
    // in a block rounded up as NodePool rounds it.
    constexpr std::size_t kLinks = 4 * sizeof(void*);
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    constexpr std::size_t kStride = (kLinks + sizeof(typename QVMap::value_type) + kAlign - 1) / kAlign * kAlign;
    constexpr std::size_t kLine = 64;
    constexpr std::size_t kMost = 4096;
    const char* const first = reinterpret_cast<const char*>(&*this->begin()) - kLinks;
    const std::size_t bytes = this->size() < kMost / kStride ? this->size() * kStride : kMost;
    for (std::size_t at = 0; at < bytes; at += kLine) __builtin_prefetch(first + at);
  }
};

template <class T>
class QVVector : public std::vector<T> {
 public:
  using std::vector<T>::vector;
};
