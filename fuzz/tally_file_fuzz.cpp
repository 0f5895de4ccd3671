// The Tally.Dll stand-in's data files (local information store, import
// files): any bytes are read without a fault, and a file written from
// header values and a content reads back the same content.
// Input: first byte (bit 0: write a file from the pieces; bit 1: encipher
// it), then NUL-separated pieces: version, type, system, owner, key, key
// material, content (when writing) or key, owner, file bytes (when reading).
#include <string>

#include "client/tally/tally_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tally = kst_client::tally;
  kst_fuzz::Input in(data, size);
  const std::uint8_t choice = in.Byte();
  std::string content, material, error;

  if (!(choice & 1)) {
    const std::string key = in.Piece();
    const std::string owner = in.Piece();
    const std::string bytes = in.Rest();
    if (!tally::IsDataFile(bytes)) return 0;
    for (const char* field : {"#VER", "#TYPE", "#SYS", "#OWNER", "#SLOT", "#ENC"}) tally::HeaderField(bytes, field);
    // Deciphering derives a key the slow way; the shape of the file is what
    // is searched here, so only a short key is tried.
    if (key.size() <= 4) tally::DecodeContent(bytes, key, &content, &error);
    tally::DecodeKeyMaterial(bytes, owner, &material, &error);
    return 0;
  }

  tally::DataFile file;
  file.version = in.Piece();
  file.type = in.Piece();
  file.sys = in.Piece();
  file.owner = in.Piece();
  file.key = (choice & 2) ? in.Piece() : std::string();
  file.key_material = in.Piece();
  file.content = in.Rest();
  std::string bytes;
  if (!tally::EncodeDataFile(file, &bytes, &error)) return 0;
  FUZZ_CHECK(tally::IsDataFile(bytes));
  FUZZ_CHECK(tally::HeaderField(bytes, "#TYPE") == file.type);
  FUZZ_CHECK(tally::DecodeContent(bytes, file.key, &content, &error));
  FUZZ_CHECK(content == file.content);
  return 0;
}
