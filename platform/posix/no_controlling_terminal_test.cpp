// A terminal reached through a name (a log that is a link to one, say) is opened as a file, and
// never becomes the controlling terminal of the run, which would then get that terminal's
// signals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/byte_file.h"
#include "platform/posix/pseudo_terminal_test_support.h"
#include "platform/test_support.h"
#include "platform/text_reader.h"

namespace platform {
namespace {

using fixture::RunInChild;

// What a child tells: the open was made and left it without a controlling terminal, or not.
constexpr int kNoTerminal = 0;
constexpr int kTerminalTaken = 2;
constexpr int kNoPseudoTerminal = 3;

TEST(NoControllingTerminal, NoOpenOfTheHostLayerMakesATerminalTheRunsOwn) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  // The writers' opens carry O_NOCTTY too, but Linux never makes a terminal opened for writing
  // alone the controlling one: only the readers can show it here.
  const struct {
    const char* what;
    std::function<void(const std::string&)> open;
  } cases[] = {
      {"TextReader::Open", [](const std::string& name) { TextReader().Open(name); }},
      {"ByteFile::Open", [](const std::string& name) { ByteFile().Open(name); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new session has no controlling terminal: the first terminal it opens without O_NOCTTY
    // becomes its own.
    const int outcome = RunInChild([&] {
      if (setsid() < 0) return kNoPseudoTerminal;
      const int master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return kNoPseudoTerminal;
      const char* terminal = ptsname(master);
      if (terminal == nullptr) return kNoPseudoTerminal;
      c.open(terminal);
      const int own = open("/dev/tty", O_RDWR | O_NOCTTY);
      return own < 0 ? kNoTerminal : kTerminalTaken;
    });
    EXPECT_EQ(outcome, kNoTerminal);
  }
}

}  // namespace
}  // namespace platform
