#include <algorithm>
#include <cstring>
#include <string>

#include "platform/console_host.h"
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
[[noreturn]] void InterruptRun() { ExitProcess(130); }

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

}  // namespace platform::console::host
