// The words --reset-bank prints for what it took away from the bank: the
// requests not as the bank data has them, by the state they were in
// (waiting, decided by a person, or expired: ended by the bank because
// nobody decided them by their expected day), each kind named only when
// there is one.
#pragma once

#include <string>

#include "client/zovuz/bank_ledger.h"

namespace quovan {

// "1 request waiting for a decision, 2 requests decided (approved, refused
// or cancelled) and 1 request expired (undecided by the expected day)";
// "" when nothing was taken away.
std::string ResetTakenAway(const kst_client::zovuz::ResetDiscards& gone);

}  // namespace quovan
