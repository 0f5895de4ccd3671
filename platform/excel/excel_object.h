// Stand-in for the spreadsheet program: what its automation objects
// (excel_application.h) have in common. Each object is an ExcelObject with
// a table of members — a name, what a get (or a method call) does and what a
// put does; a member without a put refuses one with DISP_E_MEMBERNOTFOUND.
// Every call is journalled before it runs, a value the member marks secret
// (a password) as "***"; an object of a program that has quit answers
// RPC_E_DISCONNECTED. Helpers below answer calls and turn their arguments
// into the program's values.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/com/dispatch_object.h"
#include "platform/excel/excel_application.h"

namespace kst::excel {

using com::DispatchCall;
using com::DispatchError;

// The code the program reports its own failures with.
inline constexpr HRESULT kProgramError = static_cast<HRESULT>(0x800A03ECu);

// Which values of a call the journal does not write: the value of a put, a
// positional argument (from 0).
inline constexpr unsigned kSecretValue = 1u << 31;
constexpr unsigned SecretArgument(int index) { return 1u << index; }

class ExcelObject : public com::DispatchObject {
 public:
  // How the object names itself in the journal ("Workbook", "Range(R1C1)").
  virtual std::string Label() const = 0;

 protected:
  // Each member's name and secrets, in the order of their DISPIDs.
  ExcelObject(std::shared_ptr<ApplicationState> app, std::vector<std::u16string_view> members,
              std::vector<unsigned> secrets);

  void Call(const DispatchCall& call, VARIANT& result) final;
  virtual void Handle(const DispatchCall& call, VARIANT& result) = 0;

  std::shared_ptr<ApplicationState> app_;

 private:
  std::vector<std::u16string> names_;
  std::vector<unsigned> secrets_;
};

template <class Object>
struct Member {
  std::u16string_view name;
  void (Object::*get)(const DispatchCall& call, VARIANT& result);
  void (Object::*put)(const DispatchCall& call) = nullptr;
  unsigned secret = 0;
};

// An object whose members are the table Object::Members() answers; their
// DISPIDs follow the table's order.
template <class Object>
class TabledObject : public ExcelObject {
 protected:
  explicit TabledObject(std::shared_ptr<ApplicationState> app) : ExcelObject(std::move(app), Names(), Secrets()) {}

  void Handle(const DispatchCall& call, VARIANT& result) final {
    const Member<Object>& member = Object::Members()[static_cast<std::size_t>(call.member)];
    auto& self = static_cast<Object&>(*this);
    if (!call.IsPut()) return (self.*member.get)(call, result);
    if (!member.put) throw DispatchError{DISP_E_MEMBERNOTFOUND, u""};
    (self.*member.put)(call);
  }

 private:
  static std::vector<std::u16string_view> Names() {
    std::vector<std::u16string_view> names;
    for (const Member<Object>& member : Object::Members()) names.push_back(member.name);
    return names;
  }
  static std::vector<unsigned> Secrets() {
    std::vector<unsigned> secrets;
    for (const Member<Object>& member : Object::Members()) secrets.push_back(member.secret);
    return secrets;
  }
};

// The journal of every call since the reset.
std::vector<std::string>& Journal();

[[noreturn]] void Fail(const std::u16string& description);

// A workbook still open in its application, or RPC_E_DISCONNECTED.
Workbook& Open(const std::shared_ptr<Workbook>& book);

// Texts and the password reach the program as COM strings; it keeps them
// in the system's ANSI code page. A file name it keeps as the platform's
// file calls take it (kst::files::PathOfWide), and hands it out whole
// (kst::files::WidePath).
std::string Ansi(const std::u16string& text);
std::u16string WideAnsi(const std::string& text);
std::string FileName(const VARIANT& value);

// A password handed over by a call, in the ANSI code page. Its copies are
// wiped when it goes, and it is converted without the code pages' memory of
// the last conversion.
class CallPassword {
 public:
  explicit CallPassword(const VARIANT& value);
  ~CallPassword();
  CallPassword(const CallPassword&) = delete;
  CallPassword& operator=(const CallPassword&) = delete;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
std::u16string Wide(const std::string& ascii);

void SetBool(VARIANT& result, bool value);
void SetInt(VARIANT& result, long value);
void SetDouble(VARIANT& result, double value);
void SetText(VARIANT& result, const std::u16string& text);
// Hands the new object (its one reference) to the caller.
void SetObject(VARIANT& result, IDispatch* object);

}  // namespace kst::excel
