#include "client/common/common_module.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "client/common/dialog_answers.h"
#include "client/support/bookkeeping.h"
#include "client/support/code_page_text.h"
#include "client/txr/txr.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::common {
namespace {

constexpr size_t kErrorSize = 256;

struct State {
  std::vector<ShownDialog> shown;
  support::BufferLedger replies;  // wiped when given back: a reply may be a password
};

State& S() {
  static State state;
  return state;
}

const bool registered = kst::RegisterReset("client common module", [] { S() = State{}; });

using Fields = DialogFields;

const std::map<std::string_view, std::vector<std::string_view>>& CommandKeys() {
  static const std::map<std::string_view, std::vector<std::string_view>> keys = {
      {"2", {"BUSCOD", "BUSMOD", "MODALS"}},
      {"3", {"BUSCOD", "BUSMOD"}},
      {"4", {"DateTime", "Date"}},
      {"5", {"Caption", "NeedCheck"}},
  };
  return keys;
}

// "[data]" CR LF "k=v ;k=v"; false when the text is not one such record.
bool ParseRequest(std::string_view text, Fields* fields) {
  constexpr std::string_view kSection = "[data]\r\n";
  if (!text.starts_with(kSection)) return false;
  text.remove_prefix(kSection.size());
  if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return false;
  for (size_t start = 0;;) {
    size_t end = text.find(" ;", start);
    std::string_view pair = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return false;
    fields->emplace_back(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    if (end == std::string_view::npos) return true;
    start = end + 2;
  }
}

// Exactly the command's keys, each once.
bool HasExactKeys(const Fields& fields, const std::vector<std::string_view>& keys) {
  if (fields.size() != keys.size()) return false;
  for (std::string_view key : keys)
    if (std::count_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; }) != 1) return false;
  return true;
}

const std::string& Value(const Fields& fields, std::string_view key) {
  return std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; })->second;
}

bool IsFlag(const std::string& v) { return v == "true" || v == "false"; }

bool IsDigits(const std::string& v, size_t n) {
  return v.size() == n && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Refuse(char* error, std::string_view message) {
  support::WriteErrorText(error, kErrorSize, message);
  return -1;
}

char* HandOut(std::string& text) {
  char* p = S().replies.HandOut(text);
  OPENSSL_cleanse(text.data(), text.size());
  return p;
}

std::string PickDate(const Fields& fields) {
  std::optional<std::string> answer = NextAnswer("DatePicker", fields);
  if (!answer) return "";
  if (Value(fields, "Date") == "true") answer->resize(std::min<size_t>(answer->size(), 8));
  return *answer;
}

// The longest password the dialog takes, in bytes of the code page (10
// Chinese characters under GBK): a longer one would be cut, and the file it
// guards would not open with the password the user knows.
constexpr std::size_t kLongestPassword = 20;

// A reason the dialog gives, in the client's language: the window's code
// page under 936 and 950 (traditional forms under 950), English under 437.
std::string Say(std::string_view simplified_utf8, std::string_view english) {
  const int charset = txr::CurrentCharset();
  if (charset != 936 && charset != 950) return std::string(english);
  return support::SimplifiedUtf8ToCodePage(charset, simplified_utf8);
}

// What the dialog cannot take is refused as it is typed, with the reason
// shown in the dialog asked again ("Refused"); only a cancel ends it
// without a password. An empty entry is no password: the file it would
// guard could not be enciphered.
std::string AskPassword(const Fields& fields) {
  Fields asked = fields;
  const auto ask_again = [&](const std::string& why) {
    asked = fields;
    asked.push_back({"Refused", why});
  };
  // The second entry says it is the confirmation of the first.
  Fields confirm = fields;
  confirm.push_back({"Confirm", "true"});
  for (;;) {
    std::optional<std::string> entry = NextAnswer("InputPassword", asked);
    if (!entry) return "";
    if (entry->empty()) {
      ask_again(Say("密码不能为空，请输入密码。", "the password is empty; type one"));
      continue;
    }
    if (entry->size() > kLongestPassword) {
      OPENSSL_cleanse(entry->data(), entry->size());
      ask_again(Say("密码超过20个字节（10个汉字），请输入较短的密码。",
                    "the password is longer than 20 bytes (10 Chinese characters); type a shorter one"));
      continue;
    }
    if (Value(fields, "NeedCheck") == "true") {
      std::optional<std::string> again = NextAnswer("InputPassword", confirm);
      const bool same = again && *again == *entry;
      if (again) OPENSSL_cleanse(again->data(), again->size());
      if (!again) {
        OPENSSL_cleanse(entry->data(), entry->size());
        return "";
      }
      if (!same) {
        OPENSSL_cleanse(entry->data(), entry->size());
        ask_again(Say("两次输入的密码不一致，请重新输入两次。",
                      "the two entries differ; type the password again, twice"));
        continue;
      }
    }
    return *entry;
  }
}

}  // namespace

int CallCommand(const char* command, const char* request, char** reply, char* error) {
  try {
    if (!command || !request || !reply) return Refuse(error, "invalid argument");
    auto keys = CommandKeys().find(command);
    if (keys == CommandKeys().end()) return Refuse(error, "unknown command " + std::string(command));
    Fields fields;
    if (!ParseRequest(request, &fields) || !HasExactKeys(fields, keys->second))
      return Refuse(error, "the request cannot be read");
    const std::string cmd = command;
    if ((cmd == "4" && (!IsDigits(Value(fields, "DateTime"), 14) || !IsFlag(Value(fields, "Date")))) ||
        (cmd == "5" && !IsFlag(Value(fields, "NeedCheck"))))
      return Refuse(error, "the request holds an invalid value");
    S().shown.push_back({cmd, fields});
    if (cmd == "4") {
      std::string date = PickDate(fields);
      *reply = HandOut(date);
    } else if (cmd == "5") {
      std::string password = AskPassword(fields);
      *reply = HandOut(password);
    }
    return 0;
  } catch (...) {
    return Refuse(error, "internal error");
  }
}

void FreeReply(char* reply) { S().replies.Take(reply); }

void Register() {
  using kst::libraries::Entry;
  kst::libraries::Register(kFileName, {Entry("CallCommand", 1, &CallCommand), Entry("FreeReply", 2, &FreeReply)});
}

const std::vector<ShownDialog>& ShownDialogs() { return S().shown; }

const ReplyCounters& GetReplyCounters() { return S().replies.Counts(); }

}  // namespace kst_client::common
