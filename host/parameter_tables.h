// The module's system parameter tables (g_SysProperty) for the window
// services; TException when start-up has not loaded them.
#pragma once

class TSysProperty;

namespace Common {

TSysProperty& ParameterTables();

}  // namespace Common
