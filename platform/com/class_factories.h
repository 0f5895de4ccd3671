// Stand-in for ole32's object creation: CoInitialize / CoInitializeEx /
// CoUninitialize and CoCreateInstance through a table of class factories.
//
// As on the home platform, a thread must initialise COM before it creates
// an object: CoCreateInstance on a thread that has not (or has uninitialised
// as often as it initialised) fails with CO_E_NOTINITIALIZED. The first
// CoInitialize of a thread answers S_OK, every further one S_FALSE; each
// success must be matched by one CoUninitialize.
//
// CoCreateInstance looks the class up in the table: an unknown class gives
// REGDB_E_CLASSNOTREG, an outer object CLASS_E_NOAGGREGATION. A factory
// makes a new object, answers the asked interface with one reference that the
// caller releases, or fails; *object is null on every failure. The platform's
// own classes (the SAX reader, the spreadsheet program "Excel.Application")
// install themselves when the platform is loaded (InstallClass) and are in
// the table from the start; UnregisterClass stands for a program that is not
// installed.
//
// For tests: FailCreation makes every creation of a class fail with a given
// result until the reset; LiveObjects counts the platform's COM objects that
// are created and not yet destroyed (each object counts itself through
// ObjectCreated / ObjectDestroyed). The reset restores the table, forgets
// failures and uninitialises the calling thread.
#pragma once

#include <string>

#include "platform/com/unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_ALL = 23;

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// OleInitialize initialises COM on the thread as CoInitialize does (S_OK the
// first time, S_FALSE nested) and must be balanced by OleUninitialize; a
// failure injected for tests answers that code and initialises nothing.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

namespace kst::com {

// Makes a new object of the class and answers `iid` on it (one reference).
using ClassFactory = HRESULT (*)(REFIID iid, void** object);

// Registers (or replaces) the factory of a class, with the class name that
// CLSIDFromProgID (dispatch.h) answers it for ("" for none), until the reset.
// InstallClass does the same for good: the reset puts the class back. It
// answers true, so that a static initialiser can call it.
bool InstallClass(const CLSID& clsid, ClassFactory factory, std::u16string prog_id);
void RegisterClass(const CLSID& clsid, ClassFactory factory, std::u16string prog_id = u"");
void UnregisterClass(const CLSID& clsid);

// Every creation of the class fails with `result` (a failure code).
void FailCreation(const CLSID& clsid, HRESULT result);

// True when the calling thread has COM initialised.
bool IsInitialized();
// How many initialisations of the calling thread are not yet balanced.
int InitCount();
// Every OleInitialize fails with `result` until the reset.
void FailOleInitialize(HRESULT result);

// Objects of the platform's COM classes alive now.
int LiveObjects();
void ObjectCreated();
void ObjectDestroyed();

}  // namespace kst::com
