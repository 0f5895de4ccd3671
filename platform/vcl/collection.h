// Stand-in for the class library's TCollection and TCollectionItem: a list
// of owned items of one kind (list view columns, extended combo box items).
// Each collection gives its items with its own typed accessor; the base
// tells only how many there are.
#pragma once

#include "platform/vcl/persistent.h"

class TCollectionItem : public TPersistent {
  KST_VCL_CLASS(TCollectionItem)
  TCollectionItem() = default;
};

class TCollection : public TPersistent {
  KST_VCL_CLASS(TCollection)
  TCollection() = default;

  virtual int GetCount() const = 0;
  int Count() const { return GetCount(); }
};
