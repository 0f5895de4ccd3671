#include "host/kv.h"

#include "core/t_exception.h"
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

template <class F>
void Bind(F& slot, const std::map<int, FARPROC>& slots, int ordinal) {
  slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(slots.at(ordinal)));
}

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
      FARPROC entry = GetProcAddress(handle, MAKEINTRESOURCEA(ordinal));
      m_Slots[ordinal] = entry;
      if (!entry && !IsOptionalOrdinal(ordinal)) complete = false;
    }
  if (!complete) {
    if (m_OwnsLibrary) FreeLibrary(m_Handle);
    throw TException("QVFR039");
  }
  Bind(pRelease, m_Slots, 3);
  Bind(pCallModule, m_Slots, 5);
  Bind(pFreeReply, m_Slots, 6);
  Bind(pGetBool, m_Slots, 110);
  Bind(pGetInt, m_Slots, 120);
  Bind(pSetInt, m_Slots, 121);
  Bind(pGetString, m_Slots, 160);
  Bind(pGetHandle, m_Slots, 170);
  Bind(pSetHandle, m_Slots, 171);
  Bind(pHasHandle, m_Slots, 172);
  Bind(pRemoveHandle, m_Slots, 173);
  Bind(pGetItemField, m_Slots, 204);
  Bind(pGetList, m_Slots, 210);
  Bind(pSetList, m_Slots, 211);
  Bind(pGetRecords, m_Slots, 220);
  Bind(pGetIni, m_Slots, 300);
  Bind(pSetIni, m_Slots, 301);
  Bind(pGetIniSection, m_Slots, 306);
  Bind(pGetIniValue, m_Slots, 308);
  Bind(pGetIniKey, m_Slots, 309);
  Bind(pGetChildren, m_Slots, 311);
  Bind(pGetText, m_Slots, 350);
  Bind(pSetText, m_Slots, 351);
  Bind(pGetIniPlusSection, m_Slots, 355);
  Bind(pSetIniPlusSection, m_Slots, 356);
  m_ThreadId = GetCurrentThreadId();
}

KV::~KV() {
  if (m_OwnsLibrary) FreeLibrary(m_Handle);
}

FARPROC KV::Entry(int ordinal) const {
  auto it = m_Slots.find(ordinal);
  return it == m_Slots.end() ? nullptr : it->second;
}
