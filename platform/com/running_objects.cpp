#include <vector>

#include "platform/com/dispatch.h"
#include "platform/process_state.h"

namespace {

struct Entry {
  DWORD registration;
  CLSID clsid;
  IUnknown* object;
};

// The table is emptied first: an object released here may revoke itself.
void ReleaseAll(std::vector<Entry>& table) {
  std::vector<Entry> entries;
  entries.swap(table);
  for (Entry& e : entries) e.object->Release();
}

// What is still running when the process ends (a spreadsheet program that
// an export left open, as the real one stays) is released with the table,
// not leaked.
struct RunningTable {
  std::vector<Entry> entries;
  ~RunningTable() { ReleaseAll(entries); }
};

std::vector<Entry>& Table() {
  static RunningTable table;
  return table.entries;
}

DWORD next_registration = 1;

// What a finished test left running is released, not leaked.
const bool registered = kst::RegisterReset("running objects", [] {
  ReleaseAll(Table());
  next_registration = 1;
});

}  // namespace

HRESULT GetActiveObject(REFCLSID clsid, void*, IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (const Entry& e : Table())
    if (e.clsid == clsid) {
      e.object->AddRef();
      *object = e.object;
      return S_OK;
    }
  return MK_E_UNAVAILABLE;
}

HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD, DWORD* registration) {
  if (!object || !registration) return E_INVALIDARG;
  object->AddRef();
  *registration = next_registration++;
  Table().push_back({*registration, clsid, object});
  return S_OK;
}

HRESULT RevokeActiveObject(DWORD registration, void*) {
  auto& table = Table();
  for (auto it = table.begin(); it != table.end(); ++it)
    if (it->registration == registration) {
      IUnknown* object = it->object;
      table.erase(it);
      object->Release();
      return S_OK;
    }
  return E_INVALIDARG;
}
