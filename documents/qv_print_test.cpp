/*
 * Drives QVPrint against the registered kv and outform libraries and reads every call the print
 * library received from outform::Jobs(). The fixture builds a started module. The binding and
 * unbound tests run without the fixture; the binding test resets process state itself, so
 * BindLibrary starts from empty pointers each time.
 */
#include "documents/qv_print.h"

#include <gtest/gtest.h>

#include "client/kv/kv.h"
#include "client/outform/outform.h"
#include "core/chinese_literal.h"
#include "host/kv.h"
#include "host/sys_info.h"
#include "platform/desktop/clock.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace {

using kst_client::kv::Data;
namespace outform = kst_client::outform;

// A started module: kv bound, g_SysInfo made, the print library bound; the
// company "0001" belongs to the group "0009".
class QVPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kst_client::RegisterKv();
    KV::Instance(LoadLibraryA("kv.dll"));
    g_SysInfo = new SysInfo;
    // With the local clock at 14:07:09 and a server time difference of 60000 (one minute),
    // MAKEDATE comes out as 20240305-14:08:09 in every case below.
    kst::clock::SetLocal(2024, 3, 5, 14, 7, 9);
    Data().SetItem("SYS:BASE:SERVERTIMEDIFFERENT", "60000");
    Data().SetItem("SYS:CORP:CORPTYPE", "C");
    Data().SetItem("SYS:CORP:RELNBR", "0001");
    Data().SetItem("SYS:CORP:GRPRELNBR", "0009");
    // Both relation numbers have a name, so the CORPNAME lookup succeeds, and so does the
    // GROUPNAME lookup when the type is 'G'.
    Data().SetRecordField("SYS:CORP:PROPCORPS", "0001", GBK("港岛贸易有限公司"));
    Data().SetRecordField("SYS:CORP:PROPCORPS", "0009", "Island Group");
    outform::Register();
    QVPrint::BindLibrary(LoadLibraryA("Outform.Dll"));
  }

  static QVString Company() { return GBK("港岛贸易有限公司"); }
};

TEST_F(QVPrintTest, HeaderIsCompletedByCompanyType) {
  const QVString made = "20240305-14:08:09";  // one minute ahead of the workstation
  struct Case {
    const char* name;
    const char* corp_type;
    QVProperty header;
    QVProperty sent;
  } cases[] = {
      {"title only",
       "C",
       {{"TITLE", "T"}},
       {{"CORPNAME", Company()}, {"COUNT", "2"}, {"GROUPNAME", ""}, {"MAKEDATE", made}, {"TITLE", "T"}}},
      {"group company",
       "G",
       {{"TITLE", "T"}},
       {{"CORPNAME", Company()}, {"COUNT", "2"}, {"GROUPNAME", "Island Group"}, {"MAKEDATE", made}, {"TITLE", "T"}}},
      {"caller's empty COUNT and CORPNAME kept, MAKEDATE replaced",
       "C",
       {{"COUNT", ""}, {"CORPNAME", ""}, {"MAKEDATE", "yesterday"}},
       {{"CORPNAME", ""}, {"COUNT", ""}, {"GROUPNAME", ""}, {"MAKEDATE", made}}},
      {"group company keeps the caller's GROUPNAME",
       "G",
       {{"GROUPNAME", "Mine"}},
       {{"CORPNAME", Company()}, {"COUNT", "2"}, {"GROUPNAME", "Mine"}, {"MAKEDATE", made}}},
      {"other company empties the caller's GROUPNAME",
       "C",
       {{"GROUPNAME", "Mine"}},
       {{"CORPNAME", Company()}, {"COUNT", "2"}, {"GROUPNAME", ""}, {"MAKEDATE", made}}},
  };
  // Two rows, so COUNT is "2" in every case whose header has no COUNT key.
  const QVPropertyVector rows = {{{"A", "1"}}, {{"A", "2"}}};
  for (Case& c : cases) {
    // Set before each call, because Preview reads the company type on every call.
    Data().SetItem("SYS:CORP:CORPTYPE", c.corp_type);
    QVPrint::Preview(rows, c.header, "VIDOZE_HANDLE");
    EXPECT_EQ(c.header, c.sent) << c.name << ": the caller's header is completed in place";
    ASSERT_TRUE(outform::Jobs().back().ok) << c.name;
    // The text must match the expected header serialized the same way Preview serializes it, so
    // key order and separators are checked as well.
    EXPECT_EQ(outform::Jobs().back().header_text, c.sent.Serialize(" ;", false, true)) << c.name;
  }
}

TEST_F(QVPrintTest, RowsAndHeaderTextAsTheLibraryReadsThem) {
  // Trace: "two\r\nwords" becomes "two words"; the lone LF in "a\nb" becomes the LF marker; the
  // empty value gives "EMPTY= "; and keys come out as CRTACC, EMPTY, NOTE.
  const QVPropertyVector rows = {{{"NOTE", "two\r\nwords"}, {"CRTACC", "001"}, {"EMPTY", ""}}, {{"NOTE", "a\nb"}}};
  const QVPropertyVector before = rows;
  QVProperty header = {{"TITLE", "One\r\nTwo"}};
  QVPrint::Preview(rows, header, "VIDOZE_RECVINFO");

  ASSERT_EQ(outform::Jobs().size(), 1u);
  const outform::PrintJob& job = outform::Jobs()[0];
  EXPECT_EQ(job.rows_text, "CRTACC=001 ;EMPTY= ;NOTE=two words\r\nNOTE=a<+Nx7Ytsc/>b\r\n");
  EXPECT_EQ(job.header_text,
            "CORPNAME=" + Company() + " ;COUNT=2 ;GROUPNAME= ;MAKEDATE=20240305-14:08:09 ;TITLE=One<+Rx7Ytsc/>Two");
  EXPECT_EQ(job.template_name, "VIDOZE_RECVINFO");
  // Preview replaced line breaks only in its own copy of the rows.
  EXPECT_EQ(rows, before) << "the caller's rows keep their line breaks";

  QVProperty empty;
  // No rows give empty row text and a COUNT of "0".
  QVPrint::Preview({}, empty, "VIDOZE_FXRATE");
  EXPECT_EQ(outform::Jobs()[1].rows_text, "");
  EXPECT_EQ(empty.GetValue("COUNT"), "0");
}

TEST_F(QVPrintTest, LibraryFailureThrowsItsMessage) {
  for (const char* message : {"printer offline", ""}) {
    // The empty message checks that the zero-filled buffer yields an empty exception text.
    outform::FailPreview(message);
    QVProperty header;
    try {
      QVPrint::Preview({{{"A", "1"}}}, header, "VIDOZE_HANDLE");
      FAIL() << "no exception for '" << message << "'";
    } catch (const TException& e) {
      EXPECT_EQ(e.Message, message);
    }
  }
}

TEST(QVPrintBinding, EitherEntryMissingFailsWithQVMF105) {
  struct Case {
    const char* name;
    const char* removed;  // null: complete library
    bool bound;
  } cases[] = {
      {"complete", nullptr, true},
      {"no Preview", "Preview", false},
      {"no Setup", "Setup", false},
  };
  for (const Case& c : cases) {
    // Reset before each case, so pointers bound in an earlier case cannot make a later case pass.
    kst::ResetProcessState();
    outform::Register();
    // With one export removed, GetProcAddress returns null for that name, and BindLibrary throws.
    if (c.removed) kst::libraries::RemoveExport(outform::kFileName, c.removed);
    try {
      QVPrint::BindLibrary(LoadLibraryA(outform::kFileName));
      EXPECT_TRUE(c.bound) << c.name;
    } catch (const TException& e) {
      EXPECT_FALSE(c.bound) << c.name;
      EXPECT_EQ(e.Message, "QVMF105") << c.name;
    }
  }
  kst::ResetProcessState();
  // A null handle finds neither entry, so BindLibrary throws.
  EXPECT_THROW(QVPrint::BindLibrary(nullptr), TException) << "no handle";
}

TEST(QVPrintUnbound, PreviewBeforeStartUpThrowsInsteadOfCallingNothing) {
  QVProperty header;
  try {
    QVPrint::Preview({}, header, "VIDOZE_HANDLE");
    FAIL() << "no exception";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message, "QVMF105");
  }
}

}  // namespace
