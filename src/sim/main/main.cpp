// qel-vdev: a virtual keyboard or mouse on the virtual device bus.
//
// qel-vdev --help gives the options. Control commands are read line by line from
// standard input (see VirtualDevice and VirtualUnits); each answer is one line on
// standard output. It runs until SIGINT or SIGTERM (or "quit"), which removes its
// sockets: an unplug. With --dump the memory is written as JSON on exit and on
// SIGUSR1 (unit K's to FILE.K).

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/file_io.h"
#include "sim/virtual_units.h"

namespace {

constexpr const char* kUsage =
    "usage: qel-vdev --bus DIR --kind keyboard|mouse [--vid N] [--pid N] [--product TEXT]\n"
    "                [--receiver] [--bluetooth] [--instance NAME] [--serial TEXT] [--units N]\n"
    "                [--log FILE] [--dump FILE] [--forget-on-sleep]\n"
    "                [--drop-replies N] [--zero-length] [--unplug-after N] [--garbage] [--slow MS]\n"
    "                [--wrong-command] [--wrong-report-id]\n"
    "\n"
    "  --units N          N units of the model (1..8), each its own instance and serial\n"
    "  --forget-on-sleep  \"sleep\" clears the memory: the device wakes with factory contents\n"
    "  --slow MS          every reply comes MS milliseconds late\n"
    "  --wrong-command    ready replies carry another command byte\n"
    "  --wrong-report-id  ready replies carry the input report id\n"
    "\n"
    "Commands on standard input, one a line (\"unit K COMMAND\" for unit K, else unit 1):\n"
    "  dump | status S [BATTERY [THIRD]] | battery N | button N down|up | knob up|down STEPS\n"
    "  profile N | lighting-changed | drop N | zero-length on|off | garbage on|off\n"
    "  slow MS [COUNT] | unplug-after N | wrong-command on|off | wrong-report-id on|off\n"
    "  sleep | wake | forget-on-sleep on|off | unplug | plug | ble-event CODE TEXT | quit\n";

// Prints the problem and the full usage text to standard error, then exits with status 2, before
// the program has joined the bus.
[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr, "qel-vdev: %s\n%s", problem, kUsage);
  std::exit(2);
}

// Base 0 accepts decimal, hex with 0x, or octal with a leading 0. Trailing text or a value above
// 0xFFFF ends in usage.
std::uint16_t parseId(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (!end || *end || value > 0xFFFF) usage("ids are numbers from 0 to 0xFFFF");
  return static_cast<std::uint16_t>(value);
}

bool writeDump(qel::sim::VirtualUnits& units, const std::string& file) {
  // Without --dump there is nothing to write, and that counts as success.
  if (file.empty()) return true;
  bool written = true;
  for (std::size_t k = 0; k < units.size(); ++k) {
    const std::string name = k == 0 ? file : file + "." + std::to_string(k + 1);
    // written is evaluated after the write, so one unit's failure does not stop the remaining
    // units from being written.
    written = qel::writeFileAtomically(name, units.unit(k).memory().dump().dump(4) + "\n") && written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  qel::sim::VirtualDeviceOptions options;
  std::string dumpFile;
  bool haveKind = false;
  std::size_t units = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and advances i past it. A missing value exits
    // through usage.
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--bus")
      options.busFolder = value();
    else if (arg == "--kind") {
      const std::string kind = value();
      if (kind == "keyboard")
        options.kind = qel::sim::DeviceKind::Keyboard;
      else if (kind == "mouse")
        options.kind = qel::sim::DeviceKind::Mouse;
      else
        usage("--kind is keyboard or mouse");
      haveKind = true;
    } else if (arg == "--vid")
      options.vendorId = parseId(value());
    else if (arg == "--pid")
      options.productId = parseId(value());
    else if (arg == "--product")
      options.product = value();
    else if (arg == "--receiver")
      options.receiver = true;
    else if (arg == "--bluetooth")
      options.bluetooth = true;
    else if (arg == "--instance")
      options.instance = value();
    else if (arg == "--serial")
      options.serial = value();
    else if (arg == "--units") {
      // atoi gives 0 for non-numeric text, and the range check then rejects it.
      const int count = std::atoi(value());
      if (count < 1 || count > 8) usage("--units is a number from 1 to 8");
      units = static_cast<std::size_t>(count);
    } else if (arg == "--forget-on-sleep")
      options.forgetOnSleep = true;
    else if (arg == "--wrong-command")
      options.faults.wrongCommand = true;
    else if (arg == "--wrong-report-id")
      options.faults.wrongReportId = true;
    else if (arg == "--log")
      options.logFile = value();
    else if (arg == "--dump")
      dumpFile = value();
    else if (arg == "--drop-replies")
      options.faults.dropReplies = std::atoi(value());
    else if (arg == "--zero-length")
      options.faults.zeroLengthForever = true;
    else if (arg == "--unplug-after")
      options.faults.unplugAfterPackets = std::atoi(value());
    else if (arg == "--garbage")
      options.faults.garbageReplies = true;
    else if (arg == "--slow") {
      options.faults.replyDelayMs = std::atoi(value());
      // A count of -1 makes every request slow, not a fixed number of them.
      options.faults.slowReplies = -1;
    } else
      usage(("unknown argument " + arg).c_str());
  }
  // Both checks run after all arguments are read, so the options may come in any order.
  if (options.busFolder.empty()) usage("--bus is required");
  if (!haveKind) usage("--kind is required");

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGPIPE);
  // Blocking these signals before any thread exists lets every thread inherit the mask, so they
  // arrive only through the signalfd. With SIGPIPE blocked, a write to a closed socket returns an
  // error instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts
  const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);

  qel::sim::VirtualUnits device(options, units);
  std::string error;
  // If the device cannot join the bus it has nothing to serve, so the program exits with status 1.
  if (!device.plug(&error)) {
    std::fprintf(stderr, "qel-vdev: cannot join the bus in %s: %s\n", options.busFolder.c_str(), error.c_str());
    return 1;
  }
  for (std::size_t k = 0; k < device.size(); ++k) {
    std::fprintf(stderr, "qel-vdev: %s on %s\n", device.unit(k).options().instance.c_str(), options.busFolder.c_str());
  }

  bool stdinOpen = true;
  std::string pending;
  while (true) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // Once standard input has closed it is left out of the poll set, so its hang-up no longer
    // wakes the loop. A failed poll, for example an interrupted one, is retried.
    if (::poll(fds, stdinOpen ? 2 : 1, -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signalFd, &info, sizeof info) == sizeof info) {
        // SIGUSR1 writes a dump and keeps running, and SIGPIPE is ignored. Any other signal read
        // here is SIGINT or SIGTERM, which ends the loop.
        if (info.ssi_signo == SIGUSR1) {
          writeDump(device, dumpFile);
          continue;
        }
        if (info.ssi_signo == SIGPIPE) continue;
        break;
      }
    }
    if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      char buffer[4096];
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) {
        stdinOpen = false;  // keep running without a controller
        continue;
      }
      // Input can arrive in pieces, so only complete lines are taken. A partial line waits in
      // pending until its newline arrives.
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t newline;
      bool quit = false;
      while ((newline = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        if (line.empty()) continue;
        if (line == "quit") {
          // Any lines after quit in the same read are dropped.
          quit = true;
          break;
        }
        // std::endl flushes, so a controller reading through a pipe gets each answer at once.
        std::cout << device.command(line) << std::endl;
      }
      if (quit) break;
    }
  }
  // The sockets are removed first, and the dump is written after. A failed dump makes the exit
  // status 1.
  device.unplug();
  return writeDump(device, dumpFile) ? 0 : 1;
}
