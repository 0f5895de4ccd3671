// The stand-in's own bookkeeping: the wrapper's tests rely on it to see a
// buffer given back twice, through the wrong entry or with the wrong count.
#include "client/revav/revav.h"

#include <gtest/gtest.h>

#include "platform/win32/libraries.h"

namespace {

template <class F>
F Entry(HMODULE lib, int ordinal) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal))));
}

using FreeFn = void (*)(void*);
using GetCertFn = bool (*)(const char*, char**, int32_t*, char*);
using ReadSvrFilesFn = bool (*)(const char*, char***, char*);
using FreeArrayFn = int32_t (*)(char**, int32_t);

TEST(RevavStandIn, RecordsReleasesAndContractBreaches) {
  kst_client::revav::Register();
  HMODULE lib = LoadLibraryA("revav.dll");
  ASSERT_NE(lib, nullptr);
  auto free_buffer = Entry<FreeFn>(lib, 5);
  auto get_cert = Entry<GetCertFn>(lib, 14);
  auto read_files = Entry<ReadSvrFilesFn>(lib, 27);
  auto free_array = Entry<FreeArrayFn>(lib, 28);

  kst_client::revav::Queue(14, kst_client::revav::Success({std::string("c\0e", 3)}));
  char error[256] = {};
  char* cert = nullptr;
  int32_t length = 0;
  ASSERT_TRUE(get_cert("me", &cert, &length, error));
  EXPECT_EQ(std::string(cert, length), std::string("c\0e", 3));
  EXPECT_EQ(kst_client::revav::Outstanding(), 1);
  free_buffer(cert);
  free_buffer(cert);

  kst_client::revav::Queue(27, kst_client::revav::Success({"A", "B"}));
  char** array = nullptr;
  ASSERT_TRUE(read_files("a ;b", &array, error));
  free_buffer(array[0]);
  free_array(array, 1);

  // Without an answer an entry fails with a text in the error buffer; the
  // length left over from the first call breaks the contract.
  char* none = nullptr;
  EXPECT_FALSE(get_cert("me", &none, &length, error));
  EXPECT_STRNE(error, "");

  // A failure may leave pointers behind; they stay the library's.
  kst_client::revav::Queue(14, kst_client::revav::FailureLeaving("gone", {"stray"}));
  kst_client::revav::Queue(27, kst_client::revav::FailureLeaving("gone", {"S"}));
  char* stray = nullptr;
  length = 0;
  char** stray_array = nullptr;
  char cert_error[256] = {}, files_error[256] = {};
  EXPECT_FALSE(get_cert("me", &stray, &length, cert_error));
  EXPECT_FALSE(read_files("s", &stray_array, files_error));
  EXPECT_STREQ(files_error, "gone");
  ASSERT_NE(stray, nullptr);
  ASSERT_NE(stray_array, nullptr);
  EXPECT_EQ(std::string(stray, length), "stray");
  EXPECT_STREQ(stray_array[0], "S");
  EXPECT_EQ(kst_client::revav::Outstanding(), 0);
  free_buffer(stray);
  free_array(stray_array, 1);

  EXPECT_EQ(kst_client::revav::Outstanding(), 0);
  ASSERT_EQ(kst_client::revav::Releases().size(), 4u);
  EXPECT_EQ(kst_client::revav::Releases()[1].content, "A|B");
  EXPECT_EQ(kst_client::revav::Releases()[2].content, "stray");
  EXPECT_EQ(kst_client::revav::Faults(),
            (std::vector<std::string>{
                "entry 5: unknown or already released buffer", "entry 5: unknown or already released buffer",
                "entry 28: count differs from the number of texts", "entry 14: out length not set to 0",
                "entry 5: buffer left by a failed call released", "entry 28: array left by a failed call released"}));
}

}  // namespace
