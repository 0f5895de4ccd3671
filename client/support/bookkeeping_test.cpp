/*
 * Exercises BufferLedger's release outcomes and counts case by case, checks that assigning a fresh
 * ledger drops every held buffer, and checks WriteErrorText truncation and Failures injection with
 * and without an error text.
 */
#include "client/support/bookkeeping.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using kst_client::support::BufferLedger;
using Outcome = BufferLedger::Outcome;

TEST(BufferLedger, EachBufferComesBackOnceThroughItsOwnEntry) {
  BufferLedger ledger;
  // The std::string carries the length 3, so the embedded NUL is kept; a plain literal would stop
  // at "a".
  char* data = ledger.HandOut(std::string("a\0b", 3), 3);
  char* reply = ledger.HandOut("", 6);
  char* left = ledger.LeaveBehind("stray");
  // Four bytes: the three given plus the NUL the ledger adds after them.
  EXPECT_EQ(std::memcmp(data, "a\0b\0", 4), 0);
  EXPECT_EQ(reply[0], '\0');
  // Two, not three, because the left-behind buffer is not counted as handed out.
  EXPECT_EQ(ledger.Outstanding(), 2);

  const char other = 0;
  // The cases run in order and depend on it: the wrong-entry release leaves data held, so the next
  // case can release it, and the third case then finds it gone and gets kUnknown with no content.
  struct Case {
    const char* name;
    const void* buffer;
    std::optional<int> through;
    Outcome outcome;
    std::string content;
  } cases[] = {
      {"through the wrong entry", data, 6, Outcome::kWrongEntry, std::string("a\0b", 3)},
      {"through its own entry", data, 3, Outcome::kReleased, std::string("a\0b", 3)},
      {"a second time", data, 3, Outcome::kUnknown, ""},
      {"never handed out", &other, std::nullopt, Outcome::kUnknown, ""},
      {"null", nullptr, 3, Outcome::kNull, ""},
      {"left by a failed call", left, std::nullopt, Outcome::kLeftByFailure, "stray"},
      {"through any entry", reply, std::nullopt, Outcome::kReleased, ""},
  };
  for (const auto& c : cases) {
    std::string content;
    EXPECT_EQ(ledger.Take(c.buffer, c.through, &content), c.outcome) << c.name;
    EXPECT_EQ(content, c.content) << c.name;
  }
  const auto& counts = ledger.Counts();
  EXPECT_EQ(counts.handed_out, 2);
  EXPECT_EQ(counts.released, 2);
  // Four bad releases: the wrong entry, the second time, the pointer never handed out and the
  // buffer left by a failed call; the null release counts apart.
  EXPECT_EQ(counts.bad_releases, 4);
  EXPECT_EQ(counts.null_releases, 1);
  EXPECT_EQ(ledger.ReleasedOf(3), 1);
  // reply belongs to entry 6 and was released with `through` omitted, which still counts for its
  // own entry.
  EXPECT_EQ(ledger.ReleasedOf(6), 1);
  EXPECT_EQ(ledger.ReleasedOf(4), 0);
}

// The process reset assigns a fresh state: what is still handed out is freed
// (the leak checker of the sanitized run sees it otherwise).
TEST(BufferLedger, AFreshLedgerFreesWhatIsStillHandedOut) {
  BufferLedger ledger;
  ledger.HandOut("kept");
  ledger.LeaveBehind("left");
  // Destroying the old held_ drops both buffers, the left-behind one included.
  ledger = BufferLedger{};
  EXPECT_EQ(ledger.Outstanding(), 0);
  EXPECT_EQ(ledger.Counts().handed_out, 0);
}

TEST(Bookkeeping, ErrorTextsAndInjectedFailures) {
  char error[5];
  // Filled with 'x' so that a missing NUL would show in the comparison.
  std::memset(error, 'x', sizeof error);
  kst_client::support::WriteErrorText(error, sizeof error, "too long");
  EXPECT_STREQ(error, "too ");
  // Size 0 writes nothing, not even a NUL, so the earlier text stays.
  kst_client::support::WriteErrorText(error, 0, "untouched");
  EXPECT_STREQ(error, "too ");

  kst_client::support::Failures failures;
  failures.Set(6, "disk on fire");
  failures.Set(7);
  char text[16] = {};
  EXPECT_FALSE(failures.Inject(5, text, sizeof text));
  // Entry 7 fails without a text, so the zeroed buffer stays empty.
  EXPECT_TRUE(failures.Inject(7, text, sizeof text));
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(failures.Inject(6, text, sizeof text));
  EXPECT_STREQ(text, "disk on fire");
  // A null buffer of size 0 is left alone, but the entry still reports its failure.
  EXPECT_TRUE(failures.Inject(6, nullptr, 0));
  failures.Clear();
  EXPECT_FALSE(failures.Has(6));
}

}  // namespace
