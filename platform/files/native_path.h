// Stand-in: file paths as the home platform writes them.
//
// The module builds paths with "\" as on its home platform; every file
// function of the platform stand-ins accepts both separators. NativePath
// turns such a path into one this machine can open ("\" becomes "/").
#pragma once

#include <string>
#include <string_view>

namespace kst {

std::string NativePath(std::string_view path);

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so the previous file stays whole until the new one is
// complete. Returns false (leaving the old file untouched and no temporary
// file behind) when any step fails.
bool WriteFileAtomic(std::string_view path, std::string_view bytes);

// Appends the bytes to the file, creating it when missing. The file is
// opened, written and closed in this one call. Returns false when any step
// fails (some bytes may then have been written).
bool AppendToFile(std::string_view path, std::string_view bytes);

}  // namespace kst
