// Stand-in for oleaut32's COM strings (BSTR): a UTF-16 array with its length
// stored in front and a NUL after it, so it may also hold NULs.
//
// SysAllocStringLen copies `length` characters (or zero-fills when the
// source is null) and returns a new string the caller owns and releases with
// SysFreeString, once; null on a negative length or exhausted memory.
// SysStringLen of null is 0; SysFreeString of null does nothing.
#pragma once

#include "platform/win32/win_types.h"

using OLECHAR = WCHAR;
using BSTR = OLECHAR*;

BSTR SysAllocStringLen(const OLECHAR* source, UINT length);
BSTR SysAllocString(const OLECHAR* source);
UINT SysStringLen(BSTR text);
void SysFreeString(BSTR text);

namespace kst::com {

// Strings allocated and not yet freed (tests check that an owner frees
// what it was handed). Live strings belong to their owners, so there is no
// reset: tests compare the count before and after.
int LiveBstrCount();

}  // namespace kst::com
