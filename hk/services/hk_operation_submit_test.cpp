#include "hk/services/hk_operation_submit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "client/txr/txr.h"
#include "client/zovuz/bank_ledger.h"
#include "core/chinese_literal.h"
#include "hk/services/instruction_fixture_test.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/files/bounded_lock.h"
#include "platform/files/native_path.h"
#include "platform/qvctl/qv_edit.h"
#include "platform/vcl/forms.h"
#include "tests/file_contents.h"
#include "tests/lock_waiters.h"

namespace {

namespace zovuz = kst_client::zovuz;

// The window side of a check: the balloons it was asked to show, in order.
struct RecordingForm {
  void ShowInfoTip(TControl* control, const QVString& text) { tips.emplace_back(control->Name(), "info " + text); }
  void ShowErrorTip(TControl* control, const QVString& text) { tips.emplace_back(control->Name(), "error " + text); }
  std::vector<std::pair<std::string, std::string>> tips;
};

class Submit : public kst_test::InstructionRoad {
 protected:
  void SetUp() override {
    InstructionRoad::SetUp();
    for (const auto& [code, text] : {std::pair{"QVMF142", "FAILED: "},
                                     {"QVMF143", "SUBMITTED"},
                                     {"KST0421", "RESULT UNKNOWN"},
                                     {"KST0422", "NO PAYER ACCOUNT"},
                                     {"KST0430", "REPLY LOST"}})
      kst_client::txr::SetMessage(936, code, text);
  }

  // A transfer as the window collects it, its payer the account record of
  // the chosen entry.
  static QVProperty Transfer(const std::string& reference) {
    return QVProperty{{"TRSCOD", "TRSF"},       {"ATHFLG", "N"},
                      {"BUSCOD", "N20010"},     {"M_ACCNBR", "HONG KONG, 812345678901, HKD, ACME"},
                      {"C_APPAMT", "1,000.00"}, {"CCYNBR", "21"},
                      {"EPTDAT", "20270105"},   {"EPTTIM", "10"},
                      {"YURREF", reference},    {"CRTACC", "60012345"}};
  }
  static QVProperty Account(const std::string& branch, const std::string& number, const std::string& name) {
    return QVProperty{{"BBKNBR", branch}, {"ACCNBR", number}, {"CCYNBR", "21"}, {"ACCNAM", name}, {"RELNBR", ""}};
  }

  // Completes and sends; the instruction record is left for the caller.
  bool Send(QVProperty& order, const std::string& busmod = "00001",
            const QVProperty& account = Account("81", "812345678901", "ACME")) {
    if (!HKCommon::CompleteRequest(order, account)) return false;
    QVIniPlus request;
    request.PutProperty("NTOPRMODX", QVProperty{{"BUSMOD", busmod}}, 0);
    request.PutProperty("NTOPRKSTX", order, 0);
    return HKCommon::SubmitOperation(request);
  }
};

TEST_F(Submit, ATransferIsAcceptedAndItsReferenceRefusedTheSecondTime) {
  QVProperty order = Transfer("20270105104500");
  EXPECT_TRUE(Send(order));
  EXPECT_EQ(order["EPTTIM"], "100000");
  EXPECT_EQ(order["C_EPTTIM"], "20270105-10:00:00");
  EXPECT_EQ(order["APPAMT"], "1000.00");
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxTexts()[0].rfind("SUBMITTED:AWAITING APPROVAL(", 0), 0u)
      << kst::desktop::MessageBoxTexts()[0];

  // Sent again by this shell, it is told held in the bank's words, not as a
  // failure, and nothing more is booked.
  QVProperty again = Transfer("20270105104500");
  EXPECT_FALSE(Send(again));
  ASSERT_EQ(kst::desktop::MessageBoxes().size(), 2u);
  EXPECT_EQ(kst::desktop::MessageBoxes()[1].flags, 64u);
  EXPECT_EQ(kst::desktop::MessageBoxTexts()[1],
            GBK("业务参考号20270105104500已被请求0000100005使用，等待审批，2027-01-05 10:45:00由本登录提交："
                "未再次入账；如确需再次提交相同的指令，请使用新的业务参考号"));
  EXPECT_EQ(again["YURREF"], "20270105104500");
  EXPECT_EQ(zovuz::Bank().Select("SELECT 1 FROM REQUEST").size(), 5u);
}

// The bank's "already used" with the request that holds the reference is
// the instruction held there, told as it stands, never headed as a failure;
// without a request (no reference at all) it is a refusal like any other.
TEST_F(Submit, AnInstructionTheBankHoldsIsToldAsHeld) {
  const std::string held = GBK("业务参考号R1已被请求0000100005使用，完成(成功)：未再次入账");
  const struct {
    const char* name;
    QVProperty record;
    std::string box;
  } cases[] = {
      {"held", QVProperty{{"ERRCOD", "HKB0006"}, {"ERRTXT", held}, {"REQNBR", "0000100005"}, {"REQSTS", "FIN"}},
       held},
      {"no reference", QVProperty{{"ERRCOD", "HKB0006"}, {"ERRTXT", GBK("业务参考号为空。")}},
       "FAILED: " + GBK("业务参考号为空。")},
  };
  for (const auto& c : cases) {
    kst::desktop::ClearRecord();
    QVIniPlus reply;
    reply.PutProperty("NTKSTRTNZ", c.record, 0);
    EXPECT_FALSE(HKCommon::CheckOperationReply(reply)) << c.name;
    ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u) << c.name;
    EXPECT_EQ(kst::desktop::MessageBoxTexts()[0], c.box) << c.name;
  }
}

// A window shows the bank's answer as the bank gives it. Its reply lost, an
// instruction sent again unchanged is told the request that holds it, as
// held, also from another shell (another login, after a crash): nothing is
// booked twice. A different instruction under that reference is told that
// nothing was booked, naming the request that holds it, and gets a new
// reference; the windows of one shell never give a new instruction a
// reference one of them has sent.
TEST_F(Submit, AWindowShowsTheBanksAnswerAndKnowsItsLostInstruction) {
  TForm form(nullptr);
  auto* reference = new TQVEdit(&form);
  const auto request = [](QVProperty order) {
    EXPECT_TRUE(HKCommon::CompleteRequest(order, Account("81", "812345678901", "ACME")));
    QVIniPlus built;
    built.PutProperty("NTOPRMODX", QVProperty{{"BUSMOD", "00001"}}, 0);
    built.PutProperty("NTOPRKSTX", order, 0);
    return built;
  };
  HKCommon::InstructionReferences window;
  const QVString first = window.Fresh();
  EXPECT_EQ(first, "20270105104500");
  QVIniPlus sent = request(Transfer(first));
  EXPECT_FALSE(window.ResendsLost(sent));
  zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kTruncated, 0, "", ""});
  EXPECT_FALSE(window.Submit(sent));
  EXPECT_TRUE(window.ResendsLost(request(Transfer(first))));
  QVProperty changed = Transfer(first);
  changed["C_APPAMT"] = "1,000.01";
  EXPECT_FALSE(window.ResendsLost(request(changed)));
  // A window opened since, in the same second, gives another reference.
  HKCommon::InstructionReferences next;
  EXPECT_EQ(next.Fresh(), "20270105104501");

  const std::string tail = GBK("提交：未再次入账；如确需再次提交相同的指令，请使用新的业务参考号");
  QVProperty result;
  EXPECT_FALSE(window.Submit(sent, &result));
  EXPECT_EQ(result["ERRCOD"], "HKB0006");
  EXPECT_EQ(kst::desktop::MessageBoxTexts().back(),
            GBK("业务参考号20270105104500已被请求0000100005使用，等待审批，2027-01-05 10:45:00由本登录") + tail);
  EXPECT_EQ(kst::desktop::MessageBoxes().back().flags, 64u);
  EXPECT_FALSE(window.ResendsLost(sent));
  reference->SetText(first);
  EXPECT_FALSE(window.RenewTaken(result, *reference));
  EXPECT_EQ(reference->Text(), first);

  // Another shell: its reply lost too, sent again it is told held.
  const std::string login = zovuz::Bank().Select("SELECT LOGIN FROM REQLOGIN")[0][0].second.substr(0, 8);
  zovuz::SetOperator("OPR001");
  HKCommon::InstructionReferences other;
  zovuz::FailNext("NTKSTOPR", {zovuz::Fault::kTruncated, 0, "", ""});
  EXPECT_FALSE(other.Submit(sent));
  EXPECT_FALSE(other.Submit(sent, &result));
  EXPECT_EQ(result["ERRCOD"], "HKB0006");
  EXPECT_EQ(kst::desktop::MessageBoxTexts().back(),
            GBK("业务参考号20270105104500已被请求0000100005使用，等待审批，2027-01-05 10:45:00由另一登录（") + login +
                GBK("）") + tail);
  EXPECT_FALSE(other.RenewTaken(result, *reference));
  EXPECT_EQ(zovuz::Bank().Select("SELECT 1 FROM REQUEST").size(), 5u);

  // Another amount under that reference: another instruction.
  QVIniPlus another = request(changed);
  EXPECT_FALSE(other.Submit(another, &result));
  EXPECT_EQ(result["ERRCOD"], "HKB0019");
  EXPECT_EQ(kst::desktop::MessageBoxTexts().back(),
            "FAILED: " + GBK("业务参考号20270105104500已被另一笔指令（请求0000100005）使用：本笔指令未入账，"
                             "请用新的业务参考号重新提交"));
  EXPECT_TRUE(other.RenewTaken(result, *reference));
  EXPECT_EQ(reference->Text(), "20270105104501");
  QVIniPlus renewed = request(Transfer(reference->Text()));
  EXPECT_TRUE(other.Submit(renewed));
  EXPECT_EQ(zovuz::Bank().Select("SELECT 1 FROM REQUEST").size(), 6u);
}

TEST_F(Submit, EveryRefusalAndEveryFailedExchangeIsToldAndKeepsTheInstruction) {
  using zovuz::Fault;
  struct Case {
    const char* name;
    std::string busmod;
    QVProperty account;
    std::pair<std::string, std::string> field;
    std::optional<zovuz::Failure> failure;
    std::string box_start;  // of the last box
    std::size_t boxes = 1;
  };
  const QVProperty payer = Account("81", "812345678901", "ACME");
  const auto refused = [&](const char* name, std::pair<std::string, std::string> field, std::string busmod = "00001",
                           QVProperty account = {}) {
    return Case{name, busmod, account.empty() ? payer : account, field, std::nullopt, "FAILED: "};
  };
  const auto failed = [&](const char* name, zovuz::Failure failure, std::string box_start, std::size_t boxes = 1) {
    return Case{name, "00001", payer, {"YURREF", "R1"}, failure, box_start, boxes};
  };
  const Case cases[] = {
      refused("no right for the business mode", {"YURREF", "R1"}, "00002"),
      refused("not the company's account", {"YURREF", "R1"}, "00001", Account("81", "999999999999", "X")),
      refused("outside the hours", {"EPTTIM", "17"}),
      refused("an hour that has passed", {"EPTTIM", "09"}),
      refused("over the balance", {"C_APPAMT", "9,999,999.00"}),
      refused("a reused reference", {"YURREF", "20261210093000"}),
      refused("a payee account the bank does not hold", {"CRTACC", "ABCD-123"}),
      Case{"a payer entry without its account",
           "00001",
           QVProperty{{"ACCNBR", ""}},
           {"YURREF", "R1"},
           std::nullopt,
           "NO PAYER ACCOUNT"},
      failed("a transport error", {Fault::kTransport, -3, "", "down"}, "down"),
      failed("a host refusal", {Fault::kRefusal, 0, "E99", "closed"}, "closed"),
      // The bank may have booked it: one box, which sends the user to the
      // transaction query first (the reader's own words go to the log).
      failed("an empty reply", {Fault::kEmpty, 0, "", ""}, "REPLY LOST"),
      failed("a malformed reply", {Fault::kMalformed, 0, "", ""}, "REPLY LOST"),
      failed("a truncated reply", {Fault::kTruncated, 0, "", ""}, "REPLY LOST"),
      failed("success without a reply (-7)", {Fault::kLibraryResult, -7, "", ""}, "RESULT UNKNOWN"),
      failed("a reply without NTKSTRTNZ", {Fault::kRefusal, 0, "0", ""}, "RESULT UNKNOWN"),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = kst::desktop::MessageBoxTexts().size();
    if (c.failure) zovuz::FailNext("NTKSTOPR", *c.failure);
    QVProperty order = Transfer("R1");
    order[c.field.first] = c.field.second;
    EXPECT_FALSE(Send(order, c.busmod, c.account));
    ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), before + c.boxes);
    EXPECT_EQ(kst::desktop::MessageBoxTexts().back().rfind(c.box_start, 0), 0u)
        << kst::desktop::MessageBoxTexts().back();
    EXPECT_EQ(order["YURREF"], c.field.first == "YURREF" ? c.field.second : "R1");
    // A refused instruction books nothing (the demo bank holds four requests).
    if (!c.failure) {
      EXPECT_EQ(zovuz::Bank().Select("SELECT 1 FROM REQUEST").size(), 4u);
    }
  }
}

// A result record that holds neither a code nor a text tells nothing of the
// instruction's fate: the unknown-result box, never a status.
TEST_F(Submit, AResultRecordWithoutCodeOrTextIsAnUnknownResult) {
  const struct {
    const char* name;
    QVProperty record;
    bool ok;
    unsigned flags;
  } cases[] = {
      {"neither", QVProperty{{"REQNBR", "0000100009"}, {"REQSTS", "AUT"}}, false, 16u},
      {"a text only", QVProperty{{"REQNBR", "0000100009"}, {"ERRTXT", "held"}}, false, 64u},
      {"success", QVProperty{{"REQNBR", "0000100009"}, {"ERRCOD", "SUC0000"}, {"REQSTS", "AUT"}}, true, 64u},
  };
  for (const auto& c : cases) {
    kst::desktop::ClearRecord();
    QVIniPlus reply;
    reply.PutProperty("NTKSTRTNZ", c.record, 0);
    EXPECT_EQ(HKCommon::CheckOperationReply(reply), c.ok) << c.name;
    const auto boxes = kst::desktop::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].flags, c.flags) << c.name;
    EXPECT_EQ(boxes[0].text == "RESULT UNKNOWN", c.flags == 16u) << c.name;
  }
}

TEST_F(Submit, ThePayerGoesOutAsTheAccountRecordNotAsTheEntryText) {
  zovuz::Bank().Execute("UPDATE ACCOUNT SET BBKNBR = '', ACCNAM = 'ABC TRADING, LTD' WHERE ACCNBR = '812345678902'");
  QVProperty order = Transfer("R2");
  order["M_ACCNBR"] = "812345678902, USD, ABC TRADING, LTD";
  order["CCYNBR"] = "32";
  EXPECT_TRUE(Send(order, "00001", Account("", "812345678902", "ABC TRADING, LTD")));
  const std::string sent = zovuz::Requests().back().request;
  EXPECT_NE(sent.find("<ACCBBK></ACCBBK>"), std::string::npos) << sent;
  EXPECT_NE(sent.find("<ACCNBR>812345678902</ACCNBR>"), std::string::npos);
  EXPECT_NE(sent.find("<ACCNAM>ABC TRADING, LTD</ACCNAM>"), std::string::npos);
  EXPECT_NE(sent.find("<M_ACCNBR>812345678902, USD, ABC TRADING, LTD</M_ACCNBR>"), std::string::npos);
}

// A reference is the clock's second unless a shell of the machine folder
// took that one or a later one: then the second after the last one taken,
// counted on the calendar, unless that is a day or more ahead of the clock
// (a clock that ran ahead took it). The last one taken is kept in the
// folder.
TEST_F(Submit, ANewReferenceFollowsTheLastOneAnyShellOfTheFolderTook) {
  const std::filesystem::path folder = dir_ / "SysData";
  std::filesystem::create_directories(folder);
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:SYSDATADIR", folder.string() + "/");
  const std::filesystem::path last = folder / "last-reference.txt";
  const struct {
    const char* name;
    int clock[6];
    const char* kept;  // nullptr: no file
    const char* taken;
  } cases[] = {
      {"none taken", {2027, 1, 5, 10, 45, 0}, nullptr, "20270105104500"},
      {"an earlier one", {2027, 1, 5, 10, 45, 0}, "20270105104459\r\n", "20270105104500"},
      {"this second's", {2027, 1, 5, 10, 45, 0}, "20270105104500\r\n", "20270105104501"},
      {"a later one", {2027, 1, 5, 10, 45, 0}, "20270105110000\r\n", "20270105110001"},
      {"one of the next morning", {2027, 1, 5, 10, 45, 0}, "20270106090000\r\n", "20270106090001"},
      {"one a clock a year ahead took", {2027, 1, 5, 10, 45, 0}, "20280105104500\r\n", "20270105104500"},
      {"one a day ahead", {2027, 1, 5, 10, 45, 0}, "20270106104459\r\n", "20270105104500"},
      {"the year's last second", {2026, 12, 31, 23, 59, 59}, "20261231235959", "20270101000000"},
      {"February's last", {2027, 2, 28, 23, 59, 0}, "20270228235959\r\n", "20270301000000"},
      {"no reference", {2027, 1, 5, 10, 45, 0}, "garbage\r\n", "20270105104500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(last);
    if (c.kept) {
      ASSERT_TRUE(kst::WriteFileAtomic(last.string(), c.kept));
    }
    ASSERT_TRUE(kst::clock::SetLocal(c.clock[0], c.clock[1], c.clock[2], c.clock[3], c.clock[4], c.clock[5]));
    EXPECT_EQ(HKCommon::NewReference(), c.taken);
    EXPECT_EQ(kst_test::ReadFile(last), std::string(c.taken) + "\r\n");
  }
  // A window's next one, in the same second.
  EXPECT_EQ(HKCommon::InstructionReferences().Fresh(), "20270105104501");
}

// What is planted at the lock's name or the last reference's (a link, a
// named pipe, a socket, a folder, a lock file of another mode this user may
// not open) holds no shell waiting and lets none take a reference without
// the lock: the box says what is there, naming it, no reference is taken,
// and nothing is written where a link points.
TEST_F(Submit, ALockThatCannotBeHadForWhatIsPlantedTakesNoReference) {
  namespace fs = std::filesystem;
  const fs::path folder = dir_ / "SysData", aside = dir_ / "private.txt";
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:SYSDATADIR", folder.string() + "/");
  kst_client::txr::SetMessage(936, HKCommon::kReferenceLockRefused, "REFERENCE LOCK %1 REFUSED: %2");
  const fs::path lock = folder / "last-reference.txt.lock", last = folder / "last-reference.txt";
  const auto socket_at = [](const fs::path& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, at.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  };
  const struct {
    const char* name;
    fs::path at;
    std::function<void(const fs::path&)> plant;
    std::string told;
  } rows[] = {
      {"a link at the lock", lock, [&](const fs::path& at) { fs::create_symlink(aside, at); },
       "it is a symbolic link to " + aside.string() + ", not a lock file"},
      {"a named pipe at the lock", lock, [](const fs::path& at) { ::mkfifo(at.c_str(), 0666); },
       "it is a named pipe (FIFO), not a lock file"},
      {"a socket at the lock", lock, socket_at, "it is a socket, not a lock file"},
      {"a folder at the lock", lock, [](const fs::path& at) { fs::create_directories(at); },
       "it is a folder, not a lock file"},
      {"a named pipe at the last reference", last, [](const fs::path& at) { ::mkfifo(at.c_str(), 0666); },
       "it is a named pipe (FIFO), not a plain file"},
      {"a link at the last reference", last, [&](const fs::path& at) { fs::create_symlink(aside, at); },
       last.string() + " is a symbolic link to " + aside.string()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A folder other users may write, as a group's machine folder is.
    fs::permissions(folder, static_cast<fs::perms>(0775));
    std::ofstream(aside) << "private";
    row.plant(row.at);
    kst::desktop::ClearRecord();
    EXPECT_EQ(HKCommon::NewReference(), "");
    ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
    const std::string box = kst::desktop::MessageBoxTexts()[0];
    EXPECT_EQ(box.rfind("REFERENCE LOCK " + row.at.string() + " REFUSED: ", 0), 0u) << box;
    EXPECT_NE(box.find(row.told), std::string::npos) << box;
    EXPECT_EQ(kst_test::ReadFile(aside), "private");
    kst::desktop::ClearRecord();
    EXPECT_EQ(HKCommon::InstructionReferences().Next(), "") << "no reference without the lock after a send either";
    EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty()) << "the click's box was shown already";
  }
}

// The last reference is read and written under the folder's lock: a shell
// that takes one while another holds the lock waits (told once it lasts),
// and takes the second after what the other took.
TEST_F(Submit, ANewReferenceWaitsForTheShellThatHoldsTheFoldersLock) {
  const std::filesystem::path folder = dir_ / "SysData";
  std::filesystem::create_directories(folder);
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:SYSDATADIR", folder.string() + "/");
  const std::filesystem::path lock = folder / "last-reference.txt.lock";
  const std::string last = (folder / "last-reference.txt").string();
  ASSERT_TRUE(kst::WriteFileAtomic(last, "20270105104500\r\n"));
  int locked[2], go[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The other shell: holds the lock, takes a reference, lets go.
    const kst::BoundedLock held(lock.string(), std::chrono::milliseconds(0));
    char byte = 0;
    if (!held.Held() || ::write(locked[1], "L", 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(1);
    const int file = ::open(last.c_str(), O_WRONLY | O_TRUNC);
    ::_exit(file >= 0 && ::write(file, "20270105113000\r\n", 16) == 16 ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);
  kst_test::LockWaitsSeen seen;
  std::string taken;
  std::thread shell([&taken] { taken = HKCommon::NewReference(); });
  EXPECT_TRUE(seen.WaitFor(lock)) << "the wait was never told";
  EXPECT_EQ(::write(go[1], "G", 1), 1);
  shell.join();
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(taken, "20270105113001");
  EXPECT_EQ(seen.Told(lock, kst::LockWait::Phase::kTaken), 1);
  EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty());
  for (int fd : {locked[0], locked[1], go[0], go[1]}) ::close(fd);
}

// A shell that holds the folder's reference lock and never lets it go (a
// stopped program) costs the others no more than the lock's bound, told as
// it begins; then no reference is taken: the clock alone would give this
// shell the one the other may give in the same second, and two truly meant
// instructions would be taken for one. The box says so; once the lock is
// let go, a reference is taken again.
TEST_F(Submit, NoReferenceIsTakenPastTheBoundOfALockHeldForGood) {
  const std::filesystem::path folder = dir_ / "SysData";
  std::filesystem::create_directories(folder);
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:SYSDATADIR", folder.string() + "/");
  kst_client::txr::SetMessage(936, HKCommon::kReferenceLockHeld, "REFERENCE LOCK %1 HELD BY %2");
  const std::filesystem::path lock = folder / "last-reference.txt.lock";
  kst_test::LockWaitsSeen seen;
  std::optional<kst::BoundedLock> stuck;
  stuck.emplace(lock.string(), std::chrono::milliseconds(0));
  ASSERT_TRUE(stuck->Held());
  kst::desktop::ClearRecord();
  EXPECT_EQ(HKCommon::NewReference(), "");
  EXPECT_EQ(seen.Told(lock, kst::LockWait::Phase::kWaiting), 1) << "the wait was not told";
  EXPECT_EQ(seen.Told(lock, kst::LockWait::Phase::kGivenUp), 1);
  ASSERT_EQ(kst::desktop::MessageBoxTexts().size(), 1u);
  EXPECT_EQ(kst::desktop::MessageBoxTexts()[0],
            "REFERENCE LOCK " + lock.string() + " HELD BY " + std::to_string(::getpid()));
  // The window's reference control left empty takes none either.
  TForm form(nullptr);
  TQVEdit& reference = *new TQVEdit(&form);
  EXPECT_FALSE(HKCommon::InstructionReferences().TakeIfNone(reference));
  EXPECT_EQ(reference.Text(), "");
  stuck.reset();
  EXPECT_TRUE(HKCommon::InstructionReferences().TakeIfNone(reference));
  EXPECT_EQ(reference.Text().size(), 14u);
  reference.SetText("20270105120000");
  EXPECT_TRUE(HKCommon::InstructionReferences().TakeIfNone(reference));
  EXPECT_EQ(reference.Text(), "20270105120000") << "a reference there is kept";
}

// A click waits for the lock of the references once at most: the reference
// a window takes after its send (or after the bank refused the reference)
// is taken only when the lock is free at once, never waited for a second
// time, and nothing is shown; the next send takes one as usual.
TEST_F(Submit, AReferenceAfterASendIsNeverASecondWait) {
  const std::filesystem::path folder = dir_ / "SysData";
  std::filesystem::create_directories(folder);
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:SYSDATADIR", folder.string() + "/");
  const std::filesystem::path lock = folder / "last-reference.txt.lock";
  kst_test::LockWaitsSeen seen;
  std::optional<kst::BoundedLock> stuck;
  stuck.emplace(lock.string(), std::chrono::milliseconds(0));
  ASSERT_TRUE(stuck->Held());
  kst::desktop::ClearRecord();
  EXPECT_EQ(HKCommon::InstructionReferences().Next(), "");
  TForm form(nullptr);
  TQVEdit& reference = *new TQVEdit(&form);
  reference.SetText("20270105120000");
  EXPECT_TRUE(HKCommon::InstructionReferences().RenewTaken(
      QVProperty{{"ERRCOD", HKCommon::kReferenceHeldByAnother}}, reference));
  EXPECT_EQ(reference.Text(), "") << "left for the next send to take";
  EXPECT_EQ(seen.Told(lock, kst::LockWait::Phase::kWaiting), 0) << "waited";
  EXPECT_TRUE(kst::desktop::MessageBoxTexts().empty());
  stuck.reset();
  EXPECT_EQ(HKCommon::InstructionReferences().Next().size(), 14u);
}

TEST(CompleteRequest, ExpectedTimeAndItsDisplayCopy) {
  const struct {
    const char* name;
    QVProperty input;
    std::string epttim;
    const char* c_epttim;  // nullptr: absent
  } cases[] = {
      {"an hour", QVProperty{{"EPTDAT", "20110324"}, {"EPTTIM", "10"}}, "100000", "20110324-10:00:00"},
      {"one digit is that hour", QVProperty{{"EPTDAT", "20110324"}, {"EPTTIM", "9"}}, "090000", "20110324-09:00:00"},
      {"four digits, filled up as judged", QVProperty{{"EPTTIM", "1030"}}, "103000", nullptr},
      {"six digits stay", QVProperty{{"EPTTIM", "103015"}}, "103015", nullptr},
      {"no time: the date alone", QVProperty{{"EPTDAT", "20110324"}}, "", "20110324-00:00:00"},
      {"no date: no display copy", QVProperty{{"EPTTIM", "10"}}, "100000", nullptr},
  };
  kst_test::BindHostServicesAndLanguage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVProperty record = c.input;
    ASSERT_TRUE(HKCommon::CompleteRequest(record, QVProperty{{"ACCNBR", "1"}}));
    EXPECT_EQ(record["EPTTIM"], c.epttim);
    if (c.c_epttim) {
      EXPECT_EQ(record["C_EPTTIM"], c.c_epttim);
    } else {
      EXPECT_EQ(record.count("C_EPTTIM"), 0u);
    }
  }
  EXPECT_EQ(HKCommon::PickPart("A, B, C, D, E", ", "), "D");
  EXPECT_EQ(HKCommon::PickPart("A, , C, D", ", "), "");
  EXPECT_EQ(HKCommon::NewReference().size(), 14u);
}

TEST(ExpectDateTime, TheWindowOfHoursAndTheServersHour) {
  kst_test::BindHostServicesAndLanguage(936, true);
  const HKCommon::ServerHour server{"20270105", "10"};
  // The field holds an hour: anything else is named and quoted as typed.
  const auto noHour = [](const std::string& typed) {
    return GBK("期望时间“") + typed + GBK("”无效：请填写09至16之间的整点，一位或两位数字。");
  };
  const struct {
    const char* name;
    std::string date, time;
    int mode;
    int control;
    std::string text;
    bool passed = true;  // whether the hour passed is judged
  } cases[] = {
      {"nine", "20270106", "09", 1, -1, ""},
      {"four", "20270106", "16", 1, -1, ""},
      {"before nine", "20270106", "08", 1, 1, "KST0054"},
      {"minutes", "20270106", "0930", 1, 1, noHour("0930")},
      {"an hour in four digits", "20270106", "1000", 1, 1, noHour("1000")},
      {"an hour and its minutes", "20270106", "10:00", 1, 1, noHour("10:00")},
      {"a blank after the hour", "20270106", "9 ", 1, 1, noHour("9 ")},
      {"after four", "20270106", "17", 1, 1, "KST0054"},
      {"after four, row hidden", "20270106", "17", 0, 1, "KST0104"},
      {"one digit is that hour", "20270106", "9", 1, -1, ""},
      {"one digit, an hour before nine", "20270106", "1", 1, 1, "KST0054"},
      {"one character that is no hour", "20270106", "x", 1, 1, noHour("x")},
      {"a bad date first", "2027", "99", 1, 0, "QVMF100"},
      {"the current hour", "20270105", "10", 1, -1, ""},
      {"an hour gone", "20270105", "09", 1, 1, "KST0102"},
      {"yesterday", "20270104", "12", 1, 1, "KST0102"},
      {"yesterday, row hidden", "20270104", "12", 0, -1, ""},
      {"an hour gone, not judged", "20270105", "09", 1, -1, "", false},
      {"yesterday, not judged", "20270104", "12", 1, -1, "", false},
      {"after four, whatever is judged", "20270106", "17", 1, 1, "KST0054", false},
      {"minutes, whatever is judged", "20270106", "0930", 1, 1, noHour("0930"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HKCommon::ExpectFault fault = HKCommon::JudgeExpectDateTime(c.date, c.time, c.mode, server, c.passed);
    EXPECT_EQ(fault.control, c.control);
    EXPECT_EQ(fault.text, c.text);
  }
}

TEST_F(Submit, TheExpectedDateAndHourComeFromOneReadingOfTheServerClock) {
  TForm form(nullptr);
  auto* date = new TQVEdit(&form);
  auto* hour = new TQVEdit(&form);
  date->SetName("EPTDAT");
  hour->SetName("EPTTIM");
  kst::clock::SetLocal(2027, 1, 5, 23, 59, 59);
  HKCommon::InitExpectDateTime(*date, *hour);
  EXPECT_EQ(date->Text(), "20270105");
  EXPECT_EQ(hour->Text(), "23");

  RecordingForm window;
  hour->SetText("14");
  EXPECT_FALSE(HKCommon::CheckExpectDateTime(*date, *hour, window, 1));
  EXPECT_EQ(window.tips, (std::vector<std::pair<std::string, std::string>>{{"EPTTIM", "info KST0102"}}));
}

}  // namespace
