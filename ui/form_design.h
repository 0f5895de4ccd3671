// Building a window's designed components: what the form definitions of the
// home platform hold, written as code. Each control is owned by the form
// (so Designed<T>(name) finds it) and shown inside its parent.
#pragma once

#include <string>

#include "platform/vcl/forms.h"

namespace FormDesign {

// A control named `name` inside `parent` with its designed text at left,
// top; a width or height of 0 keeps the control's own.
template <class T>
T* Place(TCustomForm& form, TWinControl* parent, const char* name, const std::string& text, int left, int top,
         int width = 0, int height = 0) {
  auto* control = new T(&form);
  control->SetName(name);
  control->SetParent(parent);
  control->SetText(text);
  control->SetBounds(left, top, width ? width : control->Width(), height ? height : control->Height());
  return control;
}

}  // namespace FormDesign
