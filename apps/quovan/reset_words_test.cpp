#include "apps/quovan/reset_words.h"

#include <gtest/gtest.h>

namespace {

// Each kind of request a reset took away is named as what it was: one the
// bank ended on its expected day is expired, never counted as decided.
TEST(ResetWords, EachKindOfRequestTakenAwayIsNamedAsWhatItWas) {
  const struct {
    long long waiting, decided, expired;
    const char* words;
  } rows[] = {
      {0, 0, 0, ""},
      {1, 0, 0, "1 request waiting for a decision"},
      {0, 2, 0, "2 requests decided (approved, refused or cancelled)"},
      {0, 0, 1, "1 request expired (undecided by the expected day)"},
      {1, 1, 0, "1 request waiting for a decision and 1 request decided (approved, refused or cancelled)"},
      {2, 0, 3, "2 requests waiting for a decision and 3 requests expired (undecided by the expected day)"},
      {1, 1, 2,
       "1 request waiting for a decision, 1 request decided (approved, refused or cancelled) and 2 requests expired "
       "(undecided by the expected day)"},
  };
  for (const auto& row : rows) {
    kst_client::zovuz::ResetDiscards gone;
    gone.waiting = row.waiting;
    gone.decided = row.decided;
    gone.expired = row.expired;
    EXPECT_EQ(quovan::ResetTakenAway(gone), row.words) << row.waiting << " " << row.decided << " " << row.expired;
  }
}

}  // namespace
