// Stand-in for kernel32's code-page conversions: MultiByteToWideChar,
// WideCharToMultiByte and LCMapStringA (simplified <-> traditional Chinese).
//
// Code pages 936 (GBK) and 950 (Big5) convert with ICU's "windows-936-2000"
// and "windows-950-2000" tables, which are the home platform's own (ICU's
// "cp950" is a different table). 437 keeps ASCII as it is and takes its upper
// half from ICU's IBM table; 65001 is UTF-8. CP_ACP means GetACP().
//
// The calls keep the home platform's contract:
// - a source length of -1 means "up to and including the terminating NUL";
//   0 or below -1 fails with ERROR_INVALID_PARAMETER;
// - a target size of 0 asks for the size needed and writes nothing; a target
//   too small fails with ERROR_INSUFFICIENT_BUFFER;
// - the result is the number of units written (or needed), 0 on failure,
//   with the reason in GetLastError().
// Bytes that form no character of the code page become U+003F ('?'), one per
// invalid unit (MB_ERR_INVALID_CHARS makes them fail instead). A character
// without a form in the code page becomes the default character: the code
// page's '?' or the first character of `default_char` (which may be the NUL
// byte), and *used_default is set. As on the home platform, characters that
// have a best-fit form (e.g. U+00C0 -> GBK "a grave") take it unless
// WC_NO_BEST_FIT_CHARS is given; a best fit does not count as a default.
//
// LCMapStringA with LCMAP_SIMPLIFIED_CHINESE or LCMAP_TRADITIONAL_CHINESE maps
// each character of the locale's code page (2052 and 4100: 936; 1028, 3076,
// 5124: 950) to its usual other form in OpenCC's character tables, one
// character at a time. A character both scripts write alike (one the table
// does not list, and 栗 and 托, which it lists after another form) is kept, and so is one whose other form has no code of the
// same byte length in that code page: the output always has the input's
// length. The last error is left as it was, unless the call fails (without
// OpenCC's tables it fails with ERROR_FILE_NOT_FOUND).
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/win_types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

inline constexpr DWORD LCMAP_SIMPLIFIED_CHINESE = 0x02000000;
inline constexpr DWORD LCMAP_TRADITIONAL_CHINESE = 0x04000000;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int text_bytes, LPWSTR wide, int wide_chars);

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_chars, LPSTR text, int text_bytes,
                        LPCSTR default_char, LPBOOL used_default);

int LCMapStringA(LCID locale, DWORD map_flags, LPCSTR source, int source_bytes, LPSTR target, int target_bytes);

// user32's CharLowerBuffA: lower-cases `length` bytes in place, character by
// character of the system's ANSI code page (a double-byte character keeps its
// bytes unless its lower-case form has the same length); returns `length`.
DWORD CharLowerBuffA(LPSTR text, DWORD length);

namespace kst::win32 {

// A whole text through MultiByteToWideChar / WideCharToMultiByte in the code
// page (CP_ACP, CP_UTF8, 936 ...), by their rules: a byte that forms no
// character becomes U+003F, a character without a form the code page's
// default. An empty text, or one longer than the calls take, gives "".
std::u16string ToWide(UINT code_page, std::string_view text);
std::string FromWide(UINT code_page, std::u16string_view text);
// The same into a string the caller keeps: ToWide replaces what `out`
// held, AppendFromWide appends to it. A reader that converts every name
// and piece of a document makes no string for each.
void ToWide(UINT code_page, std::string_view text, std::u16string& out);
void AppendFromWide(UINT code_page, std::u16string_view text, std::string& out);

// 栗 and 托: characters both scripts write alike although OpenCC's tables
// list them after another form. Every simplified <-> traditional
// conversion keeps them as they are.
bool IsWrittenAlike(char32_t code_point);

}  // namespace kst::win32
