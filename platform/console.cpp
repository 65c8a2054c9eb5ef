#include "platform/console.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/console_host.h"
#include "platform/run_end.h"
#include "platform/testing.h"

namespace platform::console {
namespace {

// The console gets some lines a base file (its progress is drawn, not written, line by line).
constexpr std::size_t kBufferSize = 64 * 1024;
// A drawing is one line of text.
constexpr std::size_t kDrawingRoom = 256;
// Text in the host's shown form goes to the buffer a piece of this size at most.
constexpr std::size_t kShownRoom = 4096;
// What a terminal gets at most: a redraw, or a flush of other text, every 50 ms.
constexpr std::int64_t kRedrawInterval = 50'000'000;  // nanoseconds
// A reading long before any other: the first drawing is due at once.
constexpr std::int64_t kNever = INT64_MIN / 2;

struct Console {
  // What is written and not yet out. The buffer, the room for a drawing and for text in the
  // host's shown form are the console's own, so that writing needs no memory: the report of
  // memory that cannot be had goes out this way too.
  char buffer[kBufferSize];
  std::size_t used = 0;
  bool terminal = false;
  bool capturing = false;
  bool atLineStart = true;  // the last byte written ended a line (or nothing has been written)
  std::string captured;
  char drawing[kDrawingRoom];
  char shown[kShownRoom];
  std::int64_t lastFlush = kNever;
  // The progress drawing that waits to be written, if progressWaits; when a drawing was last
  // written (on a terminal), and how far apart two must be by the monotonic clock, whose
  // readings may lag the true time by its grain.
  Progress progress;
  bool progressWaits = false;
  std::int64_t lastDrawn = kNever;
  std::int64_t drawingApart = kRedrawInterval;
  bool keepWindow = false;
  // Text held back to go out before whatever is written next, if held.
  std::string heldBack;
  bool held = false;
};

Console& TheConsole() {
  static Console console;
  return console;
}

// Writes all of text to standard output; a failure ends the run with 101 (nothing can be
// reported on a console that cannot be written).
void WriteOut(std::string_view text) {
  if (!host::WriteOut(text)) {
    TheConsole().used = 0;
    throw RunEnd{101};
  }
}

// Everything written so far is out when this returns.
void FlushBuffer(Console& console) {
  if (console.terminal) console.lastFlush = MonotonicNanoseconds();
  if (console.used == 0) return;
  const std::size_t used = std::exchange(console.used, 0);
  WriteOut(std::string_view(console.buffer, used));
}

// Puts bytes in the buffer, writing a full buffer out.
void PutBytes(Console& console, std::string_view bytes) {
  if (console.used + bytes.size() > kBufferSize) {
    FlushBuffer(console);
    if (bytes.size() >= kBufferSize) {
      WriteOut(bytes);
      return;
    }
  }
  if (!bytes.empty()) std::memcpy(console.buffer + console.used, bytes.data(), bytes.size());
  console.used += bytes.size();
}

// Puts text in the capture, or in the buffer as the host's console shows it.
void Put(Console& console, std::string_view text) {
  if (!text.empty()) console.atLineStart = text.back() == '\n';
  if (console.capturing) {
    console.captured.append(text);
    return;
  }
  while (!text.empty()) PutBytes(console, host::ShownForm(text, std::span<char>(console.shown)));
}

// Puts the text held back, if there is one.
void PutHeldBack(Console& console) {
  if (!console.held) return;
  console.held = false;
  Put(console, console.heldBack);
}

// Puts the waiting progress drawing, if there is one, after a carriage return (and the text
// held back before it).
void PutProgress(Console& console) {
  PutHeldBack(console);
  if (!console.progressWaits) return;
  console.progressWaits = false;
  Put(console, "\r");
  const std::size_t drawn =
      console.progress.draw(console.progress.numbers, std::span<char>(console.drawing));
  Put(console, std::string_view(console.drawing, std::min(drawn, kDrawingRoom)));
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
  host::Prepare();
  Console& console = TheConsole();
  console.terminal = !console.capturing && host::OutputIsTerminal();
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
  PutHeldBack(console);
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
  Console& console = TheConsole();
  if (!console.terminal || console.keepWindow) return;
  if (!console.capturing) {
    PutProgress(console);
    FlushBuffer(console);
    if (host::ClearWindowItself()) {
      console.atLineStart = true;
      return;
    }
  }
  Write("\x1b[H\x1b[2J");
}

void KeepWindow() { TheConsole().keepWindow = true; }

bool IsTerminal() { return TheConsole().terminal; }

void HoldBack(std::string_view text) {
  Console& console = TheConsole();
  console.heldBack.assign(text);
  console.held = true;
}

bool DropHeldBack() { return std::exchange(TheConsole().held, false); }

void Flush() {
  Console& console = TheConsole();
  // What is held back is not written yet: a flush leaves it held.
  if (console.progressWaits) PutProgress(console);
  if (!console.capturing) FlushBuffer(console);
}

void WaitForKey() {
  Flush();
  if (TheConsole().capturing) return;
  host::WaitForKey();
}

void CaptureForTests(CaptureAs as) {
  Console& console = TheConsole();
  console.capturing = true;
  console.terminal = as == CaptureAs::Terminal;
  console.used = 0;
  console.captured.clear();
  console.atLineStart = true;
  console.held = false;
  console.keepWindow = false;
  StartIntervals(console);
}

void EndCaptureForTests() {
  Console& console = TheConsole();
  console.capturing = false;
  console.captured.clear();
  console.terminal = host::OutputIsTerminal();
  console.atLineStart = true;
  console.held = false;
  console.keepWindow = false;
  StartIntervals(console);
}

std::string TakeCaptured() {
  Console& console = TheConsole();
  if (console.progressWaits) PutProgress(console);
  std::string taken;
  taken.swap(console.captured);
  return taken;
}

}  // namespace platform::console
