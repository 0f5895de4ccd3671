#include "host/txr.h"

#include <cstdint>

#include "core/message_code.h"
#include "host/library_binding.h"

namespace TXR {
namespace {

using FreeBufferFn = void (*)(void* buffer);
using GetCurrentCharsetFn = int (*)(std::int32_t* charset);
using GetVCLStringFn = int (*)(const char* module, int module_length, int charset, const char* class_name,
                               int class_length, char** buffer, int* length);
using GetStringFn = int (*)(const char* text, int length, int charset, int one, unsigned char flag, char** buffer,
                            int* result_length);
using GetMappedStringFn = int (*)(const char* text, int length, int charset, char** buffer, int* result_length);
using ConvertFn = int (*)(const char* text, int length, char** buffer);

template <class F>
F Fetch(const char* name) {
  F entry = EasyCom::Entry<F>(std::string("TXR") + name);
  if (!entry) throw TException(std::string("Get function address failed for ") + name + " in TXR.");
  return entry;
}

// Gives a library buffer back through FreeBuffer on every path.
class LibraryBuffer {
 public:
  explicit LibraryBuffer(FreeBufferFn release) : release_(release) {}
  ~LibraryBuffer() {
    if (data_) release_(data_);
  }
  LibraryBuffer(const LibraryBuffer&) = delete;
  LibraryBuffer& operator=(const LibraryBuffer&) = delete;

  char** Address() { return &data_; }
  const char* Data() const { return data_; }
  std::string Copy(int length) const { return data_ && length > 0 ? std::string(data_, length) : std::string(); }

 private:
  FreeBufferFn release_;
  char* data_ = nullptr;
};

std::uint32_t ReadCount(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::string Convert(const char* name, const std::string& text) {
  ConvertFn convert = Fetch<ConvertFn>(name);
  LibraryBuffer buffer(Fetch<FreeBufferFn>("FreeBuffer"));
  if (convert(text.c_str(), static_cast<int>(text.size()), buffer.Address()) != 0 || !buffer.Data()) return "";
  return buffer.Copy(static_cast<int>(text.size()));
}

}  // namespace

int GetCurrentCharset() {
  GetCurrentCharsetFn query = Fetch<GetCurrentCharsetFn>("GetCurrentCharset");
  std::int32_t charset = -1;
  if (query(&charset) != 0) throw TException("Get current charset failed.");
  return charset;
}

void GetVCLString(QVIniPlus& out, const std::string& module, int charset, const std::string& className) {
  GetVCLStringFn query = Fetch<GetVCLStringFn>("GetVCLString");
  LibraryBuffer buffer(Fetch<FreeBufferFn>("FreeBuffer"));
  int length = 0;
  QVIniPlus texts;
  if (query(module.c_str(), static_cast<int>(module.size()), charset, className.c_str(),
            static_cast<int>(className.size()), buffer.Address(), &length) == 0 &&
      length > 0 && buffer.Data()) {
    const char* data = buffer.Data();
    const size_t size = static_cast<size_t>(length);
    size_t pos = 0;
    // A count is read only when its four bytes lie inside the buffer, and a
    // string only when all its bytes do; anything short ends the reading.
    auto next = [&](std::string& s) {
      if (size - pos < 4) return false;
      std::uint32_t n = ReadCount(data + pos);
      if (n > size - pos - 4) return false;
      s.assign(data + pos + 4, n);
      pos += 4 + n;
      return true;
    };
    while (pos < size) {
      std::string control, property, content;
      if (!next(control) || !next(property) || !next(content)) break;
      QVProperty record;
      record["control"] = control;
      record["property"] = property;
      record["content"] = content;
      texts[control].push_back(record);
    }
  }
  out = texts;
}

void GetVCLString(QVIniPlus& out, const std::string& module, const std::string& className) {
  GetVCLString(out, module, GetCurrentCharset(), className);
}

void GetVCLStrings(QVIniPlus& out, const std::string& className) { GetVCLString(out, "Kestrum", className); }

std::string GetString(const std::string& text, int charset, bool flag) {
  GetStringFn lookup = Fetch<GetStringFn>("GetString");
  LibraryBuffer buffer(Fetch<FreeBufferFn>("FreeBuffer"));
  if (!IsMessageCode(text)) return text;
  int length = 0;
  if (lookup(text.c_str(), static_cast<int>(text.size()), charset, 1, flag ? 1 : 0, buffer.Address(), &length) != 0 ||
      length <= 0 || !buffer.Data())
    return text;
  return buffer.Copy(length);
}

std::string GetString(const std::string& text, bool flag) { return GetString(text, GetCurrentCharset(), flag); }

std::string GetMappedString(const std::string& text, int charset) {
  GetMappedStringFn map = Fetch<GetMappedStringFn>("GetMappedString");
  LibraryBuffer buffer(Fetch<FreeBufferFn>("FreeBuffer"));
  if (charset == kCodePageGBK) return text;
  int length = 0;
  if (map(text.c_str(), static_cast<int>(text.size()), charset, buffer.Address(), &length) == 0)
    return buffer.Copy(length);
  return charset == kCodePageBig5 ? GB2Big5(text) : text;
}

std::string GetMappedString(const std::string& text) { return GetMappedString(text, GetCurrentCharset()); }

std::string GB2Big5(const std::string& text) { return Convert("GB2Big5", text); }

std::string Big52GB(const std::string& text) { return Convert("Big52GB", text); }

int GetXmlCodePage() { return GetCurrentCharset() == kCodePageBig5 ? kCodePageBig5 : kCodePageGBK; }

}  // namespace TXR
