// Stand-in: the file layout of the client's finance library Tally.Dll.
//
// This is our own layout, not the client's. One layout serves the local
// information store and the older import formats (".pam", ".apy", ".acl",
// their enciphered "E" variants); the type name tells them apart. A file is
// a few header lines and a body:
//
//   #TALLY=1            the layout's mark
//   #VER=021            file-format version, three digits
//   #TYPE=LOCALINFO     type name
//   #SYS=000            system code
//   #OWNER=<number>     owner number (only with a key slot)
//   #SLOT=<hex>         the owner's key slot (see below)
//   #ENC=AES-256-GCM    or NONE: the body is the record text in the clear
//   #BODY
//   <body>
//
// Every header line ends with CR LF. An enciphered body is salt(16), iv(12),
// tag(16) and the cipher text of the record text under AES-256-GCM with a key
// derived from the file's key by PBKDF2-HMAC-SHA256; the header lines are
// authenticated with it, so a changed header makes the body unreadable.
//
// The key slot holds the owner's key material: from version "021" on, the
// material is the file's key itself, wrapped under a key derived from the
// owner number; before "021", the material is whatever the writer put there
// (the file's key enciphered for the owner's private key) and is stored as is.
//
// Failures are reported as false with an English message; nothing throws
// except allocation. A file that cannot be read or written is named by its
// native path with the system's reason ("Permission denied"; a folder in
// its place is said so), and errno is left as the failure set it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kst_client::tally {

// What a data file holds, for writing one.
struct DataFile {
  std::string version = "021";  // three digits
  std::string type;             // "LOCALINFO", "PAM" ...
  std::string sys = "000";
  std::string owner;  // empty: no key slot
  std::string key;    // empty: the body is stored in the clear
  // What the owner's slot yields. Empty: from "021" on the key itself;
  // before "021" no slot is written (the library cannot encipher for a
  // private key it does not know).
  std::string key_material;
  std::string content;  // the record text
};

// Builds the bytes of a data file; false (with a message) when a header
// value holds CR or LF or the version is not three digits.
bool EncodeDataFile(const DataFile& file, std::string* bytes, std::string* error);

// Encodes and writes the file atomically (fixtures of tests and profiles).
// The bytes are those EncodeDataFile makes, written as they are made: the
// body is enciphered a piece at a time straight into the temporary file.
bool WriteDataFile(std::string_view path, const DataFile& file, std::string* error);
// The same with the record text given apart (`file.content` is not read):
// a large text the caller holds is not copied.
bool WriteDataFile(std::string_view path, const DataFile& file, std::string_view content, std::string* error);

// The file's bytes, read whole; false with a message when it cannot be read.
bool ReadWholeFile(std::string_view path, std::string* bytes, std::string* error);

// True when the bytes are in this layout.
bool IsDataFile(std::string_view bytes);

// True when the bytes are a file of this layout whose body is enciphered
// with the library's cipher: only the key it was written under opens it.
bool IsEnciphered(std::string_view bytes);

// The value of a header line "<field>=<value>" (field as given, e.g. "#VER").
std::optional<std::string> HeaderField(std::string_view bytes, std::string_view field);

// The record text of the body, deciphered with the key when enciphered (a
// body in the clear ignores the key).
bool DecodeContent(std::string_view bytes, std::string_view key, std::string* content, std::string* error);

// The key material of the owner's slot.
bool DecodeKeyMaterial(std::string_view bytes, std::string_view owner, std::string* material, std::string* error);

}  // namespace kst_client::tally
