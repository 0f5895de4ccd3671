// Stand-in bookkeeping: which files this process wrote whole with
// WriteFileAtomic (native_path.h). What a run wrote is told from this, not
// from the files, which another process may write meanwhile.
#pragma once

#include <cstddef>
#include <string_view>

namespace kst {

// How many times this process has put a whole new file at `path` (either
// separator) with WriteFileAtomic.
std::size_t TimesWritten(std::string_view path);

}  // namespace kst
