/*
 * Registers the class info of the four data-aware text controls, each with its library base.
 */
#include "platform/qvctl/qv_edit.h"

KST_VCL_CLASS_INFO(TQVEdit, TEdit)
KST_VCL_CLASS_INFO(TQVLabeledEdit, TCustomEdit)
KST_VCL_CLASS_INFO(TQVMemo, TMemo)
KST_VCL_CLASS_INFO(TQVRichEdit, TRichEdit)
