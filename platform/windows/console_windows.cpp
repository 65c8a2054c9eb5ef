#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/windows/windows_internal.h"

// The console on Windows. Text goes out as bytes in the console's OEM code page, lines end
// with CR LF as the DOS programs' did, and the box rule that the program carries as U+2500
// is written as that code page's box-drawing byte (196 in code pages 437, 850 and 866).

namespace platform::console {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::int64_t kRedrawInterval = 50'000'000;  // nanoseconds
constexpr std::int64_t kNever = INT64_MIN / 2;
constexpr std::string_view kRule = "\u2500";
constexpr char kCtrlC = 3;

struct Console {
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::size_t used = 0;
  bool terminal = false;
  bool capturing = false;
  bool atLineStart = true;
  bool afterCarriageReturn = false;  // the last byte put out was a CR
  std::string captured;
  std::string oemRule;  // the rule as the console's code page writes it
  std::int64_t lastFlush = kNever;
  Progress progress;
  bool progressWaits = false;
  std::int64_t lastDrawn = kNever;
  std::int64_t drawingApart = kRedrawInterval;
};

Console& TheConsole() {
  static Console console;
  return console;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

std::string OemRule() {
  const wchar_t rule = L'\u2500';
  char bytes[8] = {};
  BOOL usedDefault = FALSE;
  const int count =
      WideCharToMultiByte(CP_OEMCP, 0, &rule, 1, bytes, sizeof bytes, nullptr, &usedDefault);
  if (count <= 0 || usedDefault) return "-";  // a code page without box-drawing characters
  return std::string(bytes, static_cast<std::size_t>(count));
}

// Writes all of text to standard output; a failure ends the run with 101.
void WriteOut(std::string_view text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!text.empty()) {
    DWORD put = 0;
    const DWORD wanted = text.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(text.size());
    if (out == nullptr || out == INVALID_HANDLE_VALUE ||
        !WriteFile(out, text.data(), wanted, &put, nullptr) || put == 0) {
      TheConsole().used = 0;
      throw RunEnd{101};
    }
    text.remove_prefix(put);
  }
}

void FlushBuffer(Console& console) {
  if (console.terminal) console.lastFlush = MonotonicNanoseconds();
  if (console.used == 0) return;
  const std::size_t used = std::exchange(console.used, 0);
  WriteOut(std::string_view(console.buffer.get(), used));
}

// Ctrl-C at the key wait ends the run as the interrupt does on the POSIX host (130).
[[noreturn]] void InterruptRun() { ExitProcess(130); }

void PutBytes(Console& console, std::string_view text) {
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

// Puts text out as the console shows it: a line feed after anything but a carriage return
// becomes CR LF, the rule the console's code page's own.
void Put(Console& console, std::string_view text) {
  if (!text.empty()) console.atLineStart = text.back() == '\n';
  if (console.capturing) {
    console.captured.append(text);
    return;
  }
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' && !(i > 0 ? text[i - 1] == '\r' : console.afterCarriageReturn)) {
      PutBytes(console, text.substr(from, i - from));
      PutBytes(console, "\r\n");
      from = i + 1;
    } else if (c == kRule[0] && text.substr(i, kRule.size()) == kRule) {
      PutBytes(console, text.substr(from, i - from));
      PutBytes(console, console.oemRule);
      i += kRule.size() - 1;
      from = i + 1;
    }
  }
  PutBytes(console, text.substr(from));
  if (!text.empty()) console.afterCarriageReturn = text.back() == '\r';
}

void PutProgress(Console& console) {
  if (!console.progressWaits) return;
  console.progressWaits = false;
  Put(console, "\r");
  Put(console, console.progress.draw(console.progress.numbers));
  if (console.terminal) console.lastDrawn = MonotonicNanoseconds();
}

void StartIntervals(Console& console) {
  console.lastFlush = kNever;
  console.lastDrawn = kNever;
  console.progressWaits = false;
  console.drawingApart = kRedrawInterval + MonotonicGrain();
}

// Clears the console's window through its own functions, the cursor to the top-left corner.
void ClearConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(out, &screen)) return;
  const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterA(out, ' ', cells, home, &done);
  FillConsoleOutputAttribute(out, screen.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(out, home);
}

}  // namespace

void Start() {
  windows::EndRunsAtControlEvents();
  Console& console = TheConsole();
  console.oemRule = OemRule();
  console.terminal = !console.capturing && IsConsole(STD_OUTPUT_HANDLE);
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
  if (!console.terminal) return;
  if (console.capturing) {
    Write("\x1b[H\x1b[2J");
    return;
  }
  PutProgress(console);
  FlushBuffer(console);
  ClearConsole();
  console.atLineStart = true;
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
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (GetConsoleMode(in, &saved)) {
    // One key, unechoed, with Ctrl-C as a key of its own.
    SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                   ENABLE_PROCESSED_INPUT));
    char key = 0;
    DWORD got = 0;
    const BOOL read = ReadConsoleA(in, &key, 1, &got, nullptr);
    FlushConsoleInputBuffer(in);  // the rest of a key that gives several characters
    SetConsoleMode(in, saved);
    if (read && got == 1 && key == kCtrlC && (saved & ENABLE_PROCESSED_INPUT) != 0) {
      InterruptRun();
    }
    return;
  }
  // One byte; the end of input or a failed read counts as the key, so no run hangs here.
  char key = 0;
  DWORD got = 0;
  ReadFile(in, &key, 1, &got, nullptr);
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
  console.terminal = IsConsole(STD_OUTPUT_HANDLE);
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
