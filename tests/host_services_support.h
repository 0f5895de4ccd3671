// Test support (test binaries only): the host services library (kv) and the
// language library (txr) stand-ins registered and bound the way start-up
// binds them, so a test can reach KV, SysCommand:: and TXR:: at once.
#pragma once

#include "client/kv/kv.h"
#include "client/txr/txr.h"
#include "host/kv.h"
#include "host/library_binding.h"
#include "platform/win32/libraries.h"

namespace kst_test {

inline void BindHostServicesAndLanguage(int charset = 936) {
  kst_client::RegisterKv();
  KV::Instance(LoadLibraryA("kv.dll"));
  kst_client::txr::Register();
  EasyCom::LoadTxr("txr.dll");
  kst_client::txr::SetCharset(charset);
}

}  // namespace kst_test
