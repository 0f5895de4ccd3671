// Common::ReadFormatFile: the text of a page template or style file.
//
// Reads "formats\" + name in the client's property folder through
// g_VUDivod's ReadQVEncryptedFile: a missing file gives "" (and an empty
// enciphered file is left in its place for the next edit); a file that
// cannot be read throws TException("read file error:" + path); content that
// is not text after deciphering throws TException("非法文件：" + path).
// Nothing is caught here.
#pragma once

#include <string>

namespace Common {

std::string ReadFormatFile(const std::string& name);

}  // namespace Common
