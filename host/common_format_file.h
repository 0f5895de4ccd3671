// Common::ReadFormatFile: the text of a page template or style file.
//
// Reads "formats\" + name in the client's property folder (only the last
// component of the name counts; "" or ".." gives "") through
// g_VUDivod's ReadQVEncryptedFile: a missing file gives "" (and an empty
// enciphered file is left in its place for the next edit); a file that
// cannot be read throws TException("read file error:" + path); content that
// is not text after deciphering throws TException("非法文件：" + path).
// Nothing is caught here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Common {

std::string ReadFormatFile(const std::string& name);

// Where the last component of a path starts: after its last "\", "/" or
// ":" that is not the second byte of a double-byte character (a lead byte,
// 0x81 to 0xFE, pairs only with a byte that can follow it: 0x40 to 0x7E,
// 0x80 to 0xFE); 0 when there is none.
std::size_t FileNameStart(std::string_view path);

// The last component of a name (after "\", "/" or ":"; the second byte of a
// double-byte character never separates), without control characters; ""
// for ".", ".." and a name that ends with a separator. A lead byte (0x81 to
// 0xFE) pairs only with a byte that can follow it (0x40 to 0x7E, 0x80 to
// 0xFE); a lead byte without one is dropped.
std::string PlainFileName(const std::string& name);

}  // namespace Common
