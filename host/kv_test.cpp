/*
 * Tests KV::Instance's binding of kv.dll: which missing ordinals refuse construction, that the
 * first recorded object is returned for any later handle, and that a constructed KV leaves the
 * library loaded. Cases reset process state first so Instance binds anew.
 */
#include "host/kv.h"

#include <gtest/gtest.h>

#include "client/kv/kv.h"
#include "core/t_exception.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace {

// Returns the exception's message, or an empty string when binding succeeds.
std::string BindFailure(HMODULE handle) {
  try {
    KV::Instance(handle);
  } catch (const TException& e) {
    return e.Message;
  }
  return "";
}

TEST(KVBinding, OptionalOrdinalsMayBeMissingAnyOtherIsRefused) {
  struct Case {
    const char* name;
    int removed;
    const char* failure;
  } cases[] = {
      {"call module", 5, ""},         {"free reply", 6, ""},
      {"last of 350..361", 361, ""},  {"never bound", 133, ""},
      {"release", 3, "QVFR039"},      {"unused but bound", 7, "QVFR039"},
      {"get string", 160, "QVFR039"}, {"last required", 360, "QVFR039"},
  };
  for (const auto& c : cases) {
    // The reset deletes any recorded instance, so each case binds again.
    kst::ResetProcessState();
    kst_client::RegisterKv();
    kst::libraries::RemoveExport("kv.dll", c.removed);
    EXPECT_EQ(BindFailure(LoadLibraryA("kv.dll")), c.failure) << c.name;
    // A refused library records nothing: the next start-up tries again.
    EXPECT_EQ(KV::Current() == nullptr, std::string(c.failure) != "") << c.name;
  }
}

TEST(KVBinding, SecondInstanceIgnoresItsHandle) {
  kst_client::RegisterKv();
  HMODULE first = LoadLibraryA("kv.dll");
  KV* kv = KV::Instance(first);
  kst::libraries::Register("other.dll", {});
  EXPECT_EQ(KV::Instance(LoadLibraryA("other.dll")), kv);
  EXPECT_EQ(kv->GetHandle(), first);
  // Even a null handle returns the recorded object.
  EXPECT_EQ(KV::Instance(nullptr), kv);
}

TEST(KVBinding, NeverOwnsTheHostsLibrary) {
  kst_client::RegisterKv();
  HMODULE handle = LoadLibraryA("kv.dll");
  {
    KV own(handle);
    EXPECT_NE(own.pRelease, nullptr);
    EXPECT_EQ(own.pCallModule,
              kst::libraries::EntryAs<KV::CallModuleFn>(GetProcAddress(handle, MAKEINTRESOURCEA(5))));
  }
  // Destroying the object leaves only the test's own reference.
  EXPECT_EQ(kst::libraries::ReferenceCount("kv.dll"), 1);
}

}  // namespace
