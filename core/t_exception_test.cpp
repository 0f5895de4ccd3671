/*
 * Checks that DescribeCurrentException names each kind of thrown value and that TException is
 * caught as a std::exception.
 */
#include "core/t_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/vcl/exceptions.h"

namespace {

std::string Described(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    // Called inside the handler, where an exception is being handled, as DescribeCurrentException
    // requires.
    return DescribeCurrentException("nothing to say");
  }
  // Marks a thrower that returned, so a missing throw shows up as a wrong text.
  return "not thrown";
}

TEST(DescribeCurrentException, NamesEveryKindOfFailure) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    std::string text;
  } cases[] = {
      {"module's own, whole past a NUL", [] { throw TException(std::string("QV\0FR", 5)); }, std::string("QV\0FR", 5)},
      {"class library's", [] { throw EListError::OutOfBounds(5); }, "List index out of bounds (5)"},
      {"standard library's", [] { throw std::runtime_error("disk full"); }, "disk full"},
      {"anything else", [] { throw 42; }, "nothing to say"},
  };
  for (const auto& c : cases) EXPECT_EQ(Described(c.thrower), c.text) << c.name;
  // One root: a handler of std::exception stops the module's own failures too.
  EXPECT_THROW(throw TException("x"), std::exception);
}

}  // namespace
