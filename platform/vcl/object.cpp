/*
 * Holds the out-of-line run-time class information of TObject, the root every other class chains
 * to.
 */
#include "platform/vcl/object.h"

bool TMetaClass::InheritsFrom(TClass ancestor) const {
  // Walks the parent chain up to null, so a class counts as its own ancestor.
  for (TClass c = this; c != nullptr; c = c->parent_) {
    if (c == ancestor) return true;
  }
  return false;
}

TClass TObject::StaticClass() {
  static const TMetaClass meta("TObject", nullptr);
  return &meta;
}

TObject::~TObject() = default;

TClass TObject::ClassType() const { return StaticClass(); }

void TObject::Free() {
  BeforeDestruction();
  delete this;
}
