/*
 * Pairs each status and tool bar type with its base class.
 */
#include "platform/vcl/bars.h"

KST_VCL_CLASS_INFO(TCustomStatusBar, TWinControl)
KST_VCL_CLASS_INFO(TStatusBar, TCustomStatusBar)
KST_VCL_CLASS_INFO(TToolBar, TWinControl)
KST_VCL_CLASS_INFO(TToolButton, TControl)
