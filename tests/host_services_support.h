// Test support (test binaries only): the host services library (kv) and the
// language library (txr) stand-ins registered and bound the way start-up
// binds them, so a test can reach KV, SysCommand:: and TXR:: at once.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "host/sys_property.h"
#include "platform/win32/libraries.h"

namespace kst_test {

// With `demo_profile` the host services answer from the demo profile (its
// items and parameter tables, held in the character set's language)
// instead of an empty store.
inline void BindHostServicesAndLanguage(int charset = 936, bool demo_profile = false) {
  if (demo_profile) {
    kst_client::RegisterKv(kst_client::txr::ProfileFolder(), "", charset);
  } else {
    kst_client::RegisterKv();
  }
  KV::Instance(LoadLibraryA("kv.dll"));
  kst_client::txr::Register();
  EasyCom::LoadTxr("txr.dll");
  kst_client::txr::SetCharset(charset);
}

// The host items every window reads when it is created, and a log in the
// given file (the base form logs texts its template lacked).
inline void SetWindowItems(const std::string& log_path) {
  auto& data = kst_client::kv::Data();
  data.SetRecordField("SYS:BASE:LOGCFG", "ID", "T");
  data.SetRecordField("SYS:BASE:LOGCFG", "LOGPATH", log_path);
  data.SetRecordField("SYS:BASE:LOGCFG", "PASSWORD", "");
  data.SetRecordField("SYS:BASE:LOGCFG", "MAXSIZE", "1000000");
  data.SetItem("SYS:BASE:SIMULATETAB", "0");
  data.SetItem("SYS:BASE:ALIGN", "1");
  data.SetItem("SYS:LOCALFILE:CSHELP", "C:\\Help\\cs.chm");
}

// The demo profile's items, tables and catalogues in 936, the parameter
// tables loaded.
class DemoProfileTables : public ::testing::Test {
 protected:
  void SetUp() override {
    BindHostServicesAndLanguage(936, true);
    g_SysProperty = new TSysProperty("Kestrum");
  }
};

}  // namespace kst_test
