/*
 * Registers the class info of both combo boxes, each under its own class-library base.
 */
#include "platform/qvctl/qv_combo_box_ex.h"

KST_VCL_CLASS_INFO(TQVComboBox, TComboBox)
KST_VCL_CLASS_INFO(TQVComboBoxEx, TComboBoxEx)
