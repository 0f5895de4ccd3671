#include "platform/win32/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>

#include "platform/files/machine_folder.h"
#include "platform/files/bounded_lock.h"
#include "platform/files/native_path.h"
#include "platform/process_state.h"
#include "platform/text/ascii_case.h"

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

// The home platform's limits: a key lies at most 512 levels below its root,
// and a key's name has at most 255 characters.
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxKeyName = 255;

constexpr std::chrono::milliseconds kDefaultLockWait{5000};

// A change this process made and has not saved yet: a key created, or a
// value set in it.
struct Change {
  int root = 0;
  std::vector<std::string> pieces;
  std::optional<Value> value;
};

}  // namespace

// An open key: where it points and what it may do.
struct HKEY__ {
  Node* node = nullptr;
  std::string path;  // root name and lower-case pieces: the key of the failure tables
  REGSAM access = 0;
  int root = 0;
  std::vector<std::string> pieces;  // the key's path below its root
};

namespace {

struct State {
  Node roots[kRootCount];
  std::vector<std::unique_ptr<HKEY__>> handles;
  std::map<std::string, LONG> open_failures;
  std::map<std::string, LONG> write_failures;
  std::string file;
  std::vector<Change> unsaved;
  std::string file_error;
  std::chrono::milliseconds lock_wait = kDefaultLockWait;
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
  st.unsaved.clear();
  st.file_error.clear();
  st.lock_wait = kDefaultLockWait;
});

using kst::text::AsciiLowered;
using kst::text::SameAsciiText;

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
    root_slot.root = root;
    return &root_slot;
  }
  for (auto& h : Registry().handles)
    if (h.get() == key) return h.get();
  return nullptr;
}

Node* Child(Node* node, std::string_view name) {
  for (auto& child : node->children)
    if (SameAsciiText(child->name, name)) return child.get();
  return nullptr;
}

Node* ChildOrNew(Node* node, const std::string& name) {
  if (Node* child = Child(node, name)) return child;
  node->children.push_back(std::make_unique<Node>());
  node->children.back()->name = name;
  return node->children.back().get();
}

// Walks (and with `create`, builds) the pieces below `from`; null when missing.
Node* Walk(Node* from, const std::vector<std::string>& pieces, bool create) {
  Node* node = from;
  for (const std::string& piece : pieces) {
    node = create ? ChildOrNew(node, piece) : Child(node, piece);
    if (!node) return nullptr;
  }
  return node;
}

std::string JoinPath(std::string base, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    base += '\\';
    base += AsciiLowered(piece);
  }
  return base;
}

std::string FailureKey(HKEY root, std::string_view path) {
  int index = RootIndex(root);
  return JoinPath(index >= 0 ? kRootNames[index] : "?", Pieces(path));
}

Value* FindValue(Node* node, std::string_view name) {
  for (Value& v : node->values)
    if (SameAsciiText(v.name, name)) return &v;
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

// Whether a key path below its root keeps the home platform's limits.
bool WithinLimits(const std::vector<std::string>& pieces) {
  if (pieces.size() > kMaxDepth) return false;
  return std::all_of(pieces.begin(), pieces.end(), [](const std::string& p) { return p.size() <= kMaxKeyName; });
}

// Remembers a change for the next save, which merges it into the file.
void Record(int root, const std::vector<std::string>& pieces, std::optional<Value> value = std::nullopt) {
  Registry().unsaved.push_back(Change{root, pieces, std::move(value)});
}

// --- The file: one line per key and per value, fields escaped so that any
// byte survives ("%" and the hex code for blanks, control bytes, bytes of
// 0x7F and above and "%" itself, and in key names the "\" that separates
// them; a lone "%" is the empty text). A key is written once, with its whole
// path, when it holds values or has no subkeys; the keys above it are made
// by reading it.

std::string Escape(std::string_view text, bool key_name = false) {
  if (text.empty()) return "%";
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F || c == '%' || (key_name && c == '\\')) {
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

constexpr const char* kFileHeader = "KSTREG 1";

// Depth first, in the keys' order, without recursion: a tree of any shape
// costs no stack.
std::string Serialize(const Node (&roots)[kRootCount]) {
  std::string out = std::string(kFileHeader) + "\n";
  struct Pending {
    const Node* node;
    std::string path;
    bool root;
  };
  std::vector<Pending> stack;
  for (int i = kRootCount - 1; i >= 0; --i) stack.push_back({&roots[i], kRootNames[i], true});
  while (!stack.empty()) {
    Pending item = std::move(stack.back());
    stack.pop_back();
    const Node& node = *item.node;
    if (!item.root && (!node.values.empty() || node.children.empty())) {
      out += "key " + item.path + "\n";
      for (const Value& v : node.values)
        out += "value " + Escape(v.name) + " " + std::to_string(v.type) + " " + Escape(v.bytes) + "\n";
    }
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
      stack.push_back({child->get(), item.path + "\\" + Escape((*child)->name, true), false});
  }
  return out;
}

// Adds every key and value of `from` to `into`; a value in both takes the
// one of `from`.
void Merge(Node& into, const Node& from) {
  std::vector<std::pair<Node*, const Node*>> stack{{&into, &from}};
  while (!stack.empty()) {
    auto [to, source] = stack.back();
    stack.pop_back();
    for (const Value& v : source->values) Put(to, v.name, v.type, v.bytes);
    for (const auto& child : source->children) stack.emplace_back(ChildOrNew(to, child->name), child.get());
  }
}

void Apply(const Change& change, Node (&roots)[kRootCount]) {
  Node* node = Walk(&roots[change.root], change.pieces, true);
  if (change.value) Put(node, change.value->name, change.value->type, change.value->bytes);
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) fields.emplace_back(line.substr(start, i - start));
  }
  return fields;
}

// Reads the file's text into `roots`; on a fault, names the line and why.
bool Parse(std::string_view text, Node (&roots)[kRootCount], std::string* error) {
  Node* current = nullptr;
  size_t number = 0;
  auto refuse = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  // Every line a save writes ends with its line end: a last line without
  // one was cut (a copy cut short, a disk's fault, a hand's edit), and a
  // value read from it would be kept, and written back, cut.
  if (!text.empty() && text.back() != '\n') {
    number = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    return refuse("the last line needs its line end (it may have been cut off, or an editor left it out): check "
                  "that the line is whole and end it");
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (number == 1) {
      if (line != kFileHeader) return refuse(std::string("the file does not begin with \"") + kFileHeader + "\"");
      continue;
    }
    const std::vector<std::string> f = Fields(line);
    if (f.empty()) continue;
    if (f[0] == "key") {
      if (f.size() != 2) return refuse("a key line is \"key\" and the key's path");
      const std::vector<std::string> escaped = Pieces(f[1]);
      if (escaped.empty()) return refuse("a key line without a path");
      if (escaped.size() - 1 > kMaxDepth) return refuse("the key lies more than 512 levels below its root");
      std::vector<std::string> pieces;
      for (const std::string& e : escaped) {
        auto piece = Unescape(e);
        if (!piece) return refuse("a bad escape in the key's path");
        if (piece->empty()) return refuse("an empty key name");
        if (piece->size() > kMaxKeyName) return refuse("a key name longer than 255 characters");
        pieces.push_back(std::move(*piece));
      }
      auto root = std::find(std::begin(kRootNames), std::end(kRootNames), pieces[0]);
      if (root == std::end(kRootNames)) return refuse("the key's path does not begin with a root (" + pieces[0] + ")");
      if (pieces.size() < 2) return refuse("the line names only a root");
      pieces.erase(pieces.begin());
      current = Walk(&roots[root - std::begin(kRootNames)], pieces, true);
    } else if (f[0] == "value") {
      if (!current) return refuse("a value before the first key");
      if (f.size() != 4) return refuse("a value line is \"value\", a name, a type and the data");
      auto name = Unescape(f[1]);
      auto bytes = Unescape(f[3]);
      if (!name || !bytes) return refuse("a bad escape in the value");
      if (f[2].find_first_not_of("0123456789") != std::string::npos || f[2].size() > 9)
        return refuse("the value's type is not a number");
      Put(current, *name, static_cast<DWORD>(std::stoul(f[2])), *bytes);
    } else {
      return refuse("neither a key nor a value");
    }
  }
  if (number == 0) {
    number = 1;
    return refuse(std::string("the file does not begin with \"") + kFileHeader + "\"");
  }
  return true;
}

std::string Reason(int error) { return std::strerror(error); }

// The system's reason for a failure on the registry's file, and, where
// this user is denied it, whose the file (or its folder) is and what lets
// this user in: the file is read and written by every user of the folder.
std::string Reason(int error, const std::string& file) {
  const std::string denied = error == EACCES ? kst::WhyThisUserMayNot(file, R_OK | W_OK) : "";
  return Reason(error) + (denied.empty() ? "" : ": " + denied);
}

// Reads the file into `roots` (a missing file is an empty registry); a
// symbolic link is not followed.
bool ReadTree(const std::string& file, Node (&roots)[kRootCount], std::string* error) {
  // Nor is a named pipe or a device at its name opened as one, which would
  // hold every shell of the folder waiting.
  std::string why;
  const int fd = kst::OpenPlainFile(file, O_RDONLY | O_NOFOLLOW, 0, &why);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *error = errno == ELOOP && why.empty() ? "it is a symbolic link, which is not followed"
             : !why.empty()                ? why
                                           : Reason(errno, file);
    return false;
  }
  std::string text;
  if (!kst::ReadToEnd(fd, &text, kst::registry::kFileBound)) {
    *error = errno == EFBIG ? kst::TooLargeWords(file, kst::registry::kFileBound, "a registry") : Reason(errno);
    ::close(fd);
    return false;
  }
  ::close(fd);
  return Parse(text, roots, error);
}

// Under the lock: reads the file again, adds what this process changed since
// its last save, writes the result and takes into memory what other
// processes saved meanwhile. A failure writes nothing, keeps the changes for
// the next save and leaves the reason in file_error.
bool Save() {
  State& st = Registry();
  if (st.file.empty()) {
    st.unsaved.clear();
    return true;
  }
  std::string why;
  auto fail = [&](const std::string& reason) {
    st.file_error = "the registry file " + st.file + " was not written: " + reason;
    return false;
  };
  // A second shell on the same machine folder waits for the lock beside
  // the file.
  const std::string lock_path = st.file + ".lock";
  const kst::BoundedLock lock(lock_path, st.lock_wait, "the registry's lock");
  if (lock.BoundPassed())
    return fail("another program holds the lock " + lock_path + " (waited " + std::to_string(st.lock_wait.count()) +
                " ms)");
  if (!lock.Held()) return fail("cannot open the lock file " + lock_path + ": " + Reason(lock.Error(), lock_path));
  Node merged[kRootCount];
  if (!ReadTree(st.file, merged, &why)) return fail("it cannot be read (" + why + ")");
  for (const Change& change : st.unsaved) Apply(change, merged);
  if (!kst::WriteFileAtomic(st.file, Serialize(merged), {.owner_only = true, .refuse_symlink = true}))
    return fail(errno == ELOOP ? "it is a symbolic link, which is not replaced" : Reason(errno, st.file));
  for (int i = 0; i < kRootCount; ++i) Merge(st.roots[i], merged[i]);
  st.unsaved.clear();
  st.file_error.clear();
  return true;
}

LONG Saved() { return Save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT; }

LONG OpenOrCreate(HKEY key, LPCSTR sub_key, bool create, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HKEY__ root_slot;
  HKEY__* base = Resolve(key, root_slot);
  if (!base) return ERROR_INVALID_HANDLE;
  const std::vector<std::string> pieces = Pieces(sub_key ? sub_key : "");
  std::vector<std::string> full = base->pieces;
  full.insert(full.end(), pieces.begin(), pieces.end());
  if (create && !WithinLimits(full)) return ERROR_INVALID_PARAMETER;
  const std::string path = JoinPath(base->path, pieces);
  State& st = Registry();
  if (auto f = st.open_failures.find(path); f != st.open_failures.end()) return f->second;
  bool existed = Walk(base->node, pieces, false) != nullptr;
  Node* node = Walk(base->node, pieces, create);
  if (!node) return ERROR_FILE_NOT_FOUND;
  if (!existed) {
    Record(base->root, full);
    if (!Save()) return ERROR_WRITE_FAULT;
  }
  auto handle = std::make_unique<HKEY__>();
  handle->node = node;
  handle->path = path;
  handle->access = access;
  handle->root = base->root;
  handle->pieces = std::move(full);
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
  const std::string_view bytes(reinterpret_cast<const char*>(data), data ? data_length : 0);
  Put(h->node, name ? name : "", type, bytes);
  Record(h->root, h->pieces, Value{name ? name : "", type, std::string(bytes)});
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

bool CreateKey(HKEY root, std::string_view path) {
  Node* r = RootNode(root);
  const std::vector<std::string> pieces = Pieces(path);
  if (!r || !WithinLimits(pieces)) return false;
  if (Walk(r, pieces, false)) return true;
  Walk(r, pieces, true);
  Record(RootIndex(root), pieces);
  return Save();
}

bool SetValue(HKEY root, std::string_view path, std::string_view name, DWORD type, std::string_view bytes) {
  Node* r = RootNode(root);
  const std::vector<std::string> pieces = Pieces(path);
  if (!r || !WithinLimits(pieces)) return false;
  Put(Walk(r, pieces, true), name, type, bytes);
  Record(RootIndex(root), pieces, Value{std::string(name), type, std::string(bytes)});
  return Save();
}

bool SetString(HKEY root, std::string_view path, std::string_view name, std::string_view text) {
  std::string bytes(text);
  bytes += '\0';
  return SetValue(root, path, name, REG_SZ, bytes);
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
  State& st = Registry();
  Node loaded[kRootCount];
  std::string why;
  if (!ReadTree(native, loaded, &why)) {
    st.file_error = "the registry file " + native + " cannot be read (" + why + "); it is left as it is";
    return false;
  }
  for (int i = 0; i < kRootCount; ++i) st.roots[i] = std::move(loaded[i]);
  // Handles into the old tree would dangle.
  st.handles.clear();
  st.unsaved.clear();
  st.file = native;
  st.file_error.clear();
  return true;
}

bool UseMachineFolder() { return UseFile(MachineFolder() + "/registry.txt"); }

std::string AttachedFile() { return Registry().file; }

const std::string& FileError() { return Registry().file_error; }

void SetLockWait(std::chrono::milliseconds wait) { Registry().lock_wait = wait; }

}  // namespace kst::registry
