#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/host_internal.h"
#include "platform/run_end.h"

namespace platform::console {
namespace {

// The console gets some lines a base file (its progress is drawn, not written, line by line).
constexpr std::size_t kBufferSize = 64 * 1024;
// What a terminal gets at most: a redraw, or a flush of other text, every 50 ms.
constexpr std::int64_t kRedrawInterval = 50'000'000;  // nanoseconds
// A reading long before any other: the first drawing is due at once.
constexpr std::int64_t kNever = INT64_MIN / 2;

struct Console {
  // What is written and not yet out.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::size_t used = 0;
  bool terminal = false;
  bool capturing = false;
  bool atLineStart = true;  // the last byte written ended a line (or nothing has been written)
  std::string captured;
  std::int64_t lastFlush = kNever;
  // The progress drawing that waits to be written, if progressWaits; when a drawing was last
  // written (on a terminal), and how far apart two must be by the monotonic clock, whose
  // readings may lag the true time by its grain.
  Progress progress;
  bool progressWaits = false;
  std::int64_t lastDrawn = kNever;
  std::int64_t drawingApart = kRedrawInterval;
};

Console& TheConsole() {
  static Console console;
  return console;
}

// Writes all of text to standard output; a failure ends the run with 101 (nothing can be
// reported on a console that cannot be written).
void WriteOut(std::string_view text) {
  if (detail::WriteAll(STDOUT_FILENO, text.data(), text.size()) != 0) {
    TheConsole().used = 0;
    throw RunEnd{101};
  }
}

// Everything written so far is out when this returns.
void FlushBuffer(Console& console) {
  if (console.terminal) console.lastFlush = MonotonicNanoseconds();
  if (console.used == 0) return;
  const std::size_t used = std::exchange(console.used, 0);
  WriteOut(std::string_view(console.buffer.get(), used));
}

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

// Puts text in the buffer (or the capture), writing a full buffer out.
void Put(Console& console, std::string_view text) {
  if (!text.empty()) console.atLineStart = text.back() == '\n';
  if (console.capturing) {
    console.captured.append(text);
    return;
  }
  if (console.used + text.size() > kBufferSize) {
    FlushBuffer(console);
    if (text.size() >= kBufferSize) {
      WriteOut(text);
      return;
    }
  }
  if (!text.empty()) std::memcpy(console.buffer.get() + console.used, text.data(), text.size());
  console.used += text.size();
}

// Puts the waiting progress drawing, if there is one, after a carriage return.
void PutProgress(Console& console) {
  if (!console.progressWaits) return;
  console.progressWaits = false;
  Put(console, "\r");
  Put(console, console.progress.draw(console.progress.numbers));
  if (console.terminal) console.lastDrawn = MonotonicNanoseconds();
}

// Where the redraw interval starts: the grain is taken from the clock as it is now (a test
// fixes it before it begins).
void StartIntervals(Console& console) {
  console.lastFlush = kNever;
  console.lastDrawn = kNever;
  console.progressWaits = false;
  console.drawingApart = kRedrawInterval + MonotonicGrain();
}

}  // namespace

void Start() {
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write (101), not a silent death
  signal(SIGXFSZ, SIG_IGN);  // likewise a file grown past the size limit
  Console& console = TheConsole();
  console.terminal = !console.capturing && isatty(STDOUT_FILENO) == 1;
  StartIntervals(console);
  if (console.terminal) console.lastFlush = MonotonicNanoseconds();
}

void Write(std::string_view text) {
  Console& console = TheConsole();
  PutProgress(console);
  Put(console, text);
  if (console.terminal && MonotonicNanoseconds() - console.lastFlush >= console.drawingApart) {
    FlushBuffer(console);
  }
}

void WriteLine(std::string_view text) {
  Write(text);
  Write("\n");
}

void ShowProgress(const Progress& progress) {
  Console& console = TheConsole();
  console.progress = progress;
  console.progressWaits = true;
  if (!console.terminal) return;
  // Read for every line of a base file on a terminal: the coarse clock is cheap.
  if (MonotonicNanoseconds() - console.lastDrawn < console.drawingApart) return;
  PutProgress(console);
  FlushBuffer(console);
}

void StartOwnLine() {
  Console& console = TheConsole();
  PutProgress(console);
  if (!console.atLineStart) Write("\n");
}

void ClearWindow() {
  if (TheConsole().terminal) Write("\x1b[H\x1b[2J");
}

void MoveToColumn1() { Write("\r"); }

void Flush() {
  Console& console = TheConsole();
  PutProgress(console);
  if (!console.capturing) FlushBuffer(console);
}

void WaitForKey() {
  Flush();
  if (TheConsole().capturing) return;
  unsigned char key = 0;
  termios saved{};
  bool raw = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios keyMode = saved;
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;
    raw = tcsetattr(STDIN_FILENO, TCSANOW, &keyMode) == 0;
  }
  // One byte; the end of input or a failed read counts as the key, so no run hangs here.
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  if (raw) {
    tcflush(STDIN_FILENO, TCIFLUSH);  // the rest of a key that sends several bytes
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // In raw mode the terminal's interrupt key (Ctrl-C) arrives as a key: it ends the run as
    // the interrupt it stands for would, before anything is checked or changed.
    if ((saved.c_lflag & ISIG) != 0 && saved.c_cc[VINTR] != _POSIX_VDISABLE &&
        key == saved.c_cc[VINTR]) {
      InterruptRun();
    }
  }
}

void CaptureForTests(CaptureAs as) {
  Console& console = TheConsole();
  console.capturing = true;
  console.terminal = as == CaptureAs::Terminal;
  console.used = 0;
  console.captured.clear();
  console.atLineStart = true;
  StartIntervals(console);
}

void EndCaptureForTests() {
  Console& console = TheConsole();
  console.capturing = false;
  console.captured.clear();
  console.terminal = isatty(STDOUT_FILENO) == 1;
  console.atLineStart = true;
  StartIntervals(console);
}

std::string TakeCaptured() {
  Console& console = TheConsole();
  PutProgress(console);
  std::string taken;
  taken.swap(console.captured);
  return taken;
}

}  // namespace platform::console
