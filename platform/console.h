#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The console: buffered standard output. Nothing goes to standard error. A write that fails
// ends the run with exit code 101 (SIGPIPE is ignored so that a closed pipe is reported).
// Only the main thread uses it.

namespace platform::console {

// Starts the console: ignores SIGPIPE and SIGXFSZ (so that a closed pipe or a file size limit
// is a failed write, not a silent death), finds out whether standard output is a terminal.
// Capturing for tests (platform/testing.h), once begun, goes on.
void Start();

// Writes text; a progress drawing still waiting is written first.
void Write(std::string_view text);
void WriteLine(std::string_view text = {});

// A drawing of the progress display: four numbers, and the function that draws them as the
// line's text (without the carriage return that takes the cursor to column 1) into line and
// gives how many of its bytes it used (at most line.size(), 255 or more). The console keeps
// the room for it, so that a drawing written on the way out of a run that is short of memory
// needs none.
struct Progress {
  std::size_t (*draw)(const std::array<std::int32_t, 4>& numbers, std::span<char> line) = nullptr;
  std::array<std::int32_t, 4> numbers{};
};

// The progress display: a line drawn at column 1 of the cursor's row over the drawing before
// it, for the eye only, so a drawing is made only when it is written. On a terminal progress
// is written (and flushed) when 50 ms have passed by the monotonic clock since a drawing was
// last written; otherwise, and always off a terminal, it waits in place of any drawing still
// waiting. A waiting drawing is written before anything else goes out (text, a cleared
// window, a flush, a key awaited), so that the screen shows at every write what drawing every
// time would have shown, and off a terminal no drawing is followed directly by another.
// Drawings that follow one another on one row must not get shorter.
void ShowProgress(const Progress& progress);

// Ends the line the cursor stands in when it is not at the start of one (a progress drawing,
// say, which is written first when it waits), so that what is written next starts on a row
// of its own.
void StartOwnLine();

// Clears the window and puts the cursor at its top-left corner: on a terminal the ANSI home
// and clear sequences, otherwise nothing; after KeepWindow nothing at all.
void ClearWindow();
// From now on the window is never cleared: a quiet run leaves the screen as it found it.
void KeepWindow();

// True when standard output is a terminal (or is captured as one).
bool IsTerminal();

// Holds text back: it is written before whatever is written next (text, a progress drawing,
// a new line begun), unless DropHeldBack drops it first. A flush leaves it held. A quiet run
// holds a base file's header back until it has something to show under it.
void HoldBack(std::string_view text);
// Drops the text held back; true when there was one, that is, when nothing has been written
// since HoldBack.
bool DropHeldBack();

// Writes out what is buffered, a waiting progress drawing included. On a terminal text is
// otherwise flushed when a write comes 50 ms or more after the last flush.
void Flush();

// Flushes, then waits for one key: on a terminal one key in raw mode, otherwise one byte of
// standard input; the end of input counts as a key. The terminal's interrupt key (Ctrl-C)
// ends the run as SIGINT would: the process dies of the signal.
void WaitForKey();

}  // namespace platform::console
