// Building a window's designed components: what the form definitions of the
// home platform hold, written as code. Each control is owned by the form
// (so Designed<T>(name) finds it) and shown inside its parent.
#pragma once

#include <string>

#include "platform/qvctl/qv_list_view.h"
#include "platform/vcl/designed_component.h"
#include "platform/vcl/forms.h"

namespace FormDesign {

// A control named `name` inside `parent` with its designed text at left,
// top; a width or height of 0 keeps the control's own.
template <class T>
T* Place(TCustomForm& form, TWinControl* parent, const char* name, const std::string& text, int left, int top,
         int width = 0, int height = 0) {
  T* control = NewDesigned<T>(form, name, parent);
  control->SetText(text);
  control->SetBounds(left, top, width ? width : control->Width(), height ? height : control->Height());
  return control;
}

// The window itself: its name, designed caption, a sizeable border and its
// client size.
inline void Window(TCustomForm& form, const char* name, const std::string& caption, int width, int height) {
  form.SetName(name);
  form.SetCaption(caption);
  form.BorderStyle = bsSizeable;
  form.SetClientWidth(width);
  form.SetClientHeight(height);
}

// A list that fills its parent, with grid lines, whole-row selection and
// the designed columns ("caption:width:align; ...").
inline TQVListView* FillingList(TCustomForm& form, TWinControl* parent, const char* name, const std::string& columns) {
  auto* list = Place<TQVListView>(form, parent, name, "", 1, 1, parent->Width() - 2, parent->Height() - 2);
  list->Align = alClient;
  list->GridLines = true;
  list->RowSelect = true;
  list->SetColumns(columns);
  return list;
}

}  // namespace FormDesign
