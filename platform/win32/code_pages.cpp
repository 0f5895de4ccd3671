#include "platform/win32/code_pages.h"

#include <opencc/DictEntry.hpp>
#include <opencc/MarisaDict.hpp>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/text/ascii_case.h"
#include "platform/win32/last_error.h"
#include "platform/win32/system_info.h"

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Opening an ICU converter costs far more than a conversion of a line, so
// each thread keeps one per code page.
UConverter* CachedConverter(UINT code_page) {
  thread_local Converter gbk, big5, utf8;
  Converter* slot = nullptr;
  const char* name = nullptr;
  switch (code_page) {
    case 936: slot = &gbk, name = "windows-936-2000"; break;
    case 950: slot = &big5, name = "windows-950-2000"; break;
    case CP_UTF8: slot = &utf8, name = "UTF-8"; break;
    default: return nullptr;
  }
  if (!*slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot->reset(ucnv_open(name, &status));
    if (U_FAILURE(status)) slot->reset();
  }
  return slot->get();
}

UINT ResolveCodePage(UINT code_page) { return code_page == CP_ACP ? GetACP() : code_page; }

bool IsLeadByte(UINT code_page, unsigned char b) {
  return (code_page == 936 || code_page == 950) && b >= 0x81 && b <= 0xFE;
}

bool IsTrailByte(UINT code_page, unsigned char b) {
  if (b >= 0x40 && b <= 0x7E) return true;
  if (code_page == 936) return b >= 0x80 && b <= 0xFE;
  return b >= 0xA1 && b <= 0xFE;
}

// Code page 437: ASCII unchanged (ICU's IBM table swaps a few control
// codes, the home platform does not), the upper half from ICU.
const std::array<char16_t, 256>& Table437() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 0x80; ++b) t[b] = static_cast<char16_t>(b);
    UErrorCode status = U_ZERO_ERROR;
    Converter conv(ucnv_open("ibm-437_P100-1995", &status));
    for (int b = 0x80; b < 0x100; ++b) {
      char byte = static_cast<char>(b);
      UChar u[2] = {u'?', 0};
      UErrorCode st = U_ZERO_ERROR;
      if (conv) ucnv_toUChars(conv.get(), u, 2, &byte, 1, &st);
      t[b] = U_SUCCESS(st) ? u[0] : u'?';
    }
    return t;
  }();
  return table;
}

const std::unordered_map<char16_t, char>& Reverse437() {
  static const std::unordered_map<char16_t, char> reverse = [] {
    std::unordered_map<char16_t, char> r;
    const auto& t = Table437();
    for (int b = 0; b < 0x100; ++b) r.emplace(t[b], static_cast<char>(b));
    return r;
  }();
  return reverse;
}

// Substitutes U+003F for every unit of bytes that forms no character.
void ToUnicodeQuestionMark(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                           UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  const UChar question = u'?';
  ucnv_cbToUWriteUChars(args, &question, 1, 0, err);
}

struct DefaultChar {
  char bytes[3] = {'?', 0, 0};
  int length = 1;
  bool used = false;
};

void FromUnicodeDefault(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                        UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  auto* def = static_cast<DefaultChar*>(const_cast<void*>(context));
  *err = U_ZERO_ERROR;
  def->used = true;
  ucnv_cbFromUWriteBytes(args, def->bytes, def->length, 0, err);
}

// Runs one whole conversion into `out`, sized by `bound` units (more if the
// bound proves short).
template <class From, class To, class Step>
void ConvertAll(const From* source, int source_len, size_t bound, std::basic_string<To>& out, Step step,
                UErrorCode& status) {
  out.resize(bound);
  const From* s = source;
  const From* end = source + source_len;
  To* t = out.data();
  for (;;) {
    status = U_ZERO_ERROR;
    step(&t, out.data() + out.size(), &s, end, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    const size_t done = static_cast<size_t>(t - out.data());
    out.resize(out.size() * 2);
    t = out.data() + done;
  }
  out.resize(static_cast<size_t>(t - out.data()));
}

// Callers ask for the size first and then convert the same text again. The
// size query keeps what it converted, and the next call with the same code
// page, flags and text hands that out instead of converting twice.
template <class From, class To>
struct PendingResult {
  bool valid = false;
  UINT code_page = 0;
  DWORD flags = 0;
  std::string default_bytes;
  std::basic_string<From> source;
  std::basic_string<To> result;
  bool used_default = false;

  bool Matches(UINT cp, DWORD f, const std::string& def, const From* text, int length) const {
    return valid && code_page == cp && flags == f && default_bytes == def &&
           source.size() == static_cast<size_t>(length) &&
           std::memcmp(source.data(), text, source.size() * sizeof(From)) == 0;
  }
  void Keep(UINT cp, DWORD f, std::string def, const From* text, int length) {
    valid = true;
    code_page = cp;
    flags = f;
    default_bytes = std::move(def);
    source.assign(text, static_cast<size_t>(length));
  }
  // The kept result of the conversion asked for, copied into the caller's
  // buffer: its length, or -1 when it does not fit; nothing when another
  // conversion is asked for. Either way nothing stays kept.
  std::optional<int> HandOut(UINT cp, DWORD f, const std::string& def, const From* text, int length, To* target,
                             int target_size) {
    std::optional<int> handed;
    if (target_size > 0 && Matches(cp, f, def, text, length)) {
      handed = result.size() <= static_cast<size_t>(target_size) ? static_cast<int>(result.size()) : -1;
      if (*handed >= 0) std::copy(result.begin(), result.end(), target);
    }
    Drop();
    return handed;
  }
  void Drop() {
    valid = false;
    // Keep the buffers for the next text unless they grew large.
    if (source.capacity() > (4u << 20)) std::basic_string<From>().swap(source);
    if (result.capacity() > (4u << 20)) std::basic_string<To>().swap(result);
  }
};

int Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// ASCII is itself in every code page here, and most texts converted (names,
// codes, numbers, the markup of a reply) hold nothing else: those are
// copied unit by unit, without ICU.
bool AsciiIsItself(UINT code_page) {
  return code_page == 936 || code_page == 950 || code_page == 437 || code_page == CP_UTF8;
}

template <class Unit>
bool AllAscii(const Unit* text, int length) {
  using Unsigned = std::make_unsigned_t<Unit>;
  // Names and short values, the most of what is converted, unit by unit;
  // longer texts a block at a time, which the compiler does in wide steps.
  constexpr int kShort = 24;
  if (length <= kShort) {
    for (int i = 0; i < length; ++i)
      if (static_cast<Unsigned>(text[i]) >= 0x80) return false;
    return true;
  }
  constexpr int kBlock = 64;
  for (int at = 0; at < length; at += kBlock) {
    const int end = std::min(length, at + kBlock);
    unsigned seen = 0;
    for (int i = at; i < end; ++i) seen |= static_cast<Unsigned>(text[i]);
    if (seen >= 0x80) return false;
  }
  return true;
}

// Runs the conversion over the whole source: into the caller's buffer when
// it gives one (ERROR_INSUFFICIENT_BUFFER when it is too small), else into
// `all`, made `bound` long and grown as needed. The number of units
// written, or nothing with the error set. `status` is what setting up the
// converter left.
template <class From, class To, class Step>
std::optional<int> Convert(Step step, const From* source, int length, To* target, int target_size, size_t bound,
                           std::basic_string<To>& all, UErrorCode status) {
  if (target_size > 0) {
    To* t = target;
    const From* s = source;
    step(&t, target + target_size, &s, source + length, &status);
    if (U_SUCCESS(status)) return static_cast<int>(t - target);
    Fail(status == U_BUFFER_OVERFLOW_ERROR ? ERROR_INSUFFICIENT_BUFFER : ERROR_NO_UNICODE_TRANSLATION);
    return std::nullopt;
  }
  ConvertAll(source, length, bound, all, step, status);
  if (U_SUCCESS(status)) return static_cast<int>(all.size());
  Fail(ERROR_NO_UNICODE_TRANSLATION);
  return std::nullopt;
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int text_bytes, LPWSTR wide, int wide_chars) {
  code_page = ResolveCodePage(code_page);
  if (!text || text_bytes == 0 || text_bytes < -1 || wide_chars < 0 || (wide_chars > 0 && !wide))
    return Fail(ERROR_INVALID_PARAMETER);
  const int length = text_bytes == -1 ? static_cast<int>(std::strlen(text)) + 1 : text_bytes;

  if (AsciiIsItself(code_page) && AllAscii(text, length)) {
    if (wide_chars == 0) return length;
    if (wide_chars < length) return Fail(ERROR_INSUFFICIENT_BUFFER);
    for (int i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    return length;
  }

  if (code_page == 437) {
    if (wide_chars == 0) return length;
    if (wide_chars < length) return Fail(ERROR_INSUFFICIENT_BUFFER);
    const auto& table = Table437();
    for (int i = 0; i < length; ++i) wide[i] = table[static_cast<unsigned char>(text[i])];
    return length;
  }

  thread_local PendingResult<char, UChar> pending;
  if (const auto n = pending.HandOut(code_page, flags, "", text, length, wide, wide_chars))
    return *n >= 0 ? *n : Fail(ERROR_INSUFFICIENT_BUFFER);

  UConverter* conv = CachedConverter(code_page);
  if (!conv) return Fail(ERROR_INVALID_PARAMETER);
  UErrorCode status = U_ZERO_ERROR;
  if (flags & MB_ERR_INVALID_CHARS)
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  else
    ucnv_setToUCallBack(conv, ToUnicodeQuestionMark, nullptr, nullptr, nullptr, &status);
  ucnv_resetToUnicode(conv);
  auto step = [conv](UChar** t, UChar* t_end, const char** s, const char* s_end, UErrorCode* st) {
    ucnv_toUnicode(conv, t, t_end, s, s_end, nullptr, true, st);
  };
  // Each byte gives at most one unit.
  const auto n =
      Convert(step, text, length, wide, wide_chars, static_cast<size_t>(length) + 16, pending.result, status);
  if (n && wide_chars == 0) pending.Keep(code_page, flags, "", text, length);
  return n.value_or(0);
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_chars, LPSTR text, int text_bytes,
                        LPCSTR default_char, LPBOOL used_default) {
  code_page = ResolveCodePage(code_page);
  if (!wide || wide_chars == 0 || wide_chars < -1 || text_bytes < 0 || (text_bytes > 0 && !text))
    return Fail(ERROR_INVALID_PARAMETER);
  if (code_page == CP_UTF8 && (default_char || used_default)) return Fail(ERROR_INVALID_PARAMETER);
  int length = wide_chars;
  if (length == -1) {
    length = 0;
    while (wide[length]) ++length;
    ++length;
  }

  if (AsciiIsItself(code_page) && AllAscii(wide, length)) {
    if (text_bytes > 0) {
      if (text_bytes < length) return Fail(ERROR_INSUFFICIENT_BUFFER);
      for (int i = 0; i < length; ++i) text[i] = static_cast<char>(wide[i]);
    }
    if (used_default) *used_default = FALSE;
    return length;
  }

  if (code_page == CP_UTF8) {
    // Unicode's own form needs no table: ICU's string routine, without a
    // converter, and a surrogate without its partner becomes U+FFFD.
    UErrorCode status = U_ZERO_ERROR;
    int32_t bytes = 0;
    u_strToUTF8WithSub(text_bytes > 0 ? text : nullptr, text_bytes, &bytes, wide, length, 0xFFFD, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) return text_bytes > 0 ? Fail(ERROR_INSUFFICIENT_BUFFER) : bytes;
    if (U_FAILURE(status)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    return bytes;
  }

  DefaultChar def;
  if (default_char) {
    def.bytes[0] = default_char[0];
    if (IsLeadByte(code_page, static_cast<unsigned char>(default_char[0])) && default_char[1]) {
      def.bytes[1] = default_char[1];
      def.length = 2;
    }
  }

  int written = 0;
  if (code_page == 437) {
    const auto& reverse = Reverse437();
    std::string out;
    for (int i = 0; i < length; ++i) {
      auto it = reverse.find(wide[i]);
      if (it != reverse.end()) {
        out += it->second;
        continue;
      }
      // A surrogate pair is one character: one default for both units.
      if (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < length && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
        ++i;
      out.append(def.bytes, def.length);
      def.used = true;
    }
    if (text_bytes > 0) {
      if (out.size() > static_cast<size_t>(text_bytes)) return Fail(ERROR_INSUFFICIENT_BUFFER);
      std::memcpy(text, out.data(), out.size());
    }
    written = static_cast<int>(out.size());
  } else {
    thread_local PendingResult<UChar, char> pending;
    const std::string def_key(def.bytes, static_cast<size_t>(def.length));
    if (const auto n = pending.HandOut(code_page, flags, def_key, wide, length, text, text_bytes)) {
      if (*n < 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
      if (used_default) *used_default = pending.used_default ? TRUE : FALSE;
      return *n;
    }

    UConverter* conv = CachedConverter(code_page);
    if (!conv) return Fail(ERROR_INVALID_PARAMETER);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv, FromUnicodeDefault, &def, nullptr, nullptr, &status);
    ucnv_setFallback(conv, (flags & WC_NO_BEST_FIT_CHARS) == 0);
    ucnv_resetFromUnicode(conv);
    auto step = [conv](char** t, char* t_end, const UChar** s, const UChar* s_end, UErrorCode* st) {
      ucnv_fromUnicode(conv, t, t_end, s, s_end, nullptr, true, st);
    };
    // Each unit gives at most three bytes (UTF-8), a default at most three.
    const auto n =
        Convert(step, wide, length, text, text_bytes, static_cast<size_t>(length) * 3 + 16, pending.result, status);
    if (!n) return 0;
    if (text_bytes == 0) {
      pending.Keep(code_page, flags, def_key, wide, length);
      pending.used_default = def.used;
    }
    written = *n;
  }
  if (used_default) *used_default = def.used ? TRUE : FALSE;
  return written;
}

namespace {

UINT LocaleCodePage(LCID locale) {
  switch (locale & 0xFFFF) {
    case 2052:
    case 4100: return 936;
    case 1028:
    case 3076:
    case 5124: return 950;
    case 0:
    case LOCALE_USER_DEFAULT:
    case LOCALE_SYSTEM_DEFAULT: return GetACP();
  }
  return 0;
}

// OpenCC's character tables: every simplified (STCharacters) or traditional
// (TSCharacters) character that the other script writes differently, with
// its other forms, the usual one first. A character missing from the table
// is written alike in both scripts and stays as it is.
class CharacterTable {
 public:
  explicit CharacterTable(const char* file_name) {
    const std::string path = std::string(KST_OPENCC_DATA) + "/" + file_name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    try {
      dict_ = opencc::MarisaDict::NewFromFile(file);
    } catch (const std::exception&) {
      dict_.reset();
    }
    std::fclose(file);
  }

  bool Loaded() const { return dict_ != nullptr; }

  // The usual other form of a character, or 0 when it has none (or more
  // than one UTF-16 unit).
  char16_t Other(char16_t character) const {
    if (kst::win32::IsWrittenAlike(character)) return 0;
    std::string key;
    icu::UnicodeString(static_cast<UChar>(character)).toUTF8String(key);
    std::string value;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto entry = dict_->Match(key.data(), key.size());
      if (entry.IsNull() || entry.Get()->NumValues() == 0) return 0;
      value = entry.Get()->GetDefault();
    }
    const icu::UnicodeString other = icu::UnicodeString::fromUTF8(value);
    return other.length() == 1 ? static_cast<char16_t>(other.charAt(0)) : 0;
  }

 private:
  opencc::MarisaDictPtr dict_;
  mutable std::mutex mutex_;
};

const CharacterTable& Table(bool to_traditional) {
  static const CharacterTable to_hant("STCharacters.ocd2");
  static const CharacterTable to_hans("TSCharacters.ocd2");
  return to_traditional ? to_hant : to_hans;
}

// The other form of one double-byte character, or 0 to keep it.
std::uint16_t MapChinese(const CharacterTable& table, UINT code_page, bool to_traditional, std::uint16_t code) {
  thread_local std::unordered_map<std::uint32_t, std::uint16_t> cache;
  const std::uint32_t key = (to_traditional ? 0x80000000u : 0) | (code_page << 16) | code;
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  std::uint16_t mapped = 0;
  const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  WCHAR wide[2];
  if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2) == 1) {
    const WCHAR other = table.Other(wide[0]);
    if (other && other != wide[0]) {
      char out[4];
      BOOL used = FALSE;
      if (WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, &other, 1, out, 4, nullptr, &used) == 2 && !used)
        mapped =
            static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
    }
  }
  cache.emplace(key, mapped);
  return mapped;
}

}  // namespace

int LCMapStringA(LCID locale, DWORD map_flags, LPCSTR source, int source_bytes, LPSTR target, int target_bytes) {
  const bool to_traditional = map_flags == LCMAP_TRADITIONAL_CHINESE;
  if (!to_traditional && map_flags != LCMAP_SIMPLIFIED_CHINESE) return Fail(ERROR_INVALID_PARAMETER);
  const UINT code_page = LocaleCodePage(locale);
  if (code_page != 936 && code_page != 950) return Fail(ERROR_INVALID_PARAMETER);
  if (!source || source_bytes == 0 || source_bytes < -1 || target_bytes < 0 || (target_bytes > 0 && !target))
    return Fail(ERROR_INVALID_PARAMETER);
  const int length = source_bytes == -1 ? static_cast<int>(std::strlen(source)) + 1 : source_bytes;
  if (target_bytes == 0) return length;
  if (target_bytes < length) return Fail(ERROR_INSUFFICIENT_BUFFER);
  const CharacterTable& table = Table(to_traditional);
  if (!table.Loaded()) return Fail(ERROR_FILE_NOT_FOUND);

  const DWORD saved_error = GetLastError();
  for (int i = 0; i < length; ++i) {
    const auto lead = static_cast<unsigned char>(source[i]);
    if (IsLeadByte(code_page, lead) && i + 1 < length &&
        IsTrailByte(code_page, static_cast<unsigned char>(source[i + 1]))) {
      const auto code = static_cast<std::uint16_t>((lead << 8) | static_cast<unsigned char>(source[i + 1]));
      const std::uint16_t mapped = MapChinese(table, code_page, to_traditional, code);
      const std::uint16_t out = mapped ? mapped : code;
      target[i] = static_cast<char>(out >> 8);
      target[i + 1] = static_cast<char>(out & 0xFF);
      ++i;
    } else {
      target[i] = source[i];
    }
  }
  SetLastError(saved_error);
  return length;
}

DWORD CharLowerBuffA(LPSTR text, DWORD length) {
  if (!text || length == 0) return 0;
  const int n = static_cast<int>(length);
  const int wide_length = MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0);
  std::u16string wide(static_cast<std::size_t>(std::max(wide_length, 0)), u'\0');
  if (wide_length > 0) MultiByteToWideChar(CP_ACP, 0, text, n, wide.data(), wide_length);
  // Character by character, so that a character whose lower-case form has
  // another byte length stays as it was.
  std::string out, same;
  out.reserve(length);
  for (char16_t c : wide) {
    const char16_t lower = static_cast<char16_t>(u_tolower(c));
    char original[8], lowered[8];
    const int no = WideCharToMultiByte(CP_ACP, 0, &c, 1, original, sizeof original, nullptr, nullptr);
    const int nl = WideCharToMultiByte(CP_ACP, 0, &lower, 1, lowered, sizeof lowered, nullptr, nullptr);
    if (no > 0) same.append(original, static_cast<std::size_t>(no));
    if (nl > 0 && nl == no)
      out.append(lowered, static_cast<std::size_t>(nl));
    else if (no > 0)
      out.append(original, static_cast<std::size_t>(no));
  }
  if (same == std::string_view(text, length) && out.size() == length) {
    std::memcpy(text, out.data(), length);
  } else {
    // Bytes that form no character of the code page: A-Z alone is lowered.
    for (DWORD i = 0; i < length; ++i) text[i] = kst::text::AsciiLower(text[i]);
  }
  return length;
}

namespace kst::win32 {

// Characters both scripts write alike that OpenCC's tables list after
// another form, although they are their own usual form (newer tables list
// them first): 栗 (chestnut, not 慄) and 托 (not 託). Most characters the
// tables list after another form are not of this kind (万 is usually 萬, 广
// is 廣), so the rule is no wider than these.
bool IsWrittenAlike(char32_t code_point) { return code_point == 0x6817 || code_point == 0x6258; }

// Both convert once, into a string sized for the most the text can give,
// instead of asking for the size first: a reply of a few MB is then read
// once, and no scratch buffer of that size is made and dropped each time.
std::u16string ToWide(UINT code_page, std::string_view text) {
  std::u16string out;
  ToWide(code_page, text, out);
  return out;
}

void ToWide(UINT code_page, std::string_view text, std::u16string& out) {
  out.clear();
  if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return;
  const int n = static_cast<int>(text.size());
  // A byte gives at most one unit in every code page.
  out.resize(text.size());
  if (AsciiIsItself(ResolveCodePage(code_page)) && AllAscii(text.data(), n)) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
    return;
  }
  const int units = MultiByteToWideChar(code_page, 0, text.data(), n, out.data(), n);
  out.resize(static_cast<std::size_t>(std::max(units, 0)));
}

std::string FromWide(UINT code_page, std::u16string_view text) {
  std::string out;
  AppendFromWide(code_page, text, out);
  return out;
}

void AppendFromWide(UINT code_page, std::u16string_view text, std::string& out) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return;
  code_page = ResolveCodePage(code_page);
  const int n = static_cast<int>(text.size());
  const std::size_t at = out.size();
  if (AsciiIsItself(code_page) && AllAscii(text.data(), n)) {
    out.resize(at + text.size());
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<char>(text[i]);
    return;
  }
  // ASCII gives one byte; any other unit at most two in a double-byte code
  // page (a pair of surrogates one default), three in UTF-8, one in 437.
  std::size_t most = text.size();
  if (code_page == CP_UTF8) {
    for (const char16_t unit : text) most += (unit >= 0x80) + (unit >= 0x800);
  } else if (code_page != 437) {
    for (const char16_t unit : text) most += unit >= 0x80;
  }
  if (most > static_cast<std::size_t>(INT32_MAX)) return;
  out.resize(at + most);
  const int bytes =
      WideCharToMultiByte(code_page, 0, text.data(), n, out.data() + at, static_cast<int>(most), nullptr, nullptr);
  out.resize(at + static_cast<std::size_t>(std::max(bytes, 0)));
}

}  // namespace kst::win32
