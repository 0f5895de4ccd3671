/*
 * Drives TFileTransfer against a scripted exchange. Answer builds the reply text the library would
 * hand back and installs it for every exchange, so ReceiveFile's parsing, checks and write run
 * unchanged. The cases check the written bytes and the request sent, and that refused or failed
 * downloads leave the folder as it was. They also check that exchange errors arrive as the
 * TException message, how SuffixesOf derives suffixes, and the type table built from the parameter
 * section. Each test works in the fixture's dir_, and Files skips the log so leftover files can be
 * counted.
 */
#include "comm/file_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "client/revav/revav.h"
#include "comm/qv_com.h"
#include "comm/transfer_fixture_test.h"
#include "core/chinese_literal.h"
#include "core/qv_file.h"
#include "core/t_exception.h"
#include "host/sys_info.h"
#include "host/sys_property.h"
#include "platform/win32/libraries.h"

namespace {

namespace fs = std::filesystem;
namespace revav = kst_client::revav;

class FileTransfer : public kst_test::TransferRoad {
 protected:
  // The host answers with these pieces and, when given, this FILLEN.
  static void Answer(const std::vector<std::string>& pieces, std::optional<std::string> length) {
    // A section is left out when it has nothing in it, so replies without NTFILDTAY or NTRCVIFSZ
    // can be scripted; each field line ends in " ;".
    std::string reply;
    if (!pieces.empty()) reply += "[NTFILDTAY]\r\n";
    for (const std::string& piece : pieces) reply += "FILDTA=" + piece + " ;\r\n";
    if (length) reply += "[NTRCVIFSZ]\r\nFILLEN=" + *length + " ;\r\n";
    // The reply is captured by value, so the handler keeps answering the same text after Answer
    // returns; returning true reports success.
    revav::SetCommHandler([reply](const revav::CommRequest&, std::string& out, std::string&) {
      out = reply;
      return true;
    });
  }
  // Every file of the test's folder but the log.
  std::vector<std::string> Files() const {
    // Skipping the log means an untouched folder reads as empty.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != "kestrum.log") names.push_back(entry.path().filename().string());
    return names;
  }
};

// Returns the TException's message, or "" when the call returns normally; any other exception
// escapes to the test.
std::string Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const TException& e) {
    return e.Message;
  }
  return "";
}

TEST_F(FileTransfer, SendsTheFileNumberAndWritesTheDecodedBytes) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::string length;
    std::string written;
  } cases[] = {
      {"two pieces", {"SGVs", "bG8="}, "8", "Hello"},
      {"cut inside a group", {"S", "GVsbG", "8="}, "8", "Hello"},
      {"only the first group", {"SGVs", "bG8="}, "4", "Hel"},
      {"hexadecimal", {"SGVs", "bG8="}, "0x8", "Hello"},
      {"no pieces and 0", {}, "0", ""},
  };
  // Every case writes the same a.txt, so each expected value also shows that the previous case's
  // content was replaced whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.pieces, c.length);
    const std::string target = (dir_ / "a.txt").string();
    // A fresh object for each case, so its constructor reads the parameter table every time.
    TFileTransfer().ReceiveFile("F001", target);
    QVString bytes;
    ASSERT_TRUE(QVUtil::ReadFile(target, bytes));
    EXPECT_EQ(bytes, c.written);
  }
  // These are the calls made through entry 22, the record exchange; only the last one is compared.
  const auto calls = revav::CallsOf(22);
  ASSERT_FALSE(calls.empty());
  // The last argument is "0" because ReceiveFile uses the Comm overload without a flag, which
  // passes false.
  EXPECT_EQ(calls.back().args, (std::vector<std::string>{"2002", "NTRCVIFS", "[NTIFSNBRY]\r\nIFSNBR=F001 ;\r\n", "0"}));
}

// Each refused download leaves the target as it was (absent stays absent,
// an existing file unchanged) and no temporary file.
TEST_F(FileTransfer, RefusedDownloadsLeaveTheTargetAsItWas) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::optional<std::string> length;
  } cases[] = {
      {"longer than the text", {"SGVs", "bG8="}, "9"},
      {"no FILLEN", {"SGVs", "bG8="}, std::nullopt},
      {"no FILLEN, no pieces", {}, std::nullopt},
      {"non-numeric FILLEN", {"SGVs", "bG8="}, "8 bytes"},
      {"empty FILLEN", {"SGVs", "bG8="}, ""},
      {"negative FILLEN", {"SGVs", "bG8="}, "-1"},
      {"negative in hexadecimal", {"SGVs", "bG8="}, "0xFFFFFFFF"},
      {"beyond 32 bits, no pieces", {}, "0X100000000"},
      {"beyond 32 bits by four", {"SGVs", "bG8="}, "0x100000004"},
      // However "8c" were read (8, 92 or 140), the text would hold that many
      // whole Base64 groups.
      {"hexadecimal letters without 0x", {std::string(35 * 4, 'A')}, "8c"},
      {"0 with pieces present", {"SGVs", "bG8="}, "0"},
      {"text that decodes to nothing", {"!!!!"}, "4"},
  };
  // Each case runs twice: once against a path that does not exist, and once against a file holding
  // "old".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.pieces, c.length);
    const std::string absent = (dir_ / "absent.pdf").string();
    EXPECT_EQ(Thrown([&] { TFileTransfer().ReceiveFile("F001", absent); }), "QVMF113");
    EXPECT_FALSE(fs::exists(absent));
    const std::string existing = (dir_ / "existing.pdf").string();
    ASSERT_TRUE(QVUtil::WriteFile(existing, "old"));
    EXPECT_EQ(Thrown([&] { TFileTransfer().ReceiveFile("F001", existing); }), "QVMF113");
    QVString bytes;
    ASSERT_TRUE(QVUtil::ReadFile(existing, bytes));
    EXPECT_EQ(bytes, "old");
    // Only existing.pdf may remain, so a refusal must leave no partial or temporary file beside
    // it.
    EXPECT_EQ(Files(), std::vector<std::string>{"existing.pdf"});
    // Removed so the next case starts from an empty folder.
    fs::remove(existing);
  }
}

TEST_F(FileTransfer, AFailedWriteIsQVMF114AndLeavesNothingBehind) {
  Answer({"SGVs", "bG8="}, "8");
  const fs::path folder = dir_ / "taken";
  // A target path that is a non-empty directory cannot be written as a file, so the write fails;
  // the directory and its content must survive.
  fs::create_directories(folder / "inside");
  EXPECT_EQ(Thrown([&] { TFileTransfer().ReceiveFile("F001", folder.string()); }), "QVMF114");
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_EQ(Files(), std::vector<std::string>{"taken"});
  // A target in a folder that does not exist fails too, and the folder is not created.
  EXPECT_EQ(Thrown([&] { TFileTransfer().ReceiveFile("F001", (dir_ / "no" / "a.pdf").string()); }), "QVMF114");
  EXPECT_EQ(Files(), std::vector<std::string>{"taken"});
}

TEST_F(FileTransfer, TheBankHandsOutItsAttachments) {
  // The simulated bank answers the exchange. F000000001 exists there, and F404's error text
  // becomes the exception message unchanged.
  revav::SetCommHandler([](const revav::CommRequest& r, std::string& reply, std::string& error) {
    return kst_client::zovuz::AnswerRecordExchange(r.code, r.name, r.request, reply, error);
  });
  const std::string target = (dir_ / "invoice.txt").string();
  TFileTransfer().ReceiveFile("F000000001", target);
  QVString bytes;
  ASSERT_TRUE(QVUtil::ReadFile(target, bytes));
  EXPECT_EQ(bytes, "Invoice 2026-118 for goods shipped on 8 December.");
  EXPECT_EQ(Thrown([&] { TFileTransfer().ReceiveFile("F404", target); }), "E07 no such attachment: F404");
}

TEST_F(FileTransfer, AnExchangeFailurePassesThrough) {
  // Returning false with an error text makes the exchange fail before any reply is parsed, so no
  // file may appear.
  revav::SetCommHandler([](const revav::CommRequest&, std::string&, std::string& error) {
    error = "E042 host unreachable";
    return false;
  });
  EXPECT_EQ(Thrown([&] { TFileTransfer().ReceiveFile("F001", (dir_ / "a.pdf").string()); }), "E042 host unreachable");
  EXPECT_TRUE(Files().empty());
}

// Only odd-indexed pieces count, and patterns of two characters or fewer add nothing; a filter
// without "|" has no pattern piece and gives "".
TEST(FileTransferSuffixes, DerivedFromTheFilter) {
  const struct {
    std::string filter;
    std::string suffixes;
  } cases[] = {
      {"Text (*.txt)|*.txt;*.log|All (*.*)|*.*", "txt;log;*"},
      {"Any|*.;*.doc", "doc"},
      {"Any|*.doc;*.", "doc;"},
      {"Odd|*;x;*.a", "a"},
      {"no bar", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TFileTransfer::SuffixesOf(c.filter), c.suffixes) << c.filter;
}

TEST_F(FileTransfer, TypesFromTheParameterSection) {
  // Three entries: a full one, one with only a type name, and one with a lowercase kind plus a
  // fifth piece.
  kst_client::kv::Data().SetIni("SYS:PROP:SYSPARAM",
                                "[FILETRANSFER]\r\n" + GBK("回单") + "=RECEIPT:PDF (*.pdf)|*.pdf:S:2097152\r\n" +
                                    GBK("影像") + "=IMAGE\r\nX=A:B|*.b:s:9:extra\r\n");
  kst_client::kv::Data().SetItem("SYS:LOCALFILE:LOCALINFO", "C:\\local\\info.dat");
  const TFileTransfer transfer;
  // One record per entry, keyed by the entry's name.
  ASSERT_EQ(transfer.types.size(), 3u);
  const Property& receipt = transfer.types.at(GBK("回单"));
  EXPECT_EQ(receipt.at(GBK("类型中文名")), GBK("回单"));
  EXPECT_EQ(receipt.at(GBK("类型名称")), "RECEIPT");
  EXPECT_EQ(receipt.at(GBK("文件过滤")), "PDF (*.pdf)|*.pdf");
  EXPECT_EQ(receipt.at(GBK("文件后缀")), "pdf");
  EXPECT_EQ(receipt.at(GBK("最大长度")), "2097152");
  EXPECT_EQ(receipt.at(GBK("本地信息文件名")), "C:\\local\\info.dat");
  // Fewer than four pieces: the missing ones are empty.
  const Property& image = transfer.types.at(GBK("影像"));
  EXPECT_EQ(image.at(GBK("类型名称")), "IMAGE");
  EXPECT_EQ(image.at(GBK("文件过滤")), "");
  EXPECT_EQ(image.at(GBK("最大长度")), "");
  // Only a capital "S" names a local information file.
  EXPECT_EQ(transfer.types.at("X").count(GBK("本地信息文件名")), 0u);
  // The fifth piece "extra" is ignored; the fourth still fills the maximum length.
  EXPECT_EQ(transfer.types.at("X").at(GBK("最大长度")), "9");
}

}  // namespace
