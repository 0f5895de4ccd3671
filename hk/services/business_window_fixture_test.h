// Test kit of the business windows (both window folders use it): the
// instruction road (host services, language with the demo profile's texts,
// the simulated bank fresh from the demo profile, SysInfo, the parameter
// tables, the local clock at 2027-01-05 10:45) with what a window reads when
// it opens, the module's handler of exceptions that leave a handler, the
// currency and term tables the rate windows show, a few texts in plain
// English, and the print library bound.
//
// A test sets a window script (kst::desktop::SetWindowScript), opens the
// window as its command or opener does, and reads the bank's request log
// with Sent() (Holds, HasField and Field read a request). FormAs<T>(w) is the
// driven window as its own class.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/kv/kv.h"
#include "client/outform/outform.h"
#include "client/tally/tally.h"
#include "client/tally/tally_file.h"
#include "client/txr/txr.h"
#include "client/zovuz/zovuz.h"
#include "core/chinese_literal.h"
#include "documents/qv_print.h"
#include "hk/services/instruction_fixture_test.h"
#include "host/common_message_text.h"
#include "host/finance.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_driver.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"
#include "ui/application_exceptions.h"

namespace kst_test {

class BusinessWindow : public InstructionRoad {
 protected:
  void SetUp() override {
    InstructionRoad::SetUp();
    SetWindowItems((dir_ / "kestrum.log").string());
    auto& kv = kst_client::kv::Data();
    kv.SetItem("SYS:LOCALFILE:HELPFILE", "C:\\Help\\hk.chm");
    kv.SetItem("SYS:CORP:CORPTYPE", "C");
    kv.SetItem("SYS:CORP:RELNBR", "0001");
    kv.SetRecordField("SYS:CORP:PROPCORPS", "0001", "Island Trading");
    kv.SetIni("SYS:PROP:NEWHOSTPARAM", "[SYCCYNBR]\r\n10=CNY\r\n21=HKD\r\n32=USD\r\n35=EUR\r\n43=GBP\r\n65=JPY\r\n");
    kv.SetIni("SYS:PROP:HOSTPARAM",
              "[NCCRTCCY]\r\n10=CNY\r\n21=HKD\r\n32=USD\r\n35=EUR\r\n"
              "[NCDPSTXT]\r\nD07=7 DAYS\r\nM01=1 MONTH\r\nM03=3 MONTHS\r\nM06=6 MONTHS\r\nY01=1 YEAR\r\n");
    for (const auto& [code, text] : {std::pair{"KST0110", "TERM"},
                                     {"KST0111", " TO "},
                                     {"KST0112", " AND ABOVE"},
                                     {"KST0123", "RATES"},
                                     {"QVAC061", "Text files (*.txt)|*.txt"}})
      kst_client::txr::SetMessage(936, code, text);
    kst_client::outform::Register();
    QVPrint::BindLibrary(LoadLibraryA("Outform.Dll"));
    Common::InstallApplicationExceptionHandler();
  }
  void TearDown() override {
    delete g_Finance;
    g_Finance = nullptr;
    Common::RemoveApplicationExceptionHandler();
    InstructionRoad::TearDown();
  }

  // The local information file's password and its owner's IC number, as
  // BindFinance sets them.
  static constexpr const char* kStorePassword = "Rl3ps9%Wextunoa";
  static constexpr const char* kStoreOwner = "110101198001010011";

  // The finance library bound (g_Finance) with the installation's settings,
  // keeping the local information store's files in `folder`; it goes at
  // TearDown.
  void BindFinance(const std::filesystem::path& folder) {
    kst_client::tally::Register();
    kst::registry::CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Quovan\\Business");
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "LocalInfoPassword", kStorePassword);
    kst::registry::SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\Kestrum", "BackupKeySuffix", "kstinfo8");
    std::filesystem::create_directories(folder);
    auto& kv = kst_client::kv::Data();
    kv.SetItem("SYS:BASE:APPNAM", "Quovan");
    kv.SetItem("SYS:USER:ICNO", kStoreOwner);
    kv.SetItem("SYS:LOCALFILE:SYSDATADIR", folder.string() + "\\");
    kv.SetItem("SYS:LOCALFILE:LOCALINFO", (folder / "localinfo.dat").string());
    g_Finance = new TFinance(LoadLibraryA("Tally.Dll"), nullptr, "Quovan");
  }

  // The local information file as another window (a second shell on the
  // machine folder) saves it after BindFinance: `content` is the store's
  // text. The bytes written come back.
  static std::string SaveStoreElsewhere(const std::string& content) {
    kst_client::tally::DataFile file;
    file.type = "LOCALINFO";
    file.owner = kStoreOwner;
    file.key = kStorePassword;
    file.content = content;
    const std::string path = *kst_client::kv::Data().Item("SYS:LOCALFILE:LOCALINFO");
    std::string error;
    EXPECT_TRUE(kst_client::tally::WriteDataFile(path, file, &error)) << error;
    return StoreFileBytes();
  }
  // The bytes of the local information file ("" when there is none).
  static std::string StoreFileBytes() {
    std::string bytes, error;
    kst_client::tally::ReadWholeFile(*kst_client::kv::Data().Item("SYS:LOCALFILE:LOCALINFO"), &bytes, &error);
    return bytes;
  }

  // The localised text of a message code (with its arguments). A code
  // without a text fails the test: the code itself is no text to compare.
  static std::string Text(const std::string& code) {
    const std::string text = Common::GetMessageText(code, true);
    if (text == code) ADD_FAILURE() << code << " has no text";
    return text;
  }
  // The balloons shown so far, each as "control text".
  static std::vector<std::string> BalloonsAt() {
    std::vector<std::string> shown;
    for (const auto& balloon : kst::desktop::Balloons()) shown.push_back(balloon.control + " " + balloon.text);
    return shown;
  }
  // The texts of the balloons shown so far at one control.
  static std::vector<std::string> BalloonsAt(const std::string& control) {
    std::vector<std::string> texts;
    for (const auto& balloon : kst::desktop::Balloons())
      if (balloon.control == control) texts.push_back(balloon.text);
    return texts;
  }
  // The bank's answer to an instruction it holds already (GBK), waiting for
  // approval: the request that holds the reference, and when and by which
  // login ("本登录", this one) it was entered ("2027-01-05 10:45:00").
  static std::string Held(const std::string& reference, const std::string& number, const std::string& entered,
                          const std::string& login = GBK("本登录")) {
    return GBK("业务参考号") + reference + GBK("已被请求") + number + GBK("使用，等待审批，") + entered + GBK("由") +
           login + GBK("提交：未再次入账；如确需再次提交相同的指令，请使用新的业务参考号");
  }
  // A hint balloon as BalloonsAt shows it.
  static std::string Tip(const std::string& control, const char* code) { return control + " " + Text(code); }

  // The server's clock 14 hours ahead of the local one: its date is the
  // next day, 2027-01-06.
  static void ServerClockNextDay() {
    kst_client::kv::Data().SetItem("SYS:BASE:SERVERTIMEDIFFERENT", std::to_string(14LL * 3600 * 1000));
  }

  // The requests the bank received for the transaction, as sent.
  static std::vector<std::string> Sent(const std::string& funnam) {
    std::vector<std::string> sent;
    for (const auto& logged : kst_client::zovuz::Requests())
      if (logged.funnam == funnam) sent.push_back(logged.request);
    return sent;
  }
  // Whether a text holds a part anywhere.
  static bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Whether a request holds the field, with a value or empty.
  static bool HasField(const std::string& sent, const std::string& field) {
    return Holds(sent, "<" + field + ">") || Holds(sent, "<" + field + "/>");
  }
  // The field's value in a request as the bank received it ("" when absent).
  static std::string Field(const std::string& sent, const std::string& field) {
    const std::string open = "<" + field + ">";
    const auto at = sent.find(open);
    if (at == std::string::npos) return "";
    const auto start = at + open.size();
    return sent.substr(start, sent.find("</" + field + ">", start) - start);
  }

  // The window the script drives, as its own class (a failed test, not a
  // crash, when it is another).
  template <class T>
  static T& FormAs(kst::desktop::WindowDriver& w) {
    T* form = dynamic_cast<T*>(&w.Form());
    if (form == nullptr) throw std::logic_error("the driven window is a " + w.Form().ClassName());
    return *form;
  }
};

}  // namespace kst_test
