#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/background_worker.h"
#include "platform/host_internal.h"
#include "platform/run_end.h"

namespace platform::console {
namespace {

constexpr std::size_t kBufferSize = 512 * 1024;
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

struct Console {
  // What is written and not yet out: a fixed block, since a redrawn line is written for every
  // line of a base file.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::size_t used = 0;
  bool terminal = false;
  bool capturing = false;
  bool atLineStart = true;  // the last byte written ended a line (or nothing has been written)
  std::string captured;
  std::chrono::steady_clock::time_point lastFlush = std::chrono::steady_clock::now();
  // Off a terminal a full buffer is written out by a thread of its own while the next one
  // fills: outgoing is the buffer being written, as much as sending says.
  std::unique_ptr<char[]> outgoing;
  std::string_view sending;
  BackgroundWorker writer;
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

int WriteSending(void* context) {
  const std::string_view text = static_cast<Console*>(context)->sending;
  return detail::WriteAll(STDOUT_FILENO, text.data(), text.size());
}

// Waits until the buffer handed to the writer is out; its failure ends the run with 101.
void AwaitWriter(Console& console) {
  if (console.writer.Wait() != 0) {
    console.used = 0;
    throw RunEnd{101};
  }
}

// Sends a full buffer on its way: off a terminal to the writer, on one straight out.
void SendBuffer(Console& console) {
  if (console.used == 0) return;
  const std::size_t used = std::exchange(console.used, 0);
  if (console.terminal) {
    WriteOut(std::string_view(console.buffer.get(), used));
    return;
  }
  AwaitWriter(console);
  if (!console.outgoing) console.outgoing = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::swap(console.buffer, console.outgoing);
  console.sending = std::string_view(console.outgoing.get(), used);
  console.writer.Start(WriteSending, &console);
}

// Everything written so far is out when this returns. What is left in the buffer is written
// here: a short run never starts the writer.
void FlushBuffer(Console& console) {
  console.lastFlush = std::chrono::steady_clock::now();
  AwaitWriter(console);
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

}  // namespace

void Start() {
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write (101), not a silent death
  signal(SIGXFSZ, SIG_IGN);  // likewise a file grown past the size limit
  Console& console = TheConsole();
  console.terminal = !console.capturing && isatty(STDOUT_FILENO) == 1;
  console.lastFlush = std::chrono::steady_clock::now();
}

void Write(std::string_view text) {
  Console& console = TheConsole();
  if (!text.empty()) console.atLineStart = text.back() == '\n';
  if (console.capturing) {
    console.captured.append(text);
    return;
  }
  if (console.used + text.size() > kBufferSize) {
    if (text.size() >= kBufferSize) {
      FlushBuffer(console);
      WriteOut(text);
      return;
    }
    SendBuffer(console);
  }
  if (!text.empty()) std::memcpy(console.buffer.get() + console.used, text.data(), text.size());
  console.used += text.size();
  if (console.terminal && std::chrono::steady_clock::now() - console.lastFlush >= kRedrawInterval) {
    FlushBuffer(console);
  }
}

void WriteLine(std::string_view text) {
  Write(text);
  Write("\n");
}

void StartOwnLine() {
  if (!TheConsole().atLineStart) Write("\n");
}

void ClearWindow() {
  if (TheConsole().terminal) Write("\x1b[H\x1b[2J");
}

void MoveToColumn1() { Write("\r"); }

void Flush() {
  Console& console = TheConsole();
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

void CaptureForTests() {
  Console& console = TheConsole();
  console.writer.Wait();
  console.capturing = true;
  console.terminal = false;
  console.used = 0;
  console.captured.clear();
}

void EndCaptureForTests() {
  Console& console = TheConsole();
  console.capturing = false;
  console.captured.clear();
  console.terminal = isatty(STDOUT_FILENO) == 1;
}

std::string TakeCaptured() {
  std::string taken;
  taken.swap(TheConsole().captured);
  return taken;
}

}  // namespace platform::console
