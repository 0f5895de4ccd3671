/*
 * Hands out g_SysProperty by reference, and throws TException instead of dereferencing it while it
 * is still null.
 */
#include "host/parameter_tables.h"

#include "core/t_exception.h"
#include "host/sys_property.h"

namespace Common {

TSysProperty& ParameterTables() {
  if (g_SysProperty == nullptr) throw TException("The system parameter tables are not loaded.");
  return *g_SysProperty;
}

}  // namespace Common
