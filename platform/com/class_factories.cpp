/*
 * Keeps the class table in two vectors: Installed holds classes registered for good, and Table is
 * the working copy that starts as a copy of Installed and is rebuilt from it by the reset.
 * CoCreateInstance checks the out pointer, the thread's init count, aggregation, the table row and
 * any injected failure, in that order, before calling the factory. init_count is thread-local, so
 * initialisation is counted per thread, while the table, the live-object count and the
 * OleInitialize failure are shared by the process.
 */
#include "platform/com/class_factories.h"

#include <vector>

#include "platform/com/dispatch.h"
#include "platform/process_state.h"
#include "platform/text/ascii_case.h"

namespace {

struct Row {
  CLSID clsid;
  kst::com::ClassFactory factory;
  HRESULT failure;  // S_OK: creation allowed
  std::u16string prog_id;
};

// The platform's own classes, as each installed itself.
std::vector<Row>& Installed() {
  static std::vector<Row> installed;
  return installed;
}

std::vector<Row>& Table() {
  // Made on its first call as a copy of Installed, so every class installed before then is already
  // present.
  static std::vector<Row> table = Installed();
  return table;
}

Row* Find(const CLSID& clsid) {
  for (Row& row : Table())
    if (row.clsid == clsid) return &row;
  return nullptr;
}

thread_local int init_count = 0;
int live_objects = 0;
HRESULT ole_failure = S_OK;

// Runs at static initialisation; the reset clears init_count only for the thread that runs it and
// leaves live_objects as it is.
const bool registered = kst::RegisterReset("com", [] {
  Table() = Installed();
  init_count = 0;
  ole_failure = S_OK;
});

}  // namespace

HRESULT OleInitialize(LPVOID reserved) {
  if (FAILED(ole_failure)) return ole_failure;
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void OleUninitialize() { CoUninitialize(); }

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// Only the count matters: the first call on a thread answers S_OK and later ones S_FALSE, and each
// raises the count, so CoInitialize then CoInitializeEx leaves 2.
HRESULT CoInitializeEx(LPVOID, DWORD) { return init_count++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // Calls past zero are ignored, so the count never goes negative.
  if (init_count > 0) --init_count;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, LPVOID* object) {
  // Cleared before any check, so every failing return leaves the out pointer null.
  if (!object) return E_POINTER;
  *object = nullptr;
  if (init_count == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  const Row* row = Find(clsid);
  if (!row) return REGDB_E_CLASSNOTREG;
  if (FAILED(row->failure)) return row->failure;
  const HRESULT hr = row->factory(iid, object);
  // Nulls the result even when a failing factory wrote something into it.
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid) {
  if (!prog_id || !clsid) return E_INVALIDARG;
  const std::u16string name(prog_id);
  for (const Row& row : Table())
    if (!row.prog_id.empty() && kst::text::SameAsciiText(row.prog_id, name)) {
      *clsid = row.clsid;
      return S_OK;
    }
  return CO_E_CLASSSTRING;
}

namespace kst::com {

namespace {

// An existing row gets the new factory and name but keeps its injected failure; a new row starts
// with S_OK.
void Put(std::vector<Row>& table, const CLSID& clsid, ClassFactory factory, std::u16string prog_id) {
  for (Row& row : table)
    if (row.clsid == clsid) {
      row.factory = factory;
      row.prog_id = std::move(prog_id);
      return;
    }
  table.push_back({clsid, factory, S_OK, std::move(prog_id)});
}

}  // namespace

bool InstallClass(const CLSID& clsid, ClassFactory factory, std::u16string prog_id) {
  Table();  // made from what was installed before
  Put(Installed(), clsid, factory, prog_id);
  Put(Table(), clsid, factory, std::move(prog_id));
  return true;
}

void RegisterClass(const CLSID& clsid, ClassFactory factory, std::u16string prog_id) {
  Put(Table(), clsid, factory, std::move(prog_id));
}

void UnregisterClass(const CLSID& clsid) {
  auto& table = Table();
  // Removes the class only from the working table, so the reset brings an installed class back.
  std::erase_if(table, [&](const Row& row) { return row.clsid == clsid; });
}

void FailCreation(const CLSID& clsid, HRESULT result) {
  // A success code handed in becomes E_FAIL so the row still fails; a class not in the table is
  // ignored.
  if (Row* row = Find(clsid)) row->failure = FAILED(result) ? result : E_FAIL;
}

bool IsInitialized() { return init_count > 0; }
int InitCount() { return init_count; }
void FailOleInitialize(HRESULT result) { ole_failure = FAILED(result) ? result : E_FAIL; }

int LiveObjects() { return live_objects; }
void ObjectCreated() { ++live_objects; }
void ObjectDestroyed() { --live_objects; }

}  // namespace kst::com
