// Stand-in for shell32's ShellExecuteA: hands a file or address to the
// screen (screen.h), the headless desktop, which records the call (owner, verb, file, parameters, folder,
// show command; a null text stays absent) and opens nothing.
//
// Result as on the home platform: a value above 32 means success (the
// stand-in answers 42); a null or empty file fails with SE_ERR_FNF and is
// recorded all the same.
#pragma once

#include "platform/win32/win_types.h"

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;

inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_ACCESSDENIED = 5;

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);
