/*
 * Journals and dispatches every automation call of the spreadsheet objects, and supplies the
 * helpers their members use. ExcelObject::Call writes one journal line per call from the member's
 * name and secret mask. It then refuses the call with RPC_E_DISCONNECTED once the application has
 * quit, and only otherwise hands it to Handle. The remaining functions turn call arguments into
 * the program's values and fill result VARIANTs.
 */
#include "platform/excel/excel_object.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>

#include "platform/com/safe_array.h"
#include "platform/process_state.h"
#include "platform/win32/code_pages.h"
#include "platform/win32/files.h"

namespace kst::excel {
namespace {

// Registered during static initialisation; the flag exists only so that the registration runs.
const bool registered = RegisterReset("spreadsheet journal", [] { Journal().clear(); });

// Gives the journal a short text for a value: numbers, booleans and strings as their value, a
// spreadsheet object by its Label, any other object as "object", an array by its size, and other
// types as "?".
std::string Describe(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_I4: return std::to_string(v.lVal);
    case VT_R8: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%g", v.dblVal);
      return buffer;
    }
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_BSTR: return ToUtf8(std::u16string(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)));
    case VT_DISPATCH:
      if (auto* object = dynamic_cast<ExcelObject*>(v.pdispVal)) return object->Label();
      return "object";
    case VT_ARRAY | VT_VARIANT: {
      // Bounds start at 0 and -1, so an unanswered query counts 0. A one-dimensional array counts
      // 1 in the second dimension, so bounds 1 to 3 give "[3x1]", while a 2-D array of 1..2 by
      // 1..4 gives "[2x4]".
      LONG l1 = 0, u1 = -1, l2 = 0, u2 = -1;
      SafeArrayGetLBound(v.parray, 1, &l1);
      SafeArrayGetUBound(v.parray, 1, &u1);
      if (SafeArrayGetDim(v.parray) > 1) {
        SafeArrayGetLBound(v.parray, 2, &l2);
        SafeArrayGetUBound(v.parray, 2, &u2);
      } else {
        u2 = l2;
      }
      std::string size = "[";
      size += std::to_string(u1 - l1 + 1) + "x" + std::to_string(u2 - l2 + 1) + "]";
      return size;
    }
  }
  return "?";
}

std::string Journalled(const std::string& label, const std::u16string& name, unsigned secret,
                       const DispatchCall& call) {
  // A put is named "put" whatever other flags are set; otherwise the method flag makes it a
  // "call".
  const char* kind = call.IsPut() ? " put" : (call.kind & DISPATCH_METHOD) ? " call" : " get";
  std::string line = label + "." + ToUtf8(name) + kind;
  std::string args;
  auto add = [&](const VARIANT& value, bool hidden) {
    args += (args.empty() ? "" : ", ") + (hidden ? "***" : Describe(value));
  };
  // Bit 31 of the mask belongs to the put value, so only arguments 0 to 30 can be hidden, and the
  // check also keeps the shift below 32.
  for (std::size_t i = 0; i < call.Count(); ++i)
    add(call.Arg(i), i < 31 && (secret & SecretArgument(static_cast<int>(i))));
  if (call.IsPut()) add(call.Value(), secret & kSecretValue);
  return args.empty() ? line : line + " " + args;
}

}  // namespace

ExcelObject::ExcelObject(std::shared_ptr<ApplicationState> app, std::vector<std::u16string_view> members,
                         std::vector<unsigned> secrets)
    : DispatchObject(u"Microsoft Excel", members),
      app_(std::move(app)),
      names_(members.begin(), members.end()),
      secrets_(std::move(secrets)) {}

void ExcelObject::Call(const DispatchCall& call, VARIANT& result) {
  const auto member = static_cast<std::size_t>(call.member);
  // Journalled before the quit check, so refused calls still appear in the journal.
  Journal().push_back(Journalled(Label(), names_[member], secrets_[member], call));
  if (app_->quit) throw DispatchError{RPC_E_DISCONNECTED, u""};
  Handle(call, result);
}

std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

[[noreturn]] void Fail(const std::u16string& description) { throw DispatchError{kProgramError, description}; }

Workbook& Open(const std::shared_ptr<Workbook>& book) {
  if (book->closed) throw DispatchError{RPC_E_DISCONNECTED, u""};
  return *book;
}

std::string Ansi(const std::u16string& text) { return win32::FromWide(CP_ACP, text); }
std::u16string WideAnsi(const std::string& text) { return win32::ToWide(CP_ACP, text); }
std::string FileName(const VARIANT& value) { return files::PathOfWide(DispatchCall::ToText(value)); }
CallPassword::CallPassword(const VARIANT& value) {
  std::u16string wide = value.vt == VT_BSTR
                            ? std::u16string(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal))
                            : DispatchCall::ToText(value);
  if (!wide.empty()) {
    // One call into a buffer large enough: a size query first would leave a
    // copy of the text in the code pages' memory of the last conversion.
    text_.resize(wide.size() * 4);
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text_.data(),
                                      static_cast<int>(text_.size()), nullptr, nullptr);
    // n is the byte count written, or 0 on failure. The unused tail is wiped before the shrink, so
    // a failed conversion leaves the whole buffer wiped and the text empty.
    OPENSSL_cleanse(text_.data() + std::max(n, 0), text_.size() - static_cast<std::size_t>(std::max(n, 0)));
    text_.resize(static_cast<std::size_t>(std::max(n, 0)));
  }
  // The wide copy is wiped too.
  OPENSSL_cleanse(wide.data(), wide.size() * sizeof(char16_t));
}

CallPassword::~CallPassword() { OPENSSL_cleanse(text_.data(), text_.size()); }

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void SetBool(VARIANT& r, bool value) {
  r.vt = VT_BOOL;
  r.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetInt(VARIANT& r, long value) {
  r.vt = VT_I4;
  r.lVal = static_cast<LONG>(value);
}

void SetDouble(VARIANT& r, double value) {
  r.vt = VT_R8;
  r.dblVal = value;
}

// The type is set only after the allocation succeeds, so a failure never leaves the result
// claiming a string.
void SetText(VARIANT& r, const std::u16string& text) {
  r.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!r.bstrVal) throw DispatchError{E_OUTOFMEMORY, u""};
  r.vt = VT_BSTR;
}

void SetObject(VARIANT& r, IDispatch* object) {
  r.vt = VT_DISPATCH;
  r.pdispVal = object;
}

}  // namespace kst::excel
