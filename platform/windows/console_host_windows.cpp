#include <algorithm>
#include <cstring>
#include <string>

#include "platform/console_host.h"
#include "platform/ending_signals.h"
#include "platform/run_end.h"
#include "platform/testing.h"
#include "platform/windows/windows_internal.h"

// The console on Windows. Text goes out as bytes in the console's OEM code page, lines end
// with CR LF as the DOS programs' did, and the box rule that the program carries as U+2500
// is written as that code page's box-drawing byte (196 in code pages 437, 850 and 866).

namespace platform::console::host {
namespace {

constexpr std::string_view kRule = "\u2500";
constexpr char kCtrlC = 3;

// What the output stream has come to: the rule in the console's code page, and whether the
// last byte put out was a CR (so that a line feed after it stays as it is).
struct Output {
  std::string oemRule = "-";
  bool afterCarriageReturn = false;
};

Output& TheOutput() {
  static Output output;
  return output;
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

// Ctrl-C at the key wait ends the run as the interrupt does on the POSIX host (130).
[[noreturn]] void InterruptRun() { throw RunEnd{130}; }

// How often a wait on a pipe looks for its byte, where nothing else tells it one has come.
constexpr DWORD kPipeLookMilliseconds = 50;

// Waits for one key of standard input (in) while the ending signals are held, and gives whether
// it was Ctrl-C where the console takes that for the interrupt. An ending event recorded ends
// the wait; so do the end of input and a failed read, which count as the key: no run hangs here.
bool ReadOneKey(HANDLE in) {
  const HANDLE wake = windows::EndingSignalWake();
  DWORD saved = 0;
  if (GetConsoleMode(in, &saved)) {
    // One key, unechoed, with Ctrl-C as a key of its own.
    SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                   ENABLE_PROCESSED_INPUT));
    char key = 0;
    const HANDLE waits[] = {in, wake};
    while (key == 0 && RecordedSignal() == 0 &&
           WaitForMultipleObjects(wake != nullptr ? 2 : 1, waits, FALSE, INFINITE) ==
               WAIT_OBJECT_0) {
      INPUT_RECORD record{};
      DWORD read = 0;
      if (!ReadConsoleInputA(in, &record, 1, &read) || read == 0) break;
      // A key that gives a character (not a shift key, not a mouse or window event).
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
        key = record.Event.KeyEvent.uChar.AsciiChar;
      }
    }
    FlushConsoleInputBuffer(in);  // the rest of a key that gives several characters
    SetConsoleMode(in, saved);
    return key == kCtrlC && (saved & ENABLE_PROCESSED_INPUT) != 0;
  }
  if (GetFileType(in) == FILE_TYPE_PIPE) {
    // A read of a pipe is not broken off by an event: the byte is looked for until it is there
    // (or the pipe's end, a failed look), or an event is recorded.
    DWORD available = 0;
    while (RecordedSignal() == 0 && PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) &&
           available == 0) {
      if (wake != nullptr) {
        WaitForSingleObject(wake, kPipeLookMilliseconds);
      } else {
        Sleep(kPipeLookMilliseconds);
      }
    }
    if (RecordedSignal() != 0) return false;
  }
  // One byte.
  char key = 0;
  DWORD got = 0;
  ReadFile(in, &key, 1, &got, nullptr);
  return false;
}

}  // namespace

void Prepare() {
  windows::EndRunsAtControlEvents();
  TheOutput().oemRule = OemRule();
}

bool OutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool WriteOut(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD wanted = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (out == nullptr || out == INVALID_HANDLE_VALUE ||
        !WriteFile(out, bytes.data(), wanted, &put, nullptr) || put == 0) {
      return false;
    }
    bytes.remove_prefix(put);
  }
  return true;
}

std::string_view ShownForm(std::string_view& text, std::span<char> room) {
  Output& output = TheOutput();
  // One character gives at most the rule in the code page or a CR LF: it is taken only while
  // that much room is left.
  const std::size_t most = std::max<std::size_t>(2, output.oemRule.size());
  std::size_t used = 0;
  std::size_t i = 0;
  for (; i < text.size() && used + most <= room.size(); ++i) {
    const char c = text[i];
    if (c == '\n' && !(i > 0 ? text[i - 1] == '\r' : output.afterCarriageReturn)) {
      room[used++] = '\r';
      room[used++] = '\n';
    } else if (c == kRule[0] && text.substr(i, kRule.size()) == kRule) {
      std::memcpy(room.data() + used, output.oemRule.data(), output.oemRule.size());
      used += output.oemRule.size();
      i += kRule.size() - 1;
    } else {
      room[used++] = c;
    }
  }
  if (i > 0) output.afterCarriageReturn = text[i - 1] == '\r';
  text.remove_prefix(i);
  return std::string_view(room.data(), used);
}

bool ClearWindowItself() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(out, &screen)) return true;  // nothing to clear
  const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterA(out, ' ', cells, home, &done);
  FillConsoleOutputAttribute(out, screen.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(out, home);
  return true;
}

void WaitForKey() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  bool interrupt = false;
  {
    // A control event that ends the run (Ctrl-C, Ctrl-Break, the window closed) ends the wait
    // instead, so that the console gets its mode back before the run ends by it.
    const EndingSignalsHeld held;
    interrupt = ReadOneKey(in);
  }
  if (const int signal = RecordedSignal(); signal != 0) throw RunEnd{128 + signal};
  // With the console's own processing off, Ctrl-C arrives as a key: it ends the run as the
  // interrupt it stands for would, before anything is checked or changed.
  if (interrupt) InterruptRun();
}

}  // namespace platform::console::host
