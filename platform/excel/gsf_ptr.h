// libgsf's objects are GObjects: each reference taken is given back once.
#pragma once

#include <glib-object.h>

#include <memory>

namespace kst::excel {

template <typename T>
struct GsfUnref {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <typename T>
using GsfPtr = std::unique_ptr<T, GsfUnref<T>>;

}  // namespace kst::excel
