#include "platform/qvctl/qv_edit.h"

KST_VCL_CLASS_INFO(TQVEdit, TEdit)
