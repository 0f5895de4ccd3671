/*
 * Assign copies all five font fields from the source.
 */
#include "platform/vcl/font.h"

KST_VCL_CLASS_INFO(TFont, TPersistent)

void TFont::Assign(const TFont& source) {
  Name = source.Name;
  Size = source.Size;
  Color = source.Color;
  Style = source.Style;
  Charset = source.Charset;
}
