// The host shell's checks of the files and folders the user names, made
// before anything is written, so that a wrong name is told plainly: the path
// and the system's reason ("No such file or directory", "Permission
// denied", "File name too long"), never a library's exception text.
//
// Each answers an empty text when all is well, else the reason alone; the
// caller puts the path and what it is for in front.
#pragma once

#include <string>

#include "platform/files/native_path.h"

namespace quovan {

// A file this process can open for reading (a folder is not one).
std::string WhyNotReadableFile(const std::string& path);

// A folder that exists.
std::string WhyNotFolder(const std::string& path);

// Reads a whole file; on failure *error holds the reason as above. Without
// `follow_links`, a symbolic link at the path is refused, not followed (a
// file of the machine folder, which others may be able to write).
// One over `bound` bytes is refused, naming it, before it is read.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error, bool follow_links = true,
                   std::size_t bound = kst::kReadWholeBound);

}  // namespace quovan
