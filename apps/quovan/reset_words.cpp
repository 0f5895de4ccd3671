/*
 * Builds one phrase from the request counts by kind, leaving out each zero count; it is "" when
 * all are zero.
 */
#include "apps/quovan/reset_words.h"

#include <vector>

namespace quovan {

std::string ResetTakenAway(const kst_client::zovuz::ResetDiscards& gone) {
  std::vector<std::string> parts;
  const auto add = [&parts](long long n, const char* what) {
    if (n) parts.push_back(std::to_string(n) + (n == 1 ? " request " : " requests ") + what);
  };
  add(gone.waiting, "waiting for a decision");
  add(gone.decided, "decided (approved, refused or cancelled)");
  add(gone.expired, "expired (undecided by the expected day)");
  std::string words;
  for (std::size_t i = 0; i < parts.size(); ++i)
    words += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return words;
}

}  // namespace quovan
