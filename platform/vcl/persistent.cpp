/*
 * Registers TPersistent's class info with TObject as its base.
 */
#include "platform/vcl/persistent.h"

KST_VCL_CLASS_INFO(TPersistent, TObject)
