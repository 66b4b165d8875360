#pragma once
// qelctl run as a user runs it: the built program with its arguments, standard output
// captured, standard error dropped.

#include <string>

namespace qel::test {

struct QelctlRun {
  int status = -1;  // the exit status, -1 when it did not exit normally
  std::string out;
};

// arguments is shell text appended to the program's path (callers quote their paths).
QelctlRun runQelctl(const std::string& arguments);

}  // namespace qel::test
