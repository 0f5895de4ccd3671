// Places a designed component, as the home platform does when it reads a
// form's definition: the component is made owned by `owner` (so the form's
// Designed<T>(name) finds it, and the owner frees it) and named `name`; a
// control is shown inside `parent` (none when null). A name the owner
// already holds, or one that is no identifier, raises EComponentError and
// nothing is left behind. Window designs and tests build their forms with it.
#pragma once

#include <concepts>
#include <memory>
#include <string>

#include "platform/vcl/control.h"

template <std::derived_from<TComponent> T>
T* NewDesigned(TComponent& owner, const std::string& name) {
  std::unique_ptr<T> component(new T(&owner));
  component->SetName(name);
  return component.release();
}

template <std::derived_from<TControl> T>
T* NewDesigned(TComponent& owner, const std::string& name, TWinControl* parent) {
  T* control = NewDesigned<T>(owner, name);
  control->SetParent(parent);
  return control;
}
