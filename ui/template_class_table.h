// The class table of the window string templates: 56 rows in a fixed order,
// each a class and the setter group that TBaseTemplateFrm runs for a
// component of that class (or of a class derived from it). The walk takes
// the first row the component is an instance of, so the order matters: it
// is the one the windows were localised with.
#pragma once

#include <functional>
#include <vector>

#include "core/qv_types.h"
#include "platform/vcl/object.h"

class TBaseTemplateFrm;
class TComponent;

struct TemplateClassRow {
  TClass Class;
  // Runs every setter of the group in order, whatever the earlier ones gave,
  // and answers whether all succeeded.
  std::function<bool(TBaseTemplateFrm& form, const QVIniPlus& strings, TComponent* component)> Group;
};

const std::vector<TemplateClassRow>& TemplateClassTable();
