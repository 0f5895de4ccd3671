/*
 * Wraps the language library's entries. Each wrapper looks its entry up in the bound table through
 * Fetch, which throws on a null slot. It then takes a buffer that goes back through the library's
 * FreeBuffer, calls the entry and copies what it wrote. GetVCLString decodes a stream of
 * length-prefixed strings into sections of control records, GetString lets only message codes
 * through, and GetMappedString falls back to GB2Big5. The overloads without a code page ask
 * GetCurrentCharset on every call.
 */
#include "host/txr.h"

#include <cstdint>

#include "core/message_code.h"
#include "core/t_exception.h"
#include "host/library_binding.h"
#include "host/library_buffer.h"

namespace TXR {
namespace {

// An entry of the bound table; a null slot is an entry the module cannot call.
template <class F>
F Fetch(F slot, const char* name) {
  // The entry name in the message tells which slot was unbound.
  if (!slot) throw TException(std::string("Get function address failed for ") + name + " in TXR.");
  return slot;
}

const EasyCom::EntryTable& Entries() { return EasyCom::EntryPoints(); }

// A buffer of the language library, given back through its FreeBuffer.
LibraryBuffer<char> Buffer() { return LibraryBuffer<char>(Fetch(Entries().TXRFreeBuffer, "FreeBuffer")); }

std::uint32_t ReadCount(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  // Four bytes, little-endian: 09 00 00 00 gives 9. The top byte is widened to 32 bits first so
  // shifting it by 24 cannot overflow int.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::string Convert(EasyCom::TxrConvertFn entry, const char* name, const std::string& text) {
  EasyCom::TxrConvertFn convert = Fetch(entry, name);
  LibraryBuffer<char> buffer = Buffer();
  // A nonzero result or an empty buffer gives "", never a partial text.
  if (convert(text.c_str(), static_cast<int>(text.size()), buffer.Out()) != 0 || !buffer) return "";
  // Exactly as many bytes as went in are copied, so the result has the input's length.
  return buffer.Copy(static_cast<int>(text.size()));
}

}  // namespace

int GetCurrentCharset() {
  EasyCom::TxrGetCurrentCharsetFn query = Fetch(Entries().TXRGetCurrentCharset, "GetCurrentCharset");
  std::int32_t charset = -1;
  // Only a zero status counts; the -1 start is what is returned if a successful call writes
  // nothing.
  if (query(&charset) != 0) throw TException("Get current charset failed.");
  return charset;
}

void GetVCLString(QVIniPlus& out, const std::string& module, int charset, const std::string& className) {
  EasyCom::TxrGetVCLStringFn query = Fetch(Entries().TXRGetVCLString, "GetVCLString");
  LibraryBuffer<char> buffer = Buffer();
  int length = 0;
  QVIniPlus texts;
  if (query(module.c_str(), static_cast<int>(module.size()), charset, className.c_str(),
            static_cast<int>(className.size()), buffer.Out(), &length) == 0 &&
      length > 0 && buffer) {
    const char* data = buffer.Get();
    const size_t size = static_cast<size_t>(length);
    size_t pos = 0;
    // A count is read only when its four bytes lie inside the buffer, and a
    // string only when all its bytes do; anything short ends the reading.
    auto next = [&](std::string& s) {
      // Checking size - pos rather than pos + 4 avoids overflow; pos never passes size, so the
      // subtraction cannot wrap.
      if (size - pos < 4) return false;
      std::uint32_t n = ReadCount(data + pos);
      // The string length is compared with what remains after the count, so a huge count cannot
      // make pos + 4 + n wrap.
      if (n > size - pos - 4) return false;
      s.assign(data + pos + 4, n);
      pos += 4 + n;
      return true;
    };
    while (pos < size) {
      std::string control, property, content;
      // A triple short of any part is dropped entirely and reading stops; records read before it
      // are kept.
      if (!next(control) || !next(property) || !next(content)) break;
      QVProperty record;
      record["control"] = control;
      record["property"] = property;
      record["content"] = content;
      // Repeated controls gather in one section in buffer order, even when other controls lie
      // between them.
      texts[control].push_back(record);
    }
  }
  // Assigned on every path, so a failed call still clears what out held.
  out = texts;
}

void GetVCLString(QVIniPlus& out, const std::string& module, const std::string& className) {
  GetVCLString(out, module, GetCurrentCharset(), className);
}

void GetVCLStrings(QVIniPlus& out, const std::string& className) { GetVCLString(out, "Kestrum", className); }

std::string GetString(const std::string& text, int charset, bool flag) {
  EasyCom::TxrGetStringFn lookup = Fetch(Entries().TXRGetString, "GetString");
  // Both the entry and the buffer are fetched before the message-code test, so a missing entry
  // throws even for text that never reaches the library.
  LibraryBuffer<char> buffer = Buffer();
  if (!IsMessageCode(text)) return text;
  int length = 0;
  // The fourth argument is always 1; the flag goes as 0 or 1.
  if (lookup(text.c_str(), static_cast<int>(text.size()), charset, 1, flag ? 1 : 0, buffer.Out(), &length) != 0 ||
      length <= 0 || !buffer)
    return text;
  return buffer.Copy(length);
}

std::string GetString(const std::string& text, bool flag) { return GetString(text, GetCurrentCharset(), flag); }

std::string GetMappedString(const std::string& text, int charset) {
  // As in GetString, a missing entry throws even under 936, where no call is made.
  EasyCom::TxrGetMappedStringFn map = Fetch(Entries().TXRGetMappedString, "GetMappedString");
  LibraryBuffer<char> buffer = Buffer();
  if (charset == kCodePageGBK) return text;
  int length = 0;
  // On success the library's answer is taken, even when it is empty or equals the input.
  if (map(text.c_str(), static_cast<int>(text.size()), charset, buffer.Out(), &length) == 0)
    return buffer.Copy(length);
  return charset == kCodePageBig5 ? GB2Big5(text) : text;
}

std::string GetMappedString(const std::string& text) { return GetMappedString(text, GetCurrentCharset()); }

std::string GB2Big5(const std::string& text) { return Convert(Entries().TXRGB2Big5, "GB2Big5", text); }

std::string Big52GB(const std::string& text) { return Convert(Entries().TXRBig52GB, "Big52GB", text); }

int GetXmlCodePage() { return GetCurrentCharset() == kCodePageBig5 ? kCodePageBig5 : kCodePageGBK; }

}  // namespace TXR
