// Stand-in for the class library's TPersistent: the base of every object
// that is held by reference and copied only by Assign, never by value.
#pragma once

#include "platform/vcl/object.h"

class TPersistent : public TObject {
  KST_VCL_CLASS(TPersistent)

  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
};
