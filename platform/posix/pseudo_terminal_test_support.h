#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// For the tests that put a program on a pseudo-terminal of their own (directly, or through
// script): a chroot or a container without /dev/pts has none to give, and those tests then
// skip with the reason instead of failing.

namespace platform::fixture {

// Empty where a pseudo-terminal can be opened here, both its sides; else why not.
inline std::string WhyNoPseudoTerminal() {
  const auto refused = [](const char* call) {
    const int error = errno;
    return std::string("no pseudo-terminal can be opened here (") + call + ": " +
           std::strerror(error) + "; no /dev/pts in a chroot or container?)";
  };
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return refused("posix_openpt");
  std::string why;
  if (grantpt(master) != 0) {
    why = refused("grantpt");
  } else if (unlockpt(master) != 0) {
    why = refused("unlockpt");
  } else if (const char* name = ptsname(master); name == nullptr) {
    why = refused("ptsname");
  } else if (const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC); slave < 0) {
    why = refused(name);
  } else {
    close(slave);
  }
  close(master);
  return why;
}

}  // namespace platform::fixture

// Skips the test (what it checked before still counts) where no pseudo-terminal can be opened.
#define SKIP_WITHOUT_PSEUDO_TERMINAL()                                                    \
  do {                                                                                    \
    if (const std::string why = ::platform::fixture::WhyNoPseudoTerminal(); !why.empty()) \
      GTEST_SKIP() << why;                                                                \
  } while (false)
