/*
 * Implements the exports of "txr.dll" and registers them by name in the platform library table,
 * along with controls for tests and the host. All state sits in one function-local State, which a
 * registered reset replaces with a fresh one. That state covers the profile folder, a catalogue
 * loaded on first use, an optional charset override, injected faults, texts added over the
 * catalogue, the call log and the ledger of handed-out buffers. Each text entry records its call,
 * then checks faults and arguments, builds its answer and hands out a copy through the ledger,
 * which FreeBuffer takes back.
 */
#include "client/txr/txr.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

#include "client/support/bookkeeping.h"
#include "client/txr/txr_text.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"

namespace kst_client::txr {
namespace {

struct State {
  std::string profile;                 // empty: the default
  std::optional<Catalogue> catalogue;  // loaded on first use
  std::optional<int> charset;          // set by a test or SetCurrentLanguage
  Faults faults;
  // Messages are keyed by code page, then by the 7-byte code; they are looked up before the
  // catalogue's.
  std::map<int, std::map<std::string, std::string>> messages;
  // Keyed by code page, then by "module:class"; these are appended after the catalogue's triples.
  std::map<int, std::map<std::string, std::vector<FormText>>> forms;
  // Keyed by class name alone, whatever the module and the code page.
  std::map<std::string, std::string> raw_forms;
  support::CallLog<Call, &Call::entry> calls;
  bool keep_calls = true;
  support::BufferLedger buffers;
};

State& S() {
  static State state;
  return state;
}

// Replaces the whole State, dropping overrides, added texts and the loaded catalogue. As a
// namespace-scope initializer, the registration runs during static initialization.
const bool registered = kst::RegisterReset("txr.dll stand-in", [] { S() = State{}; });

std::string DefaultProfile() {
  // Order of choice: a non-empty KST_PROFILE, then KST_SOURCE_DIR plus "/profiles/demo", then
  // "profiles/demo" relative to the working directory.
  if (const char* p = std::getenv("KST_PROFILE"); p && *p) return p;
  if (const char* src = std::getenv("KST_SOURCE_DIR"); src && *src) return std::string(src) + "/profiles/demo";
  return "profiles/demo";
}

const Catalogue& Cat() {
  // Loads the catalogue once and keeps it until SetProfileFolder or the reset clears it.
  if (!S().catalogue) S().catalogue = LoadCatalogue(ProfileFolder());
  return *S().catalogue;
}

int Charset() { return S().charset ? *S().charset : Cat().charset; }

// The only pages the entries accept; any other page fails the call with 1.
bool KnownCodePage(int cp) { return cp == 936 || cp == 950 || cp == 437; }

using support::Bytes;

// one and flag default to -1, so every entry except GetString logs them as unset.
void Record(const char* entry, const char* text, int len, int cp, int one = -1, int flag = -1) {
  if (S().keep_calls) S().calls.Add({entry, Bytes(text, len), cp, one, flag});
}

// Hands out a copy of the bytes as a library buffer (NUL-terminated besides).
int Hand(const std::string& bytes, char** buf, int* len) {
  *buf = S().buffers.HandOut(bytes);
  if (len) *len = static_cast<int>(bytes.size());
  return 0;
}

const std::string* FindMessage(int cp, const std::string& code) {
  // A text added for a test takes the place of the catalogue's for the same page and code. The
  // pointer refers into State and stays valid only until that map changes or State is reset.
  if (auto t = S().messages.find(cp); t != S().messages.end())
    if (auto m = t->second.find(code); m != t->second.end()) return &m->second;
  auto t = Cat().messages.find(cp);
  if (t == Cat().messages.end()) return nullptr;
  auto m = t->second.find(code);
  return m == t->second.end() ? nullptr : &m->second;
}

// "CODE  ;a ;b" gives a and b; "CODE a ;b" gives a and b; "CODE a" gives a;
// "CODE" gives nothing.
std::vector<std::string> Arguments(const std::string& rest) {
  std::vector<std::string> args;
  if (rest.find(" ;") != std::string::npos) {
    size_t pos = rest.find(" ;");
    // What stands between the code's blank and the first " ;" is an argument too.
    if (pos > 1) args.push_back(rest.substr(1, pos - 1));
    while (pos != std::string::npos) {
      size_t start = pos + 2;
      size_t next = rest.find(" ;", start);
      args.push_back(rest.substr(start, next == std::string::npos ? std::string::npos : next - start));
      pos = next;
    }
    return args;
  }
  // Without " ;", everything after the leading blanks is one argument with its inner blanks kept:
  // " a b" gives "a b".
  size_t first = rest.find_first_not_of(' ');
  if (first != std::string::npos) args.push_back(rest.substr(first));
  return args;
}

void PutString(std::string& out, const std::string& s) {
  // The count is 4 bytes, lowest first; a string of 0x0102 bytes starts 02 01 00 00.
  uint32_t n = static_cast<uint32_t>(s.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  out += s;
}

// --- the exports ---------------------------------------------------------

// No exception leaves the library: a conversion without its tables, or
// memory running out, is the call's failure (1) like any other.
template <class Body>
int Guarded(Body&& body) {
  try {
    return body();
  } catch (...) {
    return 1;
  }
}

void TxrFreeBuffer(void* buf) {
  // FreeBuffer returns nothing, so any exception from the ledger is dropped here.
  try {
    S().buffers.Take(buf);
  } catch (...) {
  }
}

int TxrGetCurrentCharset(int32_t* cp) {
  return Guarded([&] {
    // The call is logged before the checks, so a failed call is logged as well.
    Record("GetCurrentCharset", nullptr, 0, 0);
    if (S().faults.charset || !cp) return 1;
    *cp = Charset();
    return 0;
  });
}

int TxrSetCurrentLanguage(int cp) {
  return Guarded([&] {
    // An unknown page returns 1 and keeps the current charset.
    if (!KnownCodePage(cp)) return 1;
    S().charset = cp;
    return 0;
  });
}

int TxrGetVCLString(const char* module, int mlen, int cp, const char* cls, int clen, char** buf, int* len) {
  return Guarded([&] {
    std::string class_name = Bytes(cls, clen);
    // Only the class name is logged, not the module.
    Record("GetVCLString", cls, clen, cp);
    if (S().faults.vcl || !buf || !len || !KnownCodePage(cp)) return 1;
    // A raw answer is handed out as it stands, once the fault, pointer and page checks pass.
    if (auto raw = S().raw_forms.find(class_name); raw != S().raw_forms.end()) return Hand(raw->second, buf, len);
    const std::string key = Bytes(module, mlen) + ":" + class_name;
    std::string out;
    auto add = [&](const std::map<int, std::map<std::string, std::vector<FormText>>>& forms) {
      auto page = forms.find(cp);
      if (page == forms.end()) return;
      auto texts = page->second.find(key);
      if (texts == page->second.end()) return;
      for (const auto& t : texts->second) {
        PutString(out, t.control);
        PutString(out, t.property);
        PutString(out, t.content);
      }
    };
    add(Cat().forms);
    add(S().forms);
    // With no texts, only *len is set to 0; no buffer is handed out, so there is nothing for the
    // caller to free.
    if (out.empty()) {
      *len = 0;
      return 0;
    }
    return Hand(out, buf, len);
  });
}

int TxrGetString(const char* text, int len, int cp, int one, unsigned char flag, char** buf, int* out_len) {
  return Guarded([&] {
    Record("GetString", text, len, cp, one, flag);
    // The first 7 bytes are the code and the rest holds the arguments; one and flag are only
    // logged.
    if (S().faults.get_string || !text || len < 7 || !buf || !out_len || !KnownCodePage(cp)) return 1;
    const std::string whole(text, len);
    const std::string* message = FindMessage(cp, whole.substr(0, 7));
    if (!message) return 1;
    return Hand(Substitute(*message, Arguments(whole.substr(7))), buf, out_len);
  });
}

int TxrGetMappedString(const char* text, int len, int cp, char** buf, int* out_len) {
  return Guarded([&] {
    Record("GetMappedString", text, len, cp);
    if (S().faults.mapped || !buf || !out_len || !KnownCodePage(cp)) return 1;
    // Succeeds with length 0 and hands out no buffer.
    if (S().faults.mapped_empty) {
      *out_len = 0;
      return 0;
    }
    // A look-up in the library's resources, not a conversion: a text already
    // in the user's language (a table value the host holds in Big5 or
    // English) is no key and comes back as it is.
    const std::string in = Bytes(text, len);
    if (auto page = Cat().mapped.find(cp); page != Cat().mapped.end())
      if (auto it = page->second.find(in); it != page->second.end()) return Hand(it->second, buf, out_len);
    return Hand(in, buf, out_len);
  });
}

int TxrGB2Big5(const char* text, int len, char** buf) {
  return Guarded([&] {
    Record("GB2Big5", text, len, 0);
    if (S().faults.gb2big5 || !buf || len < 0) return 1;
    // A null text or zero length still hands out an empty buffer, which the caller must free.
    return Hand(GbToBig5SameLength(text && len > 0 ? std::string_view(text, len) : ""), buf, nullptr);
  });
}

int TxrBig52GB(const char* text, int len, char** buf) {
  return Guarded([&] {
    Record("Big52GB", text, len, 0);
    if (S().faults.big52gb || !buf || len < 0) return 1;
    return Hand(Big5ToGbSameLength(text && len > 0 ? std::string_view(text, len) : ""), buf, nullptr);
  });
}

// Entries the module binds but never calls.
int TxrUnused() { return 0; }

}  // namespace

void Register() {
  using kst::libraries::Entry;
  // Entries the module never calls all share TxrUnused, which returns 0.
  std::vector<kst::libraries::Export> exports = {
      Entry("FreeBuffer", 0, TxrFreeBuffer),
      Entry("UnLoad", 0, TxrUnused),
      Entry("GetCurrentCharset", 0, TxrGetCurrentCharset),
      Entry("GetLanguageName", 0, TxrUnused),
      Entry("GetSupportedLanguages", 0, TxrUnused),
      Entry("SetCurrentLanguage", 0, TxrSetCurrentLanguage),
      Entry("GetVCLString", 0, TxrGetVCLString),
      Entry("GetString", 0, TxrGetString),
      Entry("GetMappedString", 0, TxrGetMappedString),
      Entry("UpdateResourceDB", 0, TxrUnused),
      Entry("GB2Big5", 0, TxrGB2Big5),
      Entry("Big52GB", 0, TxrBig52GB),
      Entry("Init", 0, TxrUnused),
      Entry("GetFieldTransformDef", 0, TxrUnused),
      Entry("GetFieldDef", 0, TxrUnused),
      Entry("GetInterfaceDef", 0, TxrUnused),
      Entry("GetRequestDef", 0, TxrUnused),
      Entry("GetInterfaceFieldDef", 0, TxrUnused),
      Entry("GetRequestInterfaceDef", 0, TxrUnused),
  };
  kst::libraries::Register("txr.dll", std::move(exports));
}

void SetProfileFolder(std::string folder) {
  S().profile = std::move(folder);
  // The next use loads the catalogue again from the new folder; a charset override stays in place.
  S().catalogue.reset();
}

std::string ProfileFolder() { return S().profile.empty() ? DefaultProfile() : S().profile; }

void SetCharset(int code_page) { S().charset = code_page; }

int CurrentCharset() { return Charset(); }

std::string EnglishName(std::string_view simplified_utf8) {
  const auto page = Cat().mapped.find(437);
  if (page == Cat().mapped.end()) return std::string(simplified_utf8);
  // Converts the UTF-8 text to 936 bytes for the look-up in the 437 table, then converts the
  // English name back to UTF-8.
  const auto it = page->second.find(FromUtf8(936, simplified_utf8));
  return it == page->second.end() ? std::string(simplified_utf8) : ToUtf8(437, it->second);
}

std::string MessageUtf8(const std::string& code, const std::vector<std::string>& args) {
  const int cp = Charset();
  const std::string* text = FindMessage(cp, code);
  // Converts the message to UTF-8 before substituting, so UTF-8 arguments are not passed through a
  // code-page conversion.
  return text ? Substitute(ToUtf8(cp, *text), args) : "";
}

Faults& InjectedFaults() { return S().faults; }

void SetMessage(int code_page, const std::string& code, const std::string& text) {
  S().messages[code_page][code] = text;
}

void AddFormText(int code_page, const std::string& module, const std::string& class_name, FormText text) {
  // Appends, so repeated calls for the same page, module and class build up a list of triples.
  S().forms[code_page][module + ":" + class_name].push_back(std::move(text));
}

void SetRawFormBuffer(const std::string& class_name, std::string bytes) {
  S().raw_forms[class_name] = std::move(bytes);
}

const std::vector<Call>& Calls() { return S().calls.All(); }

int CallCount(std::string_view entry) { return S().calls.Count(entry); }

void KeepCalls(bool keep) { S().keep_calls = keep; }

int OutstandingBuffers() { return S().buffers.Outstanding(); }

// Counts only releases the ledger did not recognise.
int UnknownFrees() { return S().buffers.Counts().bad_releases; }

}  // namespace kst_client::txr
