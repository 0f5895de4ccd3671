#include "platform/win32/registry.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/files/machine_folder.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"

namespace {

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string bytes;
};

struct Node {
  std::string name;
  std::vector<std::unique_ptr<Node>> children;
  std::vector<Value> values;
};

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
constexpr int kRootCount = 4;

}  // namespace

// An open key: where it points and what it may do.
struct HKEY__ {
  Node* node = nullptr;
  std::string path;  // root name and lower-case pieces: the key of the failure tables
  REGSAM access = 0;
};

namespace {

struct State {
  Node roots[kRootCount];
  std::vector<std::unique_ptr<HKEY__>> handles;
  std::map<std::string, LONG> open_failures;
  std::map<std::string, LONG> write_failures;
  std::string file;
};

State& Registry() {
  static State state;
  return state;
}

const bool registered = kst::RegisterReset("registry", [] {
  State& st = Registry();
  for (Node& root : st.roots) root = Node{};
  st.handles.clear();
  st.open_failures.clear();
  st.write_failures.clear();
  st.file.clear();
});

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

std::vector<std::string> Pieces(std::string_view path) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) pieces.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

int RootIndex(HKEY key) {
  auto value = reinterpret_cast<std::uintptr_t>(key);
  if (value >= 0x80000000u && value < 0x80000000u + kRootCount) return static_cast<int>(value - 0x80000000u);
  return -1;
}

// A predefined root stands for itself; any other handle must be one we gave out.
HKEY__* Resolve(HKEY key, HKEY__& root_slot) {
  int root = RootIndex(key);
  if (root >= 0) {
    root_slot.node = &Registry().roots[root];
    root_slot.path = kRootNames[root];
    root_slot.access = KEY_ALL_ACCESS;
    return &root_slot;
  }
  for (auto& h : Registry().handles)
    if (h.get() == key) return h.get();
  return nullptr;
}

Node* Child(Node* node, std::string_view name) {
  for (auto& child : node->children)
    if (SameName(child->name, name)) return child.get();
  return nullptr;
}

// Walks (and with `create`, builds) the pieces below `from`; null when missing.
Node* Walk(Node* from, const std::vector<std::string>& pieces, bool create) {
  Node* node = from;
  for (const std::string& piece : pieces) {
    Node* next = Child(node, piece);
    if (!next) {
      if (!create) return nullptr;
      node->children.push_back(std::make_unique<Node>());
      node->children.back()->name = piece;
      next = node->children.back().get();
    }
    node = next;
  }
  return node;
}

std::string JoinPath(std::string base, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) base += "\\" + Lower(piece);
  return base;
}

std::string FailureKey(HKEY root, std::string_view path) {
  int index = RootIndex(root);
  return JoinPath(index >= 0 ? kRootNames[index] : "?", Pieces(path));
}

Value* FindValue(Node* node, std::string_view name) {
  for (Value& v : node->values)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

void Put(Node* node, std::string_view name, DWORD type, std::string_view bytes) {
  if (Value* v = FindValue(node, name)) {
    v->type = type;
    v->bytes = bytes;
    return;
  }
  node->values.push_back(Value{std::string(name), type, std::string(bytes)});
}

// --- The file: one line per key and per value, fields escaped so that any
// byte survives ("%" and the hex code for blanks, control bytes, bytes of
// 0x7F and above and "%" itself; a lone "%" is the empty text).

std::string Escape(std::string_view text) {
  if (text.empty()) return "%";
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view field) {
  if (field == "%") return std::string();
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return std::nullopt;
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int hi = digit(field[i + 1]), lo = digit(field[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

void WriteNode(const Node& node, const std::string& path, std::string& out) {
  for (const auto& child : node.children) {
    const std::string child_path = path + "\\" + Escape(child->name);
    out += "key " + child_path + "\n";
    for (const Value& v : child->values)
      out += "value " + Escape(v.name) + " " + std::to_string(v.type) + " " + Escape(v.bytes) + "\n";
    WriteNode(*child, child_path, out);
  }
}

constexpr const char* kFileHeader = "KSTREG 1";

bool Save() {
  State& st = Registry();
  if (st.file.empty()) return true;
  std::string out = std::string(kFileHeader) + "\n";
  for (int i = 0; i < kRootCount; ++i) WriteNode(st.roots[i], kRootNames[i], out);
  return kst::WriteFileAtomic(st.file, out);
}

LONG Saved() { return Save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT; }

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string f;
  while (in >> f) fields.push_back(f);
  return fields;
}

bool Parse(const std::string& text, Node (&roots)[kRootCount]) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kFileHeader) return false;
  Node* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> f = Fields(line);
    if (f.size() == 2 && f[0] == "key") {
      std::vector<std::string> pieces;
      for (const std::string& escaped : Pieces(f[1])) {
        auto piece = Unescape(escaped);
        if (!piece || piece->empty()) return false;
        pieces.push_back(*piece);
      }
      if (pieces.size() < 2) return false;
      auto root = std::find(std::begin(kRootNames), std::end(kRootNames), pieces[0]);
      if (root == std::end(kRootNames)) return false;
      pieces.erase(pieces.begin());
      current = Walk(&roots[root - std::begin(kRootNames)], pieces, true);
    } else if (f.size() == 4 && f[0] == "value" && current) {
      auto name = Unescape(f[1]);
      auto bytes = Unescape(f[3]);
      if (!name || !bytes || f[2].find_first_not_of("0123456789") != std::string::npos || f[2].size() > 9) return false;
      Put(current, *name, static_cast<DWORD>(std::stoul(f[2])), *bytes);
    } else {
      return false;
    }
  }
  return true;
}

LONG OpenOrCreate(HKEY key, LPCSTR sub_key, bool create, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY__ root_slot;
  HKEY__* base = Resolve(key, root_slot);
  if (!base) return ERROR_INVALID_HANDLE;
  const std::vector<std::string> pieces = Pieces(sub_key ? sub_key : "");
  const std::string path = JoinPath(base->path, pieces);
  State& st = Registry();
  if (auto f = st.open_failures.find(path); f != st.open_failures.end()) return f->second;
  bool existed = Walk(base->node, pieces, false) != nullptr;
  Node* node = Walk(base->node, pieces, create);
  if (!node) return ERROR_FILE_NOT_FOUND;
  if (!existed && !Save()) return ERROR_WRITE_FAULT;
  auto handle = std::make_unique<HKEY__>();
  handle->node = node;
  handle->path = path;
  handle->access = access;
  *result = handle.get();
  st.handles.push_back(std::move(handle));
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, HKEY* result) {
  return OpenOrCreate(key, sub_key, false, desired, result);
}

LONG RegCreateKeyA(HKEY key, LPCSTR sub_key, HKEY* result) {
  return OpenOrCreate(key, sub_key, true, KEY_ALL_ACCESS, result);
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_length, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD data_length) {
  HKEY__ root_slot;
  HKEY__* h = Resolve(key, root_slot);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (!name || !name_length || (data && !data_length)) return ERROR_INVALID_PARAMETER;
  if (index >= h->node->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = h->node->values[index];
  if (v.name.size() + 1 > *name_length) return ERROR_MORE_DATA;
  std::memcpy(name, v.name.data(), v.name.size());
  name[v.name.size()] = '\0';
  *name_length = static_cast<DWORD>(v.name.size());
  if (type) *type = v.type;
  if (data_length) {
    DWORD room = *data_length;
    *data_length = static_cast<DWORD>(v.bytes.size());
    if (data) {
      if (v.bytes.size() > room) return ERROR_MORE_DATA;
      std::memcpy(data, v.bytes.data(), v.bytes.size());
    }
  }
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_length) {
  HKEY__ root_slot;
  HKEY__* h = Resolve(key, root_slot);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !data_length) return ERROR_INVALID_PARAMETER;
  const Value* v = FindValue(h->node, name ? name : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  if (data_length) {
    DWORD room = *data_length;
    *data_length = static_cast<DWORD>(v->bytes.size());
    if (data) {
      if (v->bytes.size() > room) return ERROR_MORE_DATA;
      std::memcpy(data, v->bytes.data(), v->bytes.size());
    }
  }
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD data_length) {
  HKEY__ root_slot;
  HKEY__* h = Resolve(key, root_slot);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (!data && data_length > 0) return ERROR_INVALID_PARAMETER;
  State& st = Registry();
  if (auto f = st.write_failures.find(h->path); f != st.write_failures.end()) return f->second;
  Put(h->node, name ? name : "", type, std::string_view(reinterpret_cast<const char*>(data), data ? data_length : 0));
  return Saved();
}

LONG RegCloseKey(HKEY key) {
  if (RootIndex(key) >= 0) return ERROR_SUCCESS;
  auto& handles = Registry().handles;
  auto it = std::find_if(handles.begin(), handles.end(), [&](const auto& h) { return h.get() == key; });
  if (it == handles.end()) return ERROR_INVALID_HANDLE;
  handles.erase(it);
  return ERROR_SUCCESS;
}

namespace kst::registry {

namespace {
Node* RootNode(HKEY root) {
  int index = RootIndex(root);
  return index >= 0 ? &Registry().roots[index] : nullptr;
}
}  // namespace

void CreateKey(HKEY root, std::string_view path) {
  if (Node* r = RootNode(root)) {
    Walk(r, Pieces(path), true);
    Save();
  }
}

void SetValue(HKEY root, std::string_view path, std::string_view name, DWORD type, std::string_view bytes) {
  if (Node* r = RootNode(root)) {
    Put(Walk(r, Pieces(path), true), name, type, bytes);
    Save();
  }
}

void SetString(HKEY root, std::string_view path, std::string_view name, std::string_view text) {
  std::string bytes(text);
  bytes += '\0';
  SetValue(root, path, name, REG_SZ, bytes);
}

bool KeyExists(HKEY root, std::string_view path) {
  Node* r = RootNode(root);
  return r && Walk(r, Pieces(path), false);
}

std::optional<StoredValue> GetValue(HKEY root, std::string_view path, std::string_view name) {
  Node* r = RootNode(root);
  Node* node = r ? Walk(r, Pieces(path), false) : nullptr;
  const Value* v = node ? FindValue(node, name) : nullptr;
  if (!v) return std::nullopt;
  return StoredValue{v->type, v->bytes};
}

std::vector<std::string> ValueNames(HKEY root, std::string_view path) {
  std::vector<std::string> names;
  Node* r = RootNode(root);
  if (Node* node = r ? Walk(r, Pieces(path), false) : nullptr)
    for (const Value& v : node->values) names.push_back(v.name);
  return names;
}

void FailOpen(HKEY root, std::string_view path, LONG error) {
  Registry().open_failures[FailureKey(root, path)] = error;
}

void FailWrites(HKEY root, std::string_view path, LONG error) {
  Registry().write_failures[FailureKey(root, path)] = error;
}

int OpenHandleCount() { return static_cast<int>(Registry().handles.size()); }

bool UseFile(const std::string& file) {
  const std::string native = NativePath(file);
  Node loaded[kRootCount];
  std::error_code ec;
  if (std::filesystem::exists(native, ec) || ec) {
    std::ifstream in(native, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad() || !Parse(text.str(), loaded)) return false;
  }
  State& st = Registry();
  for (int i = 0; i < kRootCount; ++i) st.roots[i] = std::move(loaded[i]);
  // Handles into the old tree would dangle.
  st.handles.clear();
  st.file = native;
  return true;
}

bool UseMachineFolder() { return UseFile(MachineFolder() + "/registry.txt"); }

std::string AttachedFile() { return Registry().file; }

}  // namespace kst::registry
