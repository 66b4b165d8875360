/*
 * Runs the built qelctl through the shell with standard error dropped, collecting all of its
 * standard output and its exit status.
 */
#include "support/qelctl_process.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "support/temp_dir.h"

namespace qel::test {

QelctlRun runQelctl(const std::string& arguments) {
  const auto command = (binaryDir() / "bin" / "qelctl").string() + " " + arguments + " 2>/dev/null";
  QelctlRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // When popen fails, the run keeps status -1 and empty output.
  if (!pipe) return run;
  std::array<char, 65536> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace qel::test
