// Stand-in for comdlg32's open and save dialogs (GetOpenFileNameA,
// GetSaveFileNameA, CommDlgExtendedError). The dialog goes to the screen
// (screen.h), the headless desktop, which records the request (record size, owner, filter list,
// filter index, proposed name, initial folder, default extension, flags) and
// answers it from its script; the default answer is Cancel.
//
// Contract as on the home platform: lStructSize must be 76 or 88 (the two
// sizes of the record there) or the call fails with CDERR_STRUCTSIZE. On a
// choice the call writes the answer into lpstrFile followed by two NULs,
// sets nFilterIndex to the chosen pair, nFileOffset to the first name's
// offset and nFileExtension to its extension's (0 when none), and returns
// TRUE. Cancel returns FALSE with CommDlgExtendedError() 0; an answer that
// does not fit nMaxFile returns FALSE with FNERR_BUFFERTOOSMALL and leaves
// the buffer as it was.
#pragma once

#include "platform/win32/win_types.h"

using LPOFNHOOKPROC = std::uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
DWORD CommDlgExtendedError();
