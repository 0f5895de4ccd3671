#include "core/t_exception.h"

#include "platform/vcl/exceptions.h"

std::string DescribeCurrentException(const char* unknown) {
  try {
    throw;
  } catch (const TException& e) {
    return e.Message;  // whole, also past a NUL that what() would stop at
  } catch (const Exception& e) {
    return e.Message;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return unknown;
  }
}
