// Stand-in for the maker's data-aware edit TQVEdit: an edit bound to a
// record field, with the kind of text it holds. Its own check and the
// record reading and writing come with the windows that use them.
#pragma once

#include "platform/qvctl/qv_data_aware.h"
#include "platform/vcl/custom_edit.h"

class TQVEdit : public TEdit, public TQVDataAware {
  KST_VCL_CLASS(TQVEdit)

  explicit TQVEdit(TComponent* AOwner) : TEdit(AOwner) {}

  TTextType TextType = ttNormal;
};
