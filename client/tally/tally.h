// Stand-in for Tally.Dll, the client's finance library: reads and writes the
// client's enciphered data files (the local information store and the older
// import formats) in the layout of tally_file.h.
//
// Register() puts the export table into the platform's library table under
// "Tally.Dll"; callers reach the entries only through LoadLibraryA and
// GetProcAddress by ordinal, as the module does:
//
//   1  void Init()
//   2, 3, 4, 9, 14   void ()  bound by the module, never called (counted)
//   5  void FreeBuffer(char* buffer)           releases what 6 and 7 hand out
//   6  bool ReadFile(const char* path, char** out, const char* key,
//                    char error[128], const char* sys /*"000"*/,
//                    const char* extra /*""*/, int read_version)
//   7  bool ReadBefFile(const char* path, char** out)
//   8  bool SaveFile(const char* path, const char* data, const char* key,
//                    char error[128], const char* owner, const char* sys,
//                    const char* type, int write_version)
//   12 bool GetKeyData(const char* path, const char* owner, char key[1024],
//                      int* length, char error[128])
//   13 int GetHeadFld(const char* path, const char* field, char value[8])
//
// Contract: a failing entry returns false (13: 0) and, where it has an error
// buffer, writes a NUL-terminated message of at most 127 bytes into it; the
// library never throws. On success 6 and 7 set *out to a NUL-terminated text
// that the library owns until it is given back through 5; every such buffer
// is counted, so tests can check that each is released once. 12 and 13 write
// no more than their buffer holds (1024 and 8 bytes) and report the full
// length, which is larger than the buffer when the value did not fit. A
// ".bef" file of the older layout is the record text alone, without header;
// 6 refuses it and 7 reads it (and refuses a file of the current layout).
// SaveFile writes atomically. Keys are never recorded. When the system does
// not let 6 read or 8 write the file (a folder in its place, no permission,
// a full disk), the message names the file and the reason, and the reason
// is also left as the last error (GetLastError), as a file call of the
// platform leaves it.
#pragma once

#include <string>
#include <vector>

namespace kst_client::tally {

inline constexpr char kFileName[] = "Tally.Dll";

// Registers (or re-registers) the export table.
void Register();

// One call of an entry, as the library saw it (the key only as given or not).
struct Call {
  int ordinal = 0;
  std::string path;
  std::string owner;  // 8, 12
  std::string sys;    // 6, 8
  std::string type;   // 8: type name; 6: the extra argument
  std::string field;  // 13
  int version = 0;    // 6, 8
  bool key_given = false;
};

struct Counters {
  int init_calls = 0;
  int unused_entry_calls = 0;  // ordinals 2, 3, 4, 9, 14
  int buffers_handed_out = 0;
  int buffers_released = 0;
  int bad_releases = 0;  // a pointer 5 never handed out, or handed back twice
  int outstanding() const { return buffers_handed_out - buffers_released; }
};

Counters GetCounters();
const std::vector<Call>& Calls();

// Makes every later call of the ordinal (6, 7, 8, 12 or 13) fail with the
// message, until the process state is reset. With a `reason` (an errno),
// the failure is one the system gave: it is also left as the last error,
// as a file the system refused leaves it.
void FailEntry(int ordinal, std::string message, int reason = 0);

}  // namespace kst_client::tally
