/*
 * Checks the COM layer against the home platform's observable behaviour: text and integer
 * coercions by VariantChangeType, safe-array index order and ownership, ProgID lookup, the
 * running-object table, and how DispatchObject::Invoke turns C++ exceptions into HRESULTs. The
 * safe-array and running-object tests read live counters before and after. Any copy or reference
 * left unfreed therefore shows up as a count mismatch. Each test clears the strings its helpers
 * allocate.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "platform/com/class_factories.h"
#include "platform/com/dispatch.h"
#include "platform/com/dispatch_object.h"
#include "platform/com/safe_array.h"
#include "platform/excel/excel_application.h"

namespace {

// The returned BSTR belongs to the caller, who frees it with VariantClear.
VARIANT Text(const std::u16string& s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  return v;
}

// Only the field that matches type is set, so other types come back with just vt; VT_EMPTY gives
// an empty variant.
VARIANT Of(VARTYPE type, double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = type;
  if (type == VT_I4) v.lVal = static_cast<LONG>(value);
  if (type == VT_R8) v.dblVal = value;
  if (type == VT_BOOL) v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  if (type == VT_DATE) v.date = value;
  return v;
}

// v is taken by value and cleared here, so a caller can pass a freshly built variant without
// keeping it.
std::u16string AsText(VARIANT v, WORD flags = 0) {
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(VariantChangeType(&out, &v, flags, VT_BSTR), S_OK);
  std::u16string s(out.bstrVal, SysStringLen(out.bstrVal));
  VariantClear(&out);
  VariantClear(&v);
  return s;
}

TEST(VariantChangeType, ToTextAsTheAutomationLayerWritesIt) {
  EXPECT_EQ(AsText(Of(VT_EMPTY, 0)), u"");
  EXPECT_EQ(AsText(Of(VT_I4, -42)), u"-42");
  EXPECT_EQ(AsText(Of(VT_R8, 1234.5)), u"1234.5");
  // 0.1 + 0.2 is slightly above 0.3 in binary, but text conversion keeps 15 significant digits,
  // which rounds it to 0.3.
  EXPECT_EQ(AsText(Of(VT_R8, 0.1 + 0.2)), u"0.3") << "15 significant digits";
  // Without VARIANT_ALPHABOOL, a true boolean converts as its numeric value -1.
  EXPECT_EQ(AsText(Of(VT_BOOL, 1)), u"-1");
  EXPECT_EQ(AsText(Of(VT_BOOL, 1), VARIANT_ALPHABOOL), u"True");
  EXPECT_EQ(AsText(Text(u"\u4e2d")), u"\u4e2d");
  // Day 0 is the automation epoch itself, and a date with no fraction prints the day only.
  EXPECT_EQ(AsText(Of(VT_DATE, 0)), u"1899/12/30");
  // The fraction .5 is half a day, so the time reads 12:00:00.
  EXPECT_EQ(AsText(Of(VT_DATE, 45351.5)), u"2024/2/29 12:00:00");
  EXPECT_EQ(AsText(Of(VT_DATE, 2958465)), u"9999/12/31");
}

TEST(VariantChangeType, ToIntegerReadsWholeNumbersOnly) {
  // These run with flags 0. Blanks around the digits are accepted, but trailing letters or empty
  // text are a type mismatch. A value past LONG's range overflows, and 2.5 rounds to the even 2
  // rather than up.
  struct Case {
    const char* name;
    VARIANT source;
    HRESULT result;
    LONG value;
  } cases[] = {
      {"text with blanks", Text(u" 42 "), S_OK, 42},
      {"text with trailing letters", Text(u"4x"), DISP_E_TYPEMISMATCH, 0},
      {"empty text", Text(u""), DISP_E_TYPEMISMATCH, 0},
      {"too large", Text(u"1e10"), DISP_E_OVERFLOW, 0},
      {"half to even", Of(VT_R8, 2.5), S_OK, 2},
      {"boolean", Of(VT_BOOL, 1), S_OK, -1},
  };
  for (Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.source, 0, VT_I4), c.result) << c.name;
    // out is read only on success, since a failed conversion leaves no value to compare.
    if (c.result == S_OK) {
      EXPECT_EQ(out.lVal, c.value) << c.name;
    }
    VariantClear(&c.source);
  }
}

TEST(SafeArray, IndicesRightMostFirstAndDeepCopies) {
  const int arrays = kst::com::LiveSafeArrays();
  const int strings = kst::com::LiveBstrCount();
  // Each bound is {count, lower}: 2 rows from 3 and 2 columns from 1. So dimension 1 has lower
  // bound 3, and dimension 2 has upper bound 1 + 2 - 1 = 2.
  const SAFEARRAYBOUND bounds[2] = {{2, 3}, {2, 1}};  // rows 3..4, columns 1..2
  SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, bounds);
  ASSERT_NE(a, nullptr);
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &bound), S_OK);
  EXPECT_EQ(bound, 3);
  EXPECT_EQ(SafeArrayGetUBound(a, 2, &bound), S_OK);
  EXPECT_EQ(bound, 2);
  VARIANT v = Text(u"r4c1");
  // The index vector lists the right-most dimension first. Traced through Offset: row 4 - 3 = 1,
  // column 1 - 1 = 0, so the flat offset is 1 * 2 + 0 = 2.
  const LONG at[2] = {1, 4};  // column 1, row 4
  EXPECT_EQ(SafeArrayPutElement(a, at, &v), S_OK);
  // Put copied the string in, so the local variant is cleared at once and the array keeps its own
  // copy.
  VariantClear(&v);
  const LONG outside[2] = {1, 5};
  // Row 5 - 3 = 2 is not below the count 2, so the bounds check fails before the already-cleared v
  // would be copied.
  EXPECT_EQ(SafeArrayPutElement(a, outside, &v), DISP_E_BADINDEX);

  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_ARRAY | VT_VARIANT;
  holder.parray = a;
  VARIANT copy;
  VariantInit(&copy);
  // Copying an array variant copies the array deeply. Clearing holder then destroys the original,
  // and the copy must still read r4c1.
  ASSERT_EQ(VariantCopy(&copy, &holder), S_OK);
  VariantClear(&holder);
  VARIANT got;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, at, &got), S_OK);
  EXPECT_EQ(std::u16string(got.bstrVal, SysStringLen(got.bstrVal)), u"r4c1");
  VariantClear(&got);
  VariantClear(&copy);
  // The counts are back where they started, so the copied array and every BSTR, original and
  // copied, were freed.
  EXPECT_EQ(kst::com::LiveSafeArrays(), arrays);
  EXPECT_EQ(kst::com::LiveBstrCount(), strings);
}

// An element reached in place is the array's own: read without a copy,
// replaced by a value that then belongs to the array.
TEST(SafeArray, ElementsReachedInPlace) {
  const int strings = kst::com::LiveBstrCount();
  const SAFEARRAYBOUND bounds[2] = {{2, 1}, {2, 1}};
  SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, bounds);
  ASSERT_NE(a, nullptr);
  const LONG at[2] = {2, 1};  // column 2, row 1
  void* slot = nullptr;
  ASSERT_EQ(SafeArrayPtrOfIndex(a, at, &slot), S_OK);
  *static_cast<VARIANT*>(slot) = Text(u"moved in");
  VARIANT got;
  ASSERT_EQ(SafeArrayGetElement(a, at, &got), S_OK);
  EXPECT_EQ(std::u16string(got.bstrVal, SysStringLen(got.bstrVal)), u"moved in");
  VariantClear(&got);
  void* same = nullptr;
  ASSERT_EQ(SafeArrayPtrOfIndex(a, at, &same), S_OK);
  // The same index gives the same address, because elements stay in place across reads.
  EXPECT_EQ(same, slot);
  const LONG outside[2] = {3, 1};
  EXPECT_EQ(SafeArrayPtrOfIndex(a, outside, &slot), DISP_E_BADINDEX);
  // A null out pointer is refused rather than written through.
  EXPECT_EQ(SafeArrayPtrOfIndex(a, at, nullptr), E_INVALIDARG);
  SafeArrayDestroy(a);
  EXPECT_EQ(kst::com::LiveBstrCount(), strings) << "the string put in place is freed with the array";
}

TEST(ClassNames, FoundWithoutRegardToCase) {
  CLSID clsid{};
  // The lookup ignores case, so the lowercase name finds the registered class.
  EXPECT_EQ(CLSIDFromProgID(u"excel.application", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ExcelApplication);
  EXPECT_EQ(CLSIDFromProgID(u"Word.Application", &clsid), CO_E_CLASSSTRING);
  kst::com::UnregisterClass(CLSID_ExcelApplication);
  // Once its class is unregistered, even the exact name is no longer found.
  EXPECT_EQ(CLSIDFromProgID(u"Excel.Application", &clsid), CO_E_CLASSSTRING) << "not installed";
}

TEST(RunningObjects, FirstRegisteredIsFoundAndHeldUntilRevoked) {
  // This is preset to a non-null value to show that a failed lookup still writes null.
  IUnknown* none = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(GetActiveObject(CLSID_ExcelApplication, nullptr, &none), MK_E_UNAVAILABLE);
  EXPECT_EQ(none, nullptr);

  const auto first = kst::excel::StartByUser();
  // A second application is registered too, and GetActiveObject returns the first one registered.
  kst::excel::StartByUser();
  IUnknown* found = nullptr;
  ASSERT_EQ(GetActiveObject(CLSID_ExcelApplication, nullptr, &found), S_OK);
  IDispatch* app = nullptr;
  ASSERT_EQ(found->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
  found->Release();
  EXPECT_EQ(kst::com::LiveObjects(), 2);
  // Revoking drops the table's reference on the first object, but app still holds one.
  ASSERT_EQ(RevokeActiveObject(first->registration, nullptr), S_OK);
  EXPECT_EQ(kst::com::LiveObjects(), 2) << "the caller's reference keeps it";
  app->Release();
  EXPECT_EQ(kst::com::LiveObjects(), 1);
}

}  // namespace

namespace {

// Throws whatever its member is named after.
class Thrower : public kst::com::DispatchObject {
 public:
  // Member positions 0, 1 and 2 are DISPIDs 1, 2 and 3.
  Thrower() : DispatchObject(u"Thrower", {u"Memory", u"Other", u"Plain"}) {}

 protected:
  void Call(const kst::com::DispatchCall& call, VARIANT& result) override {
    // Invoke maps bad_alloc to E_OUTOFMEMORY, and any other exception that is not a DispatchError
    // to E_UNEXPECTED.
    if (call.member == 0) throw std::bad_alloc();
    if (call.member == 1) throw std::runtime_error("not a dispatch error");
    result.vt = VT_I4;
    result.lVal = 7;
  }
};

}  // namespace

TEST(DispatchObject, NoCppExceptionLeavesInvoke) {
  auto* object = new Thrower;
  struct Case {
    DISPID member;
    HRESULT code;
  } cases[] = {{1, E_OUTOFMEMORY}, {2, E_UNEXPECTED}, {3, S_OK}};
  for (const Case& c : cases) {
    DISPPARAMS none;
    VARIANT result;
    EXPECT_EQ(object->Invoke(c.member, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), c.code)
        << c.member;
    // Invoke initialises result before the call and fills it only on success, so failures leave
    // VT_EMPTY.
    EXPECT_EQ(result.vt, SUCCEEDED(c.code) ? VT_I4 : VT_EMPTY) << c.member;
  }
  // Releasing the creator's initial reference deletes the Thrower.
  object->Release();
}
