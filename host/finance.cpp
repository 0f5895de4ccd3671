#include "host/finance.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/qv_file.h"
#include "core/record_text.h"
#include "core/string_util.h"
#include "core/utility_date.h"
#include "host/common_message_box.h"
#include "host/common_message_text.h"
#include "host/common_module_calls.h"
#include "host/entry_binder.h"
#include "host/library_buffer.h"
#include "host/log.h"
#include "host/sys_info.h"
#include "host/vu_divod.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"
#include "platform/win32/registry.h"

TFinance* g_Finance = nullptr;

namespace {

const bool reset_registered = kst::RegisterReset("g_Finance", [] {
  delete g_Finance;
  g_Finance = nullptr;
});

// Overwrites a secret before its memory is given back; the volatile access
// keeps the compiler from dropping the stores as dead.
void Wipe(void* data, size_t size) {
  volatile char* p = static_cast<volatile char*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// A key or password held only as long as the call needs it.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  ~SecretText() { Clear(); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  SecretText& operator=(std::string text) {
    Clear();
    text_ = std::move(text);
    return *this;
  }
  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }

 private:
  void Clear() {
    Wipe(text_.data(), text_.size());
    text_.clear();
  }
  std::string text_;
};

// A text the finance library handed out by entry 6 or 7, given back through
// its entry 5. Without entry 5 the buffer stays the library's (better a leak
// than a call through a null entry), and the log says so.
LibraryBuffer<char> FinanceBuffer(TFinance::FreeBufferFn release, const std::string& location) {
  return LibraryBuffer<char>([release, location](char* data) {
    if (release) {
      release(data);
    } else {
      Log::Error("Tally.Dll has no entry 5: a read buffer is not released", location);
    }
  });
}

// The library's message, never read past its buffer.
std::string ErrorText(const char* error) { return std::string(error, strnlen(error, TFinance::kErrorSize)); }

using EntryBinder::ByName;
using EntryBinder::ByOrdinal;
using EntryBinder::kOptional;

constexpr EntryBinder::Row<TFinance> kFinanceEntries[] = {
    ByOrdinal<&TFinance::pInit>(1),
    ByOrdinal<&TFinance::pEntry4>(4),
    ByOrdinal<&TFinance::pFreeBuffer>(5, kOptional),
    ByOrdinal<&TFinance::pEntry3>(3),
    ByOrdinal<&TFinance::pEntry2>(2),
    ByOrdinal<&TFinance::pReadFile>(6),
    ByOrdinal<&TFinance::pReadBefFile>(7),
    ByOrdinal<&TFinance::pSaveFile>(8),
    ByOrdinal<&TFinance::pGetKeyData>(12),
    ByOrdinal<&TFinance::pEntry9>(9),
    ByOrdinal<&TFinance::pGetHeadFld>(13),
    ByOrdinal<&TFinance::pEntry14>(14),
};

constexpr EntryBinder::Row<TFinance> kSpreadsheetEntries[] = {
    ByName<&TFinance::pExcelSave>("Save"),
    ByName<&TFinance::pExcelLoad>("Load", kOptional),
    ByName<&TFinance::pSaveExcelFile>("SaveExcelFile"),
    ByName<&TFinance::pLoadExcelFile>("LoadExcelFile", kOptional),
    ByName<&TFinance::pExcelInitDll>("InitDll"),
};

// "FinVersion" times ten; a huge setting saturates instead of overflowing.
int VersionTimesTen(const std::string& text) {
  std::int64_t v = static_cast<std::int64_t>(StringUtil::StrToInt(text)) * 10;
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TFinance::TFinance(HMODULE financeHandle, HMODULE excelHandle, const std::string& appName) {
  Property settings;
  if (!Utility::ReadRegistryValues(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZRK\\" + appName + "\\Business", settings))
    throw TException("QVMF108");
  const std::string version = RecordText::GetMapValue(settings, "FinVersion");
  if (!version.empty()) readVersion = writeVersion = VersionTimesTen(version);

  if (EntryBinder::Bind(financeHandle, *this, kFinanceEntries)) throw TException("QVMF116");
  if (excelHandle && EntryBinder::Bind(excelHandle, *this, kSpreadsheetEntries)) throw TException("QVMF117");

  pInit();
}

bool TFinance::LoadFromFile(const QVString& path, QVPropertyVector& rows, bool showErrors, const QVString& key,
                            QVProperty& header) {
  rows.clear();
  header.clear();
  bool result = true;
  bool noKey = false;
  QVString error;
  SecretText fileKey(key);

  const std::string ext = QVUtil::GetFileExt(path);
  if (!ext.empty() && ext[0] == 'E' && fileKey.Empty()) {
    fileKey = GetKey(path, TUserInfo().GetIcNo());
    if (fileKey.Empty()) fileKey = Common::InputPassword(false, "");
    if (fileKey.Empty()) {
      result = false;
      noKey = true;
    }
  }
  if (result) result = ReadFileData(path, fileKey.Text(), rows, error, header);
  if (!result) {
    Log::Error(error, "TFinance::LoadFromFile(" + path + ")");
    // Leaving the password prompt empty is the user's choice, not a fault.
    if (showErrors && !noKey) Common::ShowErrorBox(error, "");
  }
  return result;
}

bool TFinance::ReadFileData(const QVString& path, const QVString& key, QVPropertyVector& rows, QVString& error,
                            QVProperty& header) {
  error.clear();
  const std::string ext = QVUtil::GetFileExt(path);
  std::string content;
  if (ext == "XLS") {
    const char* text = nullptr;
    if (pExcelLoad) {
      const std::string dataDir = TLocalFile().GetDataDir();
      text = pExcelLoad("SALY", path.c_str(), dataDir.c_str());
    }
    if (!text) {
      error = Common::GetMessageText("QVFR010", false);
      return false;
    }
    content = text;  // the library keeps its text; a copy is all we hold
  } else if (!ReadFileText(path, key, content, error)) {
    if (ext != "BEF") return false;
    LibraryBuffer<char> buffer = FinanceBuffer(pFreeBuffer, "TFinance::ReadFileData(" + path + ")");
    if (!pReadBefFile(path.c_str(), buffer.Out())) return false;
    error.clear();
    content = buffer.Text();
  }

  RecordText::ParseHeaderAndRows(content, rows, header, " ;", "\r\n");
  if (rows.size() > static_cast<size_t>(kMaxRows)) {
    error = Common::GetMessageText("QVFR011 " + std::to_string(kMaxRows), false);
    return false;
  }
  return true;
}

bool TFinance::ReadFileText(const QVString& path, const QVString& key, std::string& content, QVString& error) {
  LibraryBuffer<char> buffer = FinanceBuffer(pFreeBuffer, "TFinance::ReadFileText(" + path + ")");
  char err[kErrorSize] = {};
  if (!pReadFile(path.c_str(), buffer.Out(), key.c_str(), err, "000", "", readVersion)) {
    error = ErrorText(err);
    return false;
  }
  content = buffer.Text();
  return true;
}

QVString TFinance::GetKey(const QVString& path, const QVString& owner) {
  const std::string location = "TFinance::GetKey(" + path + ")";
  const std::string ownerNo = owner.empty() ? TUserInfo().GetIcNo() : std::string(owner);

  struct KeyBuffer {
    char bytes[kKeySize] = {};
    ~KeyBuffer() { Wipe(bytes, sizeof bytes); }
  } material;
  int length = 0;
  char err[kErrorSize] = {};
  if (!pGetKeyData(path.c_str(), ownerNo.c_str(), material.bytes, &length, err)) {
    Log::Error(ErrorText(err), location);
    return "";
  }
  // The library reports the material's full length: more than the buffer
  // holds means the key is cut, and a cut key is no key.
  if (length < 0 || length > kKeySize) {
    Log::Error("pGetKeyData returned a key length of " + std::to_string(length) + ", outside its buffer", location);
    return "";
  }

  char value[kHeadValueSize] = {};
  const int valueLength = pGetHeadFld(path.c_str(), "#VER", value);
  if (valueLength <= 0) {
    Log::Error("pGetHeadFld failed", location);
    return "";
  }
  if (valueLength > kHeadValueSize) {
    Log::Error("pGetHeadFld returned a value length of " + std::to_string(valueLength) + ", outside its buffer",
               location);
    return "";
  }
  const std::string version(value, valueLength);
  Log::Info("pGetHeadFld returned file version:" + version, location);

  QVString key;
  if (version >= "021") {
    key.assign(material.bytes, length);
    return key;
  }

  // Older files hold the key enciphered for the user's private key. A key
  // came back exactly when the library set the out pointer: its answer does
  // not decide (a library may hand out the key and still answer 0).
  LibraryBuffer<std::uint8_t> out(g_VUDivod ? g_VUDivod->pFreeBuffer : nullptr);
  std::int32_t outLength = 0;
  try {
    if (g_VUDivod && g_VUDivod->pPrivateKeyDecrypt)
      g_VUDivod->pPrivateKeyDecrypt(reinterpret_cast<const std::uint8_t*>(material.bytes), length, out.Out(),
                                    &outLength);
  } catch (const TException& e) {
    Log::Error(e.Message, location);
  }
  if (!out) {
    Log::Error("g_VUDivod->pPrivateKeyDecrypt failed", location);
    return key;
  }
  key = out.Copy(outLength);
  return key;
}
