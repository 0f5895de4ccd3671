#include "host/kv.h"

#include "core/t_exception.h"
#include "host/entry_binder.h"
#include "platform/process_state.h"
#include "platform/win32/libraries.h"
#include "platform/win32/threads.h"

namespace {

KV*& Recorded() {
  static KV* instance = nullptr;
  return instance;
}

// The module never destroys the instance; only a test's process reset does.
const bool registered = kst::RegisterReset("kv", [] {
  delete Recorded();
  Recorded() = nullptr;
});

// It goes with the library's own statics: a host that unloads the module
// (after its unload hook has run) would otherwise lose it for good.
struct ReleaseWithLibrary {
  ~ReleaseWithLibrary() {
    delete Recorded();
    Recorded() = nullptr;
  }
} release_with_library;

constexpr std::pair<int, int> kBoundRanges[] = {{1, 7},     {110, 113}, {120, 123}, {130, 132}, {140, 143},
                                                {150, 153}, {160, 163}, {170, 173}, {200, 206}, {210, 216},
                                                {220, 228}, {230, 238}, {300, 312}, {350, 361}};

using EntryBinder::ByOrdinal;
using EntryBinder::kOptional;

// The entries the module calls, in typed slots; the ranges above say which
// ordinals must be there at all.
constexpr EntryBinder::Row<KV> kCalledEntries[] = {
    ByOrdinal<&KV::pRelease>(3),
    ByOrdinal<&KV::pCallModule>(5, kOptional),
    ByOrdinal<&KV::pFreeReply>(6, kOptional),
    ByOrdinal<&KV::pGetBool>(110),
    ByOrdinal<&KV::pGetInt>(120),
    ByOrdinal<&KV::pSetInt>(121),
    ByOrdinal<&KV::pGetString>(160),
    ByOrdinal<&KV::pGetHandle>(170),
    ByOrdinal<&KV::pSetHandle>(171),
    ByOrdinal<&KV::pHasHandle>(172),
    ByOrdinal<&KV::pRemoveHandle>(173),
    ByOrdinal<&KV::pGetItemField>(204),
    ByOrdinal<&KV::pGetList>(210),
    ByOrdinal<&KV::pSetList>(211),
    ByOrdinal<&KV::pGetRecords>(220),
    ByOrdinal<&KV::pGetIni>(300),
    ByOrdinal<&KV::pSetIni>(301),
    ByOrdinal<&KV::pGetIniSection>(306),
    ByOrdinal<&KV::pGetIniValue>(308),
    ByOrdinal<&KV::pGetIniKey>(309),
    ByOrdinal<&KV::pGetChildren>(311),
    ByOrdinal<&KV::pGetText>(350),
    ByOrdinal<&KV::pSetText>(351),
    ByOrdinal<&KV::pGetIniPlusSection>(355),
    ByOrdinal<&KV::pSetIniPlusSection>(356),
};

}  // namespace

bool KV::IsBoundOrdinal(int ordinal) {
  for (auto [first, last] : kBoundRanges)
    if (ordinal >= first && ordinal <= last) return true;
  return false;
}

bool KV::IsOptionalOrdinal(int ordinal) { return ordinal == 5 || ordinal == 6 || ordinal == 361; }

KV* KV::Instance(HMODULE handle) {
  if (!Recorded()) Recorded() = new KV(handle);
  return Recorded();
}

KV* KV::Current() { return Recorded(); }

KV::KV(HMODULE handle) : m_Handle(handle) {
  bool complete = true;
  for (auto [first, last] : kBoundRanges)
    for (int ordinal = first; ordinal <= last; ++ordinal) {
      if (!GetProcAddress(handle, MAKEINTRESOURCEA(ordinal)) && !IsOptionalOrdinal(ordinal)) complete = false;
    }
  if (!complete) {
    if (m_OwnsLibrary) FreeLibrary(m_Handle);
    throw TException("QVFR039");
  }
  // Every required entry is there (the ranges were checked); 5 and 6 may be
  // absent, and their slots then stay null.
  EntryBinder::Bind(handle, *this, kCalledEntries);
  m_ThreadId = GetCurrentThreadId();
}

KV::~KV() {
  if (m_OwnsLibrary) FreeLibrary(m_Handle);
}
