/*
 * Checks the library table behind LoadLibraryA, GetProcAddress, FreeLibrary and GetModuleHandleA.
 * Each test first registers a demo library with two exported functions. It then loads the library
 * and resolves or removes entries by name and by ordinal.
 */
#include "platform/win32/libraries.h"

#include <gtest/gtest.h>

#include "platform/win32/last_error.h"

namespace {

int Seven() { return 7; }
int Eight() { return 8; }

void RegisterDemo() {
  // The entry with an empty name can be reached only by its ordinal, 2.
  kst::libraries::Register("Demo.Dll", {kst::libraries::Entry("Seven", 1, Seven),
                                        kst::libraries::Entry("", 2, Eight)});
}

// EntryAs turns the resolved address into a callable function pointer.
int Call(FARPROC p) { return kst::libraries::EntryAs<int (*)()>(p)(); }

TEST(Libraries, LoadIgnoresCaseAndFolderAndCountsReferences) {
  RegisterDemo();
  HMODULE a = LoadLibraryA("demo.dll");
  HMODULE b = LoadLibraryA("C:\\Quovan\\DEMO.DLL");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // Two loads, differing in case and folder, give one module with two references.
  EXPECT_EQ(kst::libraries::ReferenceCount("Demo.Dll"), 2);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleA("demo.dll"), a);
  // The second free drops the count to zero, so the module disappears and a third free fails.
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleA("demo.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(a));
}

TEST(Libraries, UnknownLibraryOrEntryGivesNullAndTheLastError) {
  EXPECT_EQ(LoadLibraryA("none.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  RegisterDemo();
  // The load succeeds, so the null here comes from the unknown entry name.
  EXPECT_EQ(GetProcAddress(LoadLibraryA("demo.dll"), "Nine"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

TEST(Libraries, ResolvesByNameAndByOrdinal) {
  RegisterDemo();
  HMODULE h = LoadLibraryA("Demo.Dll");
  EXPECT_EQ(Call(GetProcAddress(h, "Seven")), 7);
  EXPECT_EQ(Call(GetProcAddress(h, MAKEINTRESOURCEA(1))), 7);
  EXPECT_EQ(Call(GetProcAddress(h, MAKEINTRESOURCEA(2))), 8);
  EXPECT_EQ(GetProcAddress(h, "seven"), nullptr);  // names are exact
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(3)), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "Seven"), nullptr);
}

TEST(Libraries, RemovedEntryIsMissing) {
  RegisterDemo();
  // Removal happens before loading and matches the library name regardless of case.
  kst::libraries::RemoveExport("demo.dll", 2);
  kst::libraries::RemoveExport("demo.dll", "Seven");
  HMODULE h = LoadLibraryA("Demo.Dll");
  EXPECT_EQ(GetProcAddress(h, "Seven"), nullptr);
  EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(2)), nullptr);
}

}  // namespace
