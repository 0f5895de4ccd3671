/*
 * Keeps a per-thread last error code, maps a fixed set of codes to English texts ending in CR LF,
 * and tracks every LocalAlloc block in a set. LocalFree only releases blocks found in that set.
 * FormatMessageA looks its text up in SystemText and, in allocating mode, hands out a LocalAlloc
 * block. SystemWords combines both calls and trims the result for messages, and ErrorFromErrno
 * maps errno values to these codes. The reset frees any leftover blocks and clears the error of
 * the thread that runs it.
 */
#include "platform/win32/last_error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/process_state.h"

namespace {

// Each thread sees its own code, starting at ERROR_SUCCESS; the reset clears only the value of the
// thread running it.
thread_local DWORD last_error = ERROR_SUCCESS;

// Addresses handed out by LocalAlloc and not yet released; LiveLocalBlocks reports its size.
std::set<void*>& LiveBlocks() {
  static std::set<void*> blocks;
  return blocks;
}

// Only the codes our stand-ins set; the module shows these after a failed
// library load or file operation.
const char* SystemText(DWORD code) {
  // Any code not listed falls through to nullptr, which FormatMessageA turns into
  // ERROR_MR_MID_NOT_FOUND.
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.\r\n";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.\r\n";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.\r\n";
    case ERROR_ACCESS_DENIED: return "Access is denied.\r\n";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.\r\n";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough storage is available to process this command.\r\n";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process.\r\n";
    case ERROR_FILE_EXISTS: return "The file exists.\r\n";
    case ERROR_DISK_FULL: return "There is not enough space on the disk.\r\n";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.\r\n";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.\r\n";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.\r\n";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.\r\n";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.\r\n";
    case ERROR_STOPPED_ON_SYMLINK: return "The create operation stopped after reaching a symbolic link.\r\n";
    case ERROR_NO_UNICODE_TRANSLATION:
      return "No mapping for the Unicode character exists in the target multi-byte code page.\r\n";
    // COM and automation results, which the class library shows for a
    // failed automation call.
    case 0x80004001u: return "Not implemented\r\n";
    case 0x80004002u: return "No such interface supported\r\n";
    case 0x80004003u: return "Invalid pointer\r\n";
    case 0x80004005u: return "Unspecified error\r\n";
    case 0x8007000Eu: return "Not enough memory resources are available to complete this operation.\r\n";
    case 0x80070057u: return "The parameter is incorrect.\r\n";
    case 0x80010108u: return "The object invoked has disconnected from its clients.\r\n";
    case 0x80020003u: return "Member not found.\r\n";
    case 0x80020004u: return "Parameter not found.\r\n";
    case 0x80020005u: return "Type mismatch.\r\n";
    case 0x80020006u: return "Unknown name.\r\n";
    case 0x80020008u: return "Bad variable type.\r\n";
    case 0x80020009u: return "Exception occurred.\r\n";
    case 0x8002000Au: return "Out of present range.\r\n";
    case 0x8002000Bu: return "Invalid index.\r\n";
    case 0x8002000Eu: return "Invalid number of parameters.\r\n";
    case 0x80040154u: return "Class not registered\r\n";
    case 0x800401E3u: return "Operation unavailable\r\n";
    case 0x800401F0u: return "CoInitialize has not been called.\r\n";
    case 0x800401F3u: return "Invalid class string\r\n";
  }
  return nullptr;
}

// Blocks still alive at a reset belong to a finished test; forget them so
// the next test counts from zero (they are released, not leaked).
const bool registered = kst::RegisterReset("local heap", [] {
  // Each block is freed and then the set emptied, so a later LocalFree of such a pointer reports
  // ERROR_INVALID_HANDLE instead of freeing it twice.
  for (void* block : LiveBlocks()) std::free(block);
  LiveBlocks().clear();
  last_error = ERROR_SUCCESS;
});

}  // namespace

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD code) { last_error = code; }

// Only the system table is consulted: source, language_id and arguments are ignored. Returns the
// text length without its NUL, or 0 with the last error set.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer, DWORD size,
                     va_list* arguments) {
  // Fails before any lookup, so nothing is allocated.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = SystemText(message_id);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::size_t length = std::strlen(text);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // The larger of text plus NUL and size is allocated. Example: "The file exists.\r\n" is 18
    // bytes, so size 0 gives 19 bytes and size 64 gives 64 zeroed bytes.
    std::size_t bytes = length + 1 > size ? length + 1 : size;
    char* block = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, bytes));
    // LocalAlloc has already set ERROR_NOT_ENOUGH_MEMORY.
    if (!block) return 0;
    std::memcpy(block, text, length + 1);
    *reinterpret_cast<char**>(buffer) = block;
    return static_cast<DWORD>(length);
  }
  // The caller's buffer must hold the NUL too: an 18-byte text needs size 19 or more; size 18
  // fails and writes nothing.
  if (size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text, length + 1);
  return static_cast<DWORD>(length);
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
  // A zero-byte request still gets one byte, so each call yields a distinct non-null pointer that
  // the set can track.
  void* block = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LiveBlocks().insert(block);
  return block;
}

// A null block is a no-op that leaves the last error alone; an unknown pointer is handed back
// unfreed.
HLOCAL LocalFree(HLOCAL block) {
  if (!block) return nullptr;
  auto it = LiveBlocks().find(block);
  if (it == LiveBlocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  LiveBlocks().erase(it);
  std::free(block);
  return nullptr;
}

namespace kst::win32 {

int LiveLocalBlocks() { return static_cast<int>(LiveBlocks().size()); }

// Any errno not listed maps to ERROR_ACCESS_DENIED, the same code as the access cases.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    // A link the call would not follow (one another user may have planted).
    case ELOOP: return ERROR_STOPPED_ON_SYMLINK;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
  }
  return ERROR_ACCESS_DENIED;
}

std::string SystemWords(DWORD code) {
  char* text = nullptr;
  // In allocating mode the block address is written into text; on any failure text stays null.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  // Example: an unknown code 9999 gives "system error 9999".
  if (!text) return "system error " + std::to_string(code);
  // Copied before LocalFree releases the block. Example: code 80 gives "The file exists.\r\n",
  // which the trim below turns into "The file exists".
  std::string words = text;
  LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
  return words;
}

}  // namespace kst::win32
