#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console_host.h"
#include "platform/ending_signals.h"
#include "platform/host_internal.h"
#include "platform/run_end.h"
#include "platform/testing.h"

// The console on POSIX: standard output as it is, ANSI sequences to clear a terminal.

namespace platform::console::host {
namespace {

// Ends the run as SIGINT does when it is not caught: the process dies of it (a shell shows
// 130). Where the run was started with interrupts ignored, nothing happens, as with the
// signal itself. The console has been flushed before the key was awaited.
void InterruptRun() {
  struct sigaction current {};
  if (sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  signal(SIGINT, SIG_DFL);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
  raise(SIGINT);
  throw RunEnd{130};  // not reached: the signal ends the process
}

// The terminal's mode for the key wait, raw where standard input is a terminal (one key,
// unechoed, the interrupt key a key of its own), and its mode before, which comes back however
// the wait ends.
class KeyMode {
 public:
  KeyMode() {
    raw_ = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (!raw_) return;
    termios keyMode = saved_;
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;
    raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &keyMode) == 0;
  }
  ~KeyMode() {
    if (!raw_) return;
    tcflush(STDIN_FILENO, TCIFLUSH);  // the rest of a key that sends several bytes
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

  // key, read in raw mode, is the terminal's interrupt key.
  bool IsInterrupt(unsigned char key) const {
    return raw_ && (saved_.c_lflag & ISIG) != 0 && saved_.c_cc[VINTR] != _POSIX_VDISABLE &&
           key == saved_.c_cc[VINTR];
  }

 private:
  termios saved_{};
  bool raw_ = false;
};

}  // namespace

void Prepare() {
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write (101), not a silent death
  signal(SIGXFSZ, SIG_IGN);  // likewise a file grown past the size limit
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool WriteOut(std::string_view bytes) {
  return detail::WriteAll(STDOUT_FILENO, bytes.data(), bytes.size()) == 0;
}

std::string_view ShownForm(std::string_view& text, std::span<char>) {
  const std::string_view all = text;
  text = {};
  return all;
}

bool ClearWindowItself() { return false; }

void WaitForKey() {
  bool interrupt = false;
  {
    // A signal that ends the run ends the wait instead, so that the terminal gets its mode
    // back before the run ends by the signal.
    const EndingSignalsHeld held;
    KeyMode mode;
    unsigned char key = 0;
    // One byte; the end of input or a failed read counts as the key, so no run hangs here.
    ssize_t got = 0;
    while ((got = ::read(STDIN_FILENO, &key, 1)) < 0 && errno == EINTR && RecordedSignal() == 0) {
    }
    interrupt = got == 1 && mode.IsInterrupt(key);
  }
  if (const int signal = RecordedSignal(); signal != 0) throw RunEnd{128 + signal};
  // In raw mode the terminal's interrupt key (Ctrl-C) arrives as a key: it ends the run as the
  // interrupt it stands for would, before anything is checked or changed.
  if (interrupt) InterruptRun();
}

}  // namespace platform::console::host
