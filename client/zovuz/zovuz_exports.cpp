// The export table of the ZOVUZ.dll stand-in and the exchange with the
// simulated bank host.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>

#include "client/support/bookkeeping.h"
#include "client/txr/txr.h"
#include "client/zovuz/bank_data.h"
#include "client/zovuz/bank_host.h"
#include "client/zovuz/bank_ledger.h"
#include "client/zovuz/bank_transactions.h"
#include "client/zovuz/bank_xml.h"
#include "client/zovuz/zovuz.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::zovuz {
namespace {

constexpr int kErrorTextSize = 256;
constexpr int kFreeBufferOrdinal = 2000;
constexpr int kTransportError = -3;
constexpr int kHostError = -2;
constexpr char kMemoryBank[] = ":memory:";

struct State {
  std::string profile;
  std::string bank_file = kMemoryBank;
  std::unique_ptr<Ledger> ledger;
  std::string ledger_file;  // the file the open ledger belongs to
  int busy_wait = kLedgerBusyWait;
  bool takes_server_offset = true;
  std::string time_zone;
  std::string operator_id;
  std::string login;  // "" until this connection's first request
  std::optional<std::string> user_icno;  // the user whose operator is still to be found
  std::vector<std::pair<std::string, Failure>> faults;
  support::CallLog<LoggedRequest, &LoggedRequest::funnam> requests;
  support::BufferLedger buffers;
};

State& S() {
  static State state;
  return state;
}

const bool registered = kst::RegisterReset("zovuz", [] { S() = State{}; });

int ClientCodePage() { return kst_client::txr::CurrentCharset() == 950 ? 950 : 936; }

void PutError(char* error, const std::string& utf8) {
  support::WriteErrorText(error, kErrorTextSize, Utf8ToCodePage(utf8, ClientCodePage()));
}

// A test's failure text is in the client's code page already.
void PutFaultText(char* error, const std::string& text) { support::WriteErrorText(error, kErrorTextSize, text); }

std::optional<Failure> TakeFault(const std::string& funnam) {
  auto& faults = S().faults;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->first.empty() || it->first == funnam) {
      Failure f = it->second;
      faults.erase(it);
      return f;
    }
  }
  return std::nullopt;
}

// Finds the operator of the remembered user, opening the bank; answers
// whether the bank knows the user.
bool OperatorOfUser() {
  State& s = S();
  if (!s.user_icno) return true;
  const std::string icno = *s.user_icno;
  const auto rows =
      icno.empty() ? std::vector<BankFields>{} : Bank().Select("SELECT OPRNBR FROM OPERATOR WHERE ICNO = ?", {icno});
  s.user_icno.reset();
  const bool known = !rows.empty() && !rows[0].empty();
  if (known) s.operator_id = rows[0][0].second;
  return known;
}

// The login of this connection to the bank, made at its first request: 128
// random bits, so that no two shells on one machine folder, nor two logins
// of one shell, share it.
const std::string& Login() {
  std::string& login = S().login;
  if (login.empty()) {
    std::random_device random;
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    login = text;
  }
  return login;
}

// The reply package the host sends for a request, failures included.
BankPackage HostReply(const ReadResult& read, const std::string& funnam, const std::optional<Failure>& fault) {
  if (!read.ok)
    return Refusal(funnam, "E02", bank::Say("请求报文无法解析：%1", "The request package cannot be read: %1", {read.error}));
  const std::string text = fault ? CodePageToUtf8(fault->text, ClientCodePage()) : "";
  if (fault && fault->kind == Fault::kRefusal) return Refusal(funnam, fault->code_text, text);
  if (fault && fault->kind == Fault::kErrmsgOnly) return {{"INFO", {{"FUNNAM", funnam}, {"DATTYP", "2"}, {"ERRMSG", text}}}};
  OperatorOfUser();
  return AnswerRequest(Bank(), S().operator_id, read.package, Login());
}

// What the caller is told of an internal error: the bank's words, never the
// program's; the ledger's own refusal names the file and the way out.
// `e` is null for an exception of no standard kind.
void PutInternalError(char* error, const std::exception* e) {
  if (dynamic_cast<const LedgerRefused*>(e))
    PutError(error, bank::Say("银行主机内部错误：%1", "Internal error of the bank's host: %1", {e->what()}));
  else
    PutError(error, bank::Say("银行主机内部错误，交易未执行。",
                              "Internal error of the bank's host: the transaction was not carried out."));
}

int Exchange(LoggedRequest& logged, const char* xml, char** reply, int* length, char* error) {
  logged.request = xml;
  const ReadResult read = ReadPackage(logged.request);
  for (const BankRecord& r : read.package)
    if (r.section == "INFO" && logged.funnam.empty()) logged.funnam = r.Get("FUNNAM");
  const std::optional<Failure> fault = TakeFault(logged.funnam);

  if (fault && fault->kind == Fault::kLibraryResult) {
    if (!fault->text.empty()) PutFaultText(error, fault->text);
    return logged.result = fault->code;
  }
  if (fault && fault->kind == Fault::kTransport) {
    if (fault->text.empty())
      PutError(error, bank::Say("与银行主机的连接失败。", "The connection to the bank's host failed."));
    else
      PutFaultText(error, fault->text);
    return logged.result = kTransportError;
  }

  const int code_page = ClientCodePage();
  BankPackage answer;
  // The rows of a long list, written as the bank reads them; they follow
  // the answer's own records when it is the transaction's reply.
  std::string rows;
  try {
    const bank::WrittenRows written(rows, code_page);
    answer = HostReply(read, logged.funnam, fault);
  } catch (const LedgerBusy& e) {
    // Other shells kept the ledger longer than the bank waits: a refusal the
    // user can act on; SQLite's words are for the log.
    logged.error = e.what();
    answer = Refusal(logged.funnam, "E08",
                     bank::Say("银行主机繁忙，请稍后再试。", "The bank's host is busy; please try again later."));
  } catch (const LedgerReadOnly& e) {
    // What cannot be written, and what mends it, goes to the log.
    logged.error = e.what();
    answer = Refusal(logged.funnam, "E09",
                     bank::Say("当前用户不能写入银行的账簿：银行只回答查询，未做任何处理。",
                               "This user may not write the bank's ledger: the bank answers queries only; nothing "
                               "was done."));
  } catch (const LedgerFull& e) {
    // A disk that filled up as the bank wrote: said as such, in the user's
    // language, with what mends it; SQLite's words go to the log. The
    // transaction was rolled back.
    logged.error = e.what();
    answer = Refusal(logged.funnam, "E13",
                     bank::Say("银行账簿所在的磁盘已满，交易未执行：请在该磁盘上释放空间后重试。",
                               "The disk that holds the bank's ledger is full: the transaction was not carried "
                               "out. Free some space on that disk, then try again."));
  } catch (const LedgerUnopenable& e) {
    // No ledger to answer from at all; which file, and what mends it, goes
    // to the log (and the shell says it at start).
    logged.error = e.what();
    answer = Refusal(logged.funnam, "E10",
                     bank::Say("当前用户无法打开银行的账簿：银行不回答任何交易，未做任何处理。",
                               "This user cannot open the bank's ledger: the bank answers nothing; nothing was done."));
  }
  for (const BankRecord& r : answer) {
    if (r.section == "INFO") {
      logged.retcod = r.Get("RETCOD");
      logged.errmsg = r.Get("ERRMSG");
    } else if (!r.Get("ERRCOD").empty()) {
      logged.records.push_back({r.Get("REQNBR"), r.Get("ERRCOD"), r.Get("ERRTXT")});
      if (logged.errcod.empty()) {
        logged.errcod = r.Get("ERRCOD");
        logged.errtxt = r.Get("ERRTXT");
        logged.reqnbr = r.Get("REQNBR");
      }
    }
  }
  // A refusal (the list ended by an unreadable value, a busy ledger ...)
  // carries no row of the list it refused.
  if (answer.empty() || answer.front().section != "INFO" || answer.front().Get("RETCOD") != "0")
    std::string().swap(rows);
  std::string bytes = WritePackage(answer, code_page, std::move(rows));
  BankPackage().swap(answer);  // not held beside the reply's bytes
  int reported = -1;
  if (fault) {
    switch (fault->kind) {
      case Fault::kEmpty: bytes.clear(), logged.spoiled = "empty"; break;
      case Fault::kMalformed:
        bytes = "<?xml version=\"1.0\"?><ZRKSDKPGK><INFO><RETCOD>0</INFO></ZRKSDKPGK>";
        logged.spoiled = "malformed";
        break;
      case Fault::kTruncated: bytes.resize(bytes.size() / 2), logged.spoiled = "truncated"; break;
      case Fault::kNullReply: logged.spoiled = "no reply"; return logged.result = 0;
      case Fault::kShortLength:
        reported = static_cast<int>(bytes.size() / 2);
        logged.spoiled = "short length";
        break;
      default: break;
    }
  }
  logged.reply_size = bytes.size();
  *reply = S().buffers.HandOut(bytes, kFreeBufferOrdinal);
  *length = reported >= 0 ? reported : static_cast<int>(bytes.size());
  return logged.result = 0;
}

int SDKXmlComm(const char* xml, char** reply, int* length, char* error) {
  if (!reply || !length) return -1;
  *reply = nullptr;
  *length = 0;
  if (!xml) {
    PutError(error, bank::Say("请求为空。", "The request is empty."));
    return -1;
  }
  LoggedRequest& logged = S().requests.Add({});
  try {
    return Exchange(logged, xml, reply, length, error);
  } catch (const std::exception& e) {
    // The ledger failed (its transaction was rolled back), or the bank's
    // own work did.
    logged.error = e.what();
    PutInternalError(error, &e);
    return logged.result = kHostError;
  } catch (...) {
    // Nothing of the bank's crosses the export, whatever it throws.
    logged.error = "an exception of no standard kind";
    PutInternalError(error, nullptr);
    return logged.result = kHostError;
  }
}

int SDKFreeBuffer(char* buffer, char* error) {
  if (S().buffers.Take(buffer, kFreeBufferOrdinal) == support::BufferLedger::Outcome::kReleased) return 0;
  PutError(error, bank::Say("未知的缓冲区。", "Unknown buffer."));
  return -1;
}

// Entries bound but never called by the module.
int NotProvided() { return -1; }

}  // namespace

void SetProfileFolder(std::string folder) { S().profile = std::move(folder); }
std::string ProfileFolder() { return S().profile.empty() ? kst_client::txr::ProfileFolder() : S().profile; }

void SetBankFile(std::string path) { S().bank_file = std::move(path); }

std::string BankFileIn(const std::string& machine_folder) { return machine_folder + "/bank/ledger.sqlite"; }

Ledger& Bank() {
  State& s = S();
  const std::string& file = s.bank_file;
  if (!s.ledger || s.ledger_file != file) {
    s.ledger.reset();
    s.ledger = std::make_unique<Ledger>(file, ProfileFolder(), s.busy_wait);
    s.ledger_file = file;
  }
  return *s.ledger;
}

BankReset ResetBank() {
  State& s = S();
  s.ledger.reset();  // closed before its file may be moved
  BankReset reset;
  s.ledger = Ledger::Reset(s.bank_file, ProfileFolder(), &reset.refused_aside, s.busy_wait, &reset.discarded);
  s.ledger_file = s.bank_file;
  return reset;
}

void SetBankBusyWait(int milliseconds) {
  S().busy_wait = milliseconds;
  if (S().ledger) S().ledger->SetBusyWait(milliseconds);
}

void SetBankTakesServerOffset(bool takes) { S().takes_server_offset = takes; }
bool BankTakesServerOffset() { return S().takes_server_offset; }
void SetBankTimeZone(std::string zone) { S().time_zone = std::move(zone); }
std::string BankTimeZone() { return S().time_zone; }

std::string LastStepStamp() {
  std::string stamp;
  Ledger& ledger = Bank();
  ledger.InReadTransaction([&] {
    const auto row = ledger.Select("SELECT COALESCE(MAX(STAMP), '') FROM HISTORY");
    if (!row.empty()) stamp = row[0][0].second;
  });
  return stamp;
}

std::string BankReadsOnly() { return S().ledger ? S().ledger->ReadOnly() : ""; }

std::string CheckBankData(const std::string& profile_folder, const std::string& ledger_file) {
  if (MadeFromBankData(ledger_file, profile_folder)) return "";
  try {
    ReadBankData(profile_folder, [](const BankRecord&) {});
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

void SetOperator(std::string operator_id) {
  S().operator_id = std::move(operator_id);
  S().user_icno.reset();
  S().login.clear();
}

bool SetOperatorOfUser(const std::string& icno) {
  S().login.clear();
  // An unknown user is no operator of the bank: a name no operator has.
  S().operator_id = "?" + icno;
  S().user_icno = icno;
  return OperatorOfUser();
}

void FailNext(std::string funnam, Failure failure) { S().faults.emplace_back(std::move(funnam), std::move(failure)); }

Failure AskedRefusal() {
  return {Fault::kRefusal, 0, "E99",
          Utf8ToCodePage(bank::Say("银行拒绝了此请求（--fail-next）。", "The bank refuses this request (--fail-next)."),
                         ClientCodePage())};
}

const std::vector<LoggedRequest>& Requests() { return S().requests.All(); }

support::BufferCounts Buffers() { return S().buffers.Counts(); }

}  // namespace kst_client::zovuz

namespace kst_client {

void RegisterZovuz() {
  using kst::libraries::Entry;
  struct Named {
    const char* name;
    int ordinal;
  };
  static constexpr Named kUnused[] = {
      {"SDKInit", 1},
      {"SDKLogin", 100},
      {"SDKLogout", 110},
      {"SDKGetAccInfo", 200},
      {"SDKGetAccInfoA", 201},
      {"SDKGetTransInfo", 210},
      {"SDKGetTransInfoA", 211},
      {"SDKListMode", 220},
      {"SDKListAccount", 230},
      {"SDKPayment", 300},
      {"SDKDirectPayment", 310},
      {"SDKDirectGroupPayment", 320},
      {"SDKGetPaymentInfo", 330},
      {"SDKQueryAgentList", 400},
      {"SDKAgentRequest", 410},
      {"SDKGetAgentInfo", 420},
      {"SDKGetAgentDetail", 430},
      {"SDKCreditApply", 500},
      {"SDKCreditCancel", 510},
      {"SDKCreditAuth", 520},
      {"SDKCreditQuery", 530},
      {"SDKCreditBnfQuery", 540},
      {"SDKCreditQueryCancel", 550},
      {"SDKCreditQueryAuth", 560},
      {"SDKGetOrderStatus", 600},
      {"SDKGetNewNotice", 1000},
      {"SDKVerifySignature", 1100},
      {"SDKGetSysInfo", 1200},
      {"SDKSetAlive", 1300},
      {"SDKSetConfig", 1400},
  };
  std::vector<kst::libraries::Export> exports;
  for (const auto& e : kUnused) exports.push_back(Entry(e.name, e.ordinal, zovuz::NotProvided));
  exports.push_back(Entry("SDKFreeBuffer", 2000, zovuz::SDKFreeBuffer));
  exports.push_back(Entry("SDKXmlComm", 3000, zovuz::SDKXmlComm));
  kst::libraries::Register("ZOVUZ.dll", std::move(exports));
}

}  // namespace kst_client
