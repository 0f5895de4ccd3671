// The export table of the kv.dll stand-in and its bookkeeping (calls,
// buffers, injected failures, module answers).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "client/kv/kv.h"
#include "client/kv/kv_profile.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::kv {
namespace {

// Every error buffer an entry writes into is bounded by this size.
constexpr int kErrorTextSize = 256;
// Buffers are booked under the ordinal that must give them back: ordinal 3 for data, ordinal 6 for
// module replies.
constexpr int kDataRelease = 3;
constexpr int kReplyRelease = 6;

struct State {
  Store store;
  support::Failures failures;
  support::BufferLedger buffers;  // each buffer under the ordinal that must release it
  // Calls of ordinal 3 whatever their pointer; Buffers() reports this count beside the ledger's
  // own counts.
  int release_calls = 0;
  support::CallLog<Call, &Call::ordinal> calls;
  // When false, Log drops every call, so large bodies are not copied into the log.
  bool keep_calls = true;
  // Calls of ordinals bound only to NotProvided.
  int unexpected = 0;
  // Answers for ordinal 5 by module name, set through SetModule.
  std::map<std::string, ModuleCommand> modules;
};

// A function-local static, so the state exists before any entry or registration first uses it.
State& S() {
  static State state;
  return state;
}

// Registered at load time. The process reset assigns a default State, which empties the store,
// log, ledger, failures and modules and turns call logging back on.
const bool registered = kst::RegisterReset("kv stand-in", [] { S() = State{}; });

using support::Bytes;
using support::Text;

// Each entry logs first, before an injected failure or any lookup, so failed calls appear in the
// log too.
void Log(int ordinal, std::vector<std::string> args) {
  if (S().keep_calls) S().calls.Add(Call{ordinal, std::move(args)});
}

void PutError(char* error, const std::string& text) { support::WriteErrorText(error, kErrorTextSize, text); }

int Fail(char* error, const std::string& text) {
  PutError(error, text);
  return -1;
}

// True when a failure is injected for the ordinal; the error text is written.
bool Injected(int ordinal, char* error) { return S().failures.Inject(ordinal, error, kErrorTextSize); }

char* HandOut(std::string_view text, int release_ordinal) { return S().buffers.HandOut(text, release_ordinal); }

// Common ending of the getters: either out-pointer may be null, and then that output is skipped. A
// buffer is booked for release through ordinal 3, and the length is the text's byte count.
int Answer(std::string_view text, char** buffer, int* length) {
  if (buffer) *buffer = HandOut(text, kDataRelease);
  if (length) *length = static_cast<int>(text.size());
  return 0;
}

void Take(void* buffer, int ordinal) { S().buffers.Take(buffer, ordinal); }

std::string NotFound(const std::string& what, const std::string& key) { return "kv: no " + what + " \"" + key + "\""; }

// A missing item writes "kv: no item ..." and answers nullopt, so each caller only has to return
// -1.
std::optional<std::string> ItemOrFail(const char* key, char* error) {
  std::optional<std::string> value = S().store.Item(Text(key));
  if (!value) PutError(error, NotFound("item", Text(key)));
  return value;
}

// ---- the entries ---------------------------------------------------------

void Release(void* buffer) {
  // Logged and counted even for a null or unknown pointer; Take decides how the release is booked.
  Log(kDataRelease, {});
  ++S().release_calls;
  Take(buffer, kDataRelease);
}

int CallModule(const char* module, const char* command, const char* request, char** reply, char* error) {
  Log(5, {Text(module), Text(command), Text(request)});
  // This entry fails with 1, not -1, both when a failure is injected and when no module is set.
  if (Injected(5, error)) return 1;
  auto it = S().modules.find(Text(module));
  if (it == S().modules.end()) {
    PutError(error, "kv: module \"" + Text(module) + "\" is not loaded");
    return 1;
  }
  // A non-zero result from the installed module is passed back as it is, together with its error
  // text.
  ModuleAnswer answer = it->second(Text(command), Text(request));
  if (answer.result != 0) {
    PutError(error, answer.error);
    return answer.result;
  }
  // A reply is handed out only when the caller gave a pointer and the module answered text. It is
  // booked under ordinal 6, so giving it back through ordinal 3 counts as a bad release.
  if (reply && answer.reply) *reply = HandOut(*answer.reply, kReplyRelease);
  return 0;
}

void FreeReply(const char* module, char* reply) {
  Log(kReplyRelease, {Text(module)});
  Take(reply, kReplyRelease);
}

int GetBool(const char* key, unsigned char* value, char* error) {
  Log(110, {Text(key)});
  if (Injected(110, error)) return -1;
  auto text = ItemOrFail(key, error);
  if (!text) return -1;
  // Trimmed and lower-cased before matching: " Yes " reads as true, "" as false, and "2" fails.
  std::string v = TrimBlanks(*text);
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool yes = v == "1" || v == "true" || v == "yes";
  bool no = v == "0" || v == "false" || v == "no" || v.empty();
  if (!yes && !no) return Fail(error, "kv: item \"" + Text(key) + "\" is not a boolean");
  if (value) *value = yes ? 1 : 0;
  return 0;
}

int GetInt(const char* key, std::int32_t* value, char* error) {
  Log(120, {Text(key)});
  if (Injected(120, error)) return -1;
  auto text = ItemOrFail(key, error);
  if (!text) return -1;
  std::string v = TrimBlanks(*text);
  char* end = nullptr;
  // Base 10 over the whole text: "12x" leaves end at "x" and fails, and "3000000000" parses but
  // lies outside int32 and fails.
  long long n = std::strtoll(v.c_str(), &end, 10);
  if (v.empty() || *end != '\0' || n < INT32_MIN || n > INT32_MAX)
    return Fail(error, "kv: item \"" + Text(key) + "\" is not an integer");
  if (value) *value = static_cast<std::int32_t>(n);
  return 0;
}

int SetInt(const char* key, std::int32_t value, char* error) {
  Log(121, {Text(key), std::to_string(value)});
  if (Injected(121, error)) return -1;
  // Stored as decimal text, so GetInt reads back the same value.
  S().store.SetItem(Text(key), std::to_string(value));
  return 0;
}

int GetString(const char* key, char** buffer, int* length, char* error) {
  Log(160, {Text(key)});
  if (Injected(160, error)) return -1;
  auto text = ItemOrFail(key, error);
  if (!text) return -1;
  return Answer(*text, buffer, length);
}

int GetHandle(const char* key, void** value, char* error) {
  Log(170, {Text(key)});
  if (Injected(170, error)) return -1;
  auto handle = S().store.Handle(Text(key));
  if (!handle) return Fail(error, NotFound("handle", Text(key)));
  if (value) *value = *handle;
  return 0;
}

int SetHandle(const char* key, void* value, char* error) {
  Log(171, {Text(key)});
  if (Injected(171, error)) return -1;
  S().store.SetHandle(Text(key), value);
  return 0;
}

int HasHandle(const char* key) {
  Log(172, {Text(key)});
  // HasHandle and RemoveHandle have no error text, so an injected failure just answers 0, as if
  // the handle were absent.
  if (Injected(172, nullptr)) return 0;
  return S().store.Handle(Text(key)) ? 1 : 0;
}

int RemoveHandle(const char* key) {
  Log(173, {Text(key)});
  if (Injected(173, nullptr)) return 0;
  return S().store.RemoveHandle(Text(key)) ? 1 : 0;
}

int GetItemField(const char* key, const char* field, char** buffer, int* length, char* error) {
  Log(204, {Text(key), Text(field)});
  if (Injected(204, error)) return -1;
  // A known record without the field answers "": the log asks for fields a
  // configuration may leave out.
  auto value = S().store.RecordField(Text(key), Text(field));
  // An unknown key fails, unlike a known record that lacks the field.
  if (!value) return Fail(error, NotFound("record item", Text(key)));
  return Answer(*value, buffer, length);
}

int GetList(const char* key, char** buffer, int* length, char* error) {
  Log(210, {Text(key)});
  if (Injected(210, error)) return -1;
  const auto* items = S().store.List(Text(key));
  if (!items) return Fail(error, NotFound("list", Text(key)));
  std::string text;
  // Items are joined by " ;" with their own line breaks escaped: the items "a" and "b" give "a
  // ;b".
  for (size_t i = 0; i < items->size(); ++i) text += (i ? " ;" : "") + EscapeBreaks((*items)[i]);
  return Answer(text, buffer, length);
}

int SetList(const char* key, const char* text, int length, char* error) {
  std::string body = Bytes(text, length);
  Log(211, {Text(key), body});
  if (Injected(211, error)) return -1;
  // The module sends the items joined by CR LF with their own breaks escaped.
  std::vector<std::string> items;
  size_t start = 0;
  // Split on CR LF: "a\r\nb" gives "a" and "b". The last piece is always pushed, so an empty body
  // stores one empty item and a trailing CR LF adds an empty last item.
  for (size_t hit; (hit = body.find("\r\n", start)) != std::string::npos; start = hit + 2)
    items.push_back(UnescapeBreaks(body.substr(start, hit - start)));
  items.push_back(UnescapeBreaks(body.substr(start)));
  S().store.SetList(Text(key), std::move(items));
  return 0;
}

int GetRecords(const char* key, char** buffer, int* length, char* error) {
  Log(220, {Text(key)});
  if (Injected(220, error)) return -1;
  const auto* lines = S().store.RecordList(Text(key));
  if (!lines) return Fail(error, NotFound("record list", Text(key)));
  std::string text;
  // Record lines are joined by CR LF, with nothing after the last line.
  for (size_t i = 0; i < lines->size(); ++i) text += (i ? "\r\n" : "") + (*lines)[i];
  return Answer(text, buffer, length);
}

// The table an entry works on, once the call is logged and an injected
// failure taken; null, with the error text written, when the call fails.
const Store::IniTable* TableCall(int ordinal, std::vector<std::string> logged, const char* key, char* error) {
  Log(ordinal, std::move(logged));
  if (Injected(ordinal, error)) return nullptr;
  // Each table entry fails with "kv: no table ..." when the key names no table.
  const Store::IniTable* table = S().store.Ini(Text(key));
  if (!table) PutError(error, NotFound("table", Text(key)));
  return table;
}

// The other side of the first pair of a table's section whose key (or, with
// by_value, whose value) is `wanted`; "" when there is none.
int AnswerOtherSide(const Store::IniTable& table, const char* section, const char* wanted, bool by_value,
                    char** buffer, int* length) {
  // Only the first matching pair answers. A missing section or no match answers "" with success,
  // not failure.
  if (const IniSection* s = table.Section(Text(section)))
    for (const auto& [k, v] : s->pairs)
      if ((by_value ? v : k) == Text(wanted)) return Answer(by_value ? k : v, buffer, length);
  return Answer("", buffer, length);
}

int GetIni(const char* key, char** buffer, int* length, char* error) {
  const auto* table = TableCall(300, {Text(key)}, key, error);
  if (!table) return -1;
  return Answer(table->text, buffer, length);
}

int SetIni(const char* key, const char* text, int length, char* error) {
  std::string body = Bytes(text, length);
  Log(301, {Text(key), body});
  if (Injected(301, error)) return -1;
  S().store.SetIni(Text(key), body);
  return 0;
}

int GetIniSection(const char* table_key, const char* section, char** buffer, int* length, char* error) {
  const auto* table = TableCall(306, {Text(table_key), Text(section)}, table_key, error);
  if (!table) return -1;
  std::string text;
  if (const IniSection* s = table->Section(Text(section)))
    for (size_t i = 0; i < s->pairs.size(); ++i)
      text += (i ? " ;" : "") + s->pairs[i].first + "=" + EscapeBreaks(s->pairs[i].second);
  return Answer(text, buffer, length);
}

int GetIniValue(const char* table_key, const char* section, const char* code, char** buffer, int* length, char* error) {
  const auto* table = TableCall(308, {Text(table_key), Text(section), Text(code)}, table_key, error);
  return table ? AnswerOtherSide(*table, section, code, false, buffer, length) : -1;
}

int GetIniKey(const char* table_key, const char* section, const char* value, char** buffer, int* length, char* error) {
  const auto* table = TableCall(309, {Text(table_key), Text(section), Text(value)}, table_key, error);
  return table ? AnswerOtherSide(*table, section, value, true, buffer, length) : -1;
}

int GetChildren(const char* table_key, const char* code, char** buffer, int* length, char* error) {
  const auto* table = TableCall(311, {Text(table_key), Text(code)}, table_key, error);
  if (!table) return -1;
  // No CR LF after the last child: the module would read it as one more,
  // empty, code.
  std::string text;
  if (const IniSection* s = table->Section(Text(code)))
    for (size_t i = 0; i < s->pairs.size(); ++i) text += (i ? "\r\n" : "") + s->pairs[i].first;
  return Answer(text, buffer, length);
}

int GetText(const char* key, char** buffer, int* length, char* error) {
  Log(350, {Text(key)});
  if (Injected(350, error)) return -1;
  // The text as the store holds it is the buffer: a large store is not
  // copied to be handed out.
  support::SharedBytes text = S().store.SharedText(Text(key));
  if (!text) return Fail(error, NotFound("text", Text(key)));
  // The length is read before the text is moved into the ledger.
  if (length) *length = static_cast<int>(text->size());
  if (buffer) *buffer = S().buffers.HandOut(std::move(text), kDataRelease);
  return 0;
}

int SetText(const char* key, const char* text, int length, char* error) {
  std::string body = Bytes(text, length);
  Log(351, {Text(key), body});
  if (Injected(351, error)) return -1;
  S().store.SetText(Text(key), body);
  return 0;
}

int GetIniPlusSection(const char* key, const char* section, char** buffer, int* length, char* error) {
  Log(355, {Text(key), Text(section)});
  if (Injected(355, error)) return -1;
  const std::optional<std::string_view> body = S().store.SectionBody(Text(key), Text(section));
  if (!body) return Fail(error, NotFound("text", Text(key)));
  return Answer(*body, buffer, length);
}

int SetIniPlusSection(const char* key, const char* section, const char* text, int length, char* error) {
  // The section as the caller holds it: a large one is not copied unless
  // the call is kept.
  const std::string_view body = text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : "";
  // The body is copied into the log only when calls are kept; an injected failure still applies
  // either way.
  if (S().keep_calls) Log(356, {Text(key), Text(section), std::string(body)});
  if (Injected(356, error)) return -1;
  S().store.SetTextSection(Text(key), Text(section), body);
  return 0;
}

// Bound by the module, never called by it.
int NotProvided() {
  // Counted, so a test can assert that the module never reached an ordinal that has no role.
  ++S().unexpected;
  return -1;
}

// Entries are exported by ordinal alone, with an empty name. The listed ordinals get their
// handlers, and every other ordinal inside kRanges gets NotProvided, so every ordinal in those
// ranges resolves.
std::vector<kst::libraries::Export> ExportTable() {
  using kst::libraries::Entry;
  std::vector<kst::libraries::Export> table = {
      Entry("", 3, Release),
      Entry("", 5, CallModule),
      Entry("", 6, FreeReply),
      Entry("", 110, GetBool),
      Entry("", 120, GetInt),
      Entry("", 121, SetInt),
      Entry("", 160, GetString),
      Entry("", 170, GetHandle),
      Entry("", 171, SetHandle),
      Entry("", 172, HasHandle),
      Entry("", 173, RemoveHandle),
      Entry("", 204, GetItemField),
      Entry("", 210, GetList),
      Entry("", 211, SetList),
      Entry("", 220, GetRecords),
      Entry("", 300, GetIni),
      Entry("", 301, SetIni),
      Entry("", 306, GetIniSection),
      Entry("", 308, GetIniValue),
      Entry("", 309, GetIniKey),
      Entry("", 311, GetChildren),
      Entry("", 350, GetText),
      Entry("", 351, SetText),
      Entry("", 355, GetIniPlusSection),
      Entry("", 356, SetIniPlusSection),
  };
  // Linear search over the short table.
  auto has = [&](int ordinal) {
    for (const auto& e : table)
      if (e.ordinal == ordinal) return true;
    return false;
  };
  static constexpr std::pair<int, int> kRanges[] = {{1, 7},     {110, 113}, {120, 123}, {130, 133}, {140, 143},
                                                    {150, 153}, {160, 163}, {170, 173}, {200, 206}, {210, 216},
                                                    {220, 228}, {230, 238}, {300, 312}, {350, 361}};
  for (auto [first, last] : kRanges)
    for (int ordinal = first; ordinal <= last; ++ordinal)
      if (!has(ordinal)) table.push_back(Entry("", ordinal, NotProvided));
  return table;
}

}  // namespace

Store& Data() { return S().store; }

void CreateLocalFolders() {
  for (const auto& [key, value] : S().store.Items()) {
    // Only keys that start with "SYS:LOCALFILE:" and end in "DIR" name folders to create.
    if (key.rfind("SYS:LOCALFILE:", 0) != 0 || key.size() < 3 || key.compare(key.size() - 3, 3, "DIR") != 0) continue;
    // In a machine folder a group shares, each folder made serves every member.
    kst::MakeFolders(ExpandMachineFolder(value));
  }
}

void FailOrdinal(int ordinal, std::optional<std::string> error_text) { S().failures.Set(ordinal, std::move(error_text)); }
void ClearFailures() { S().failures.Clear(); }

BufferCounts Buffers() {
  const support::BufferCounts& counts = S().buffers.Counts();
  // release_calls comes from the state and the rest from the ledger; live is the ledger's
  // outstanding count.
  return BufferCounts{counts.handed_out,   counts.outstanding(), counts.released,
                      S().release_calls,   counts.null_releases, counts.bad_releases};
}

const std::vector<Call>& Calls() { return S().calls.All(); }
std::vector<Call> CallsOf(int ordinal) { return S().calls.Of(ordinal); }
void ClearCalls() { S().calls.Clear(); }
void KeepCalls(bool keep) { S().keep_calls = keep; }
int UnexpectedCalls() { return S().unexpected; }

// Setting the same module name again replaces its earlier answer.
void SetModule(const std::string& module, ModuleCommand command) { S().modules[module] = std::move(command); }

}  // namespace kst_client::kv

namespace kst_client {

void RegisterKv(const std::string& profile_folder, const std::string& user, int charset) {
  // Cleared first, so registering again never merges with the data of an earlier profile.
  kv::Data().Clear();
  if (!profile_folder.empty()) kv::LoadProfileForUser(profile_folder, user, charset, kv::Data());
  // Registration follows the load, so a folder that makes the load throw leaves the export table
  // unregistered by this call.
  kst::libraries::Register("kv.dll", kv::ExportTable());
}

}  // namespace kst_client
