#pragma once

#include <string>
#include <string_view>

// The console: buffered standard output. Nothing goes to standard error. A write that fails
// ends the run with exit code 101 (SIGPIPE is ignored so that a closed pipe is reported).

namespace platform::console {

// Starts the console: ignores SIGPIPE and SIGXFSZ (so that a closed pipe or a file size limit
// is a failed write, not a silent death), finds out whether standard output is a terminal.
// Capturing for tests, once begun, goes on.
void Start();

void Write(std::string_view text);
void WriteLine(std::string_view text = {});

// Ends the line the cursor stands in when it is not at the start of one (a totals line drawn
// in place, say), so that what is written next starts on a row of its own.
void StartOwnLine();

// Clears the window and puts the cursor at its top-left corner: on a terminal the ANSI home
// and clear sequences, otherwise nothing.
void ClearWindow();

// Moves the cursor to column 1 of its row (a carriage return), so that a line can be redrawn.
void MoveToColumn1();

// Writes out what is buffered. On a terminal a redrawn line is otherwise flushed at most every
// 50 ms; the bytes written are the same either way.
void Flush();

// Flushes, then waits for one key: on a terminal one key in raw mode, otherwise one byte of
// standard input; the end of input counts as a key. The terminal's interrupt key (Ctrl-C)
// ends the run as SIGINT would: the process dies of the signal.
void WaitForKey();

// Tests: collect the output in memory instead of writing it (the terminal is then "no", and
// WaitForKey returns at once).
void CaptureForTests();
std::string TakeCaptured();
// Tests: back to standard output (what was captured and not taken is dropped).
void EndCaptureForTests();

}  // namespace platform::console
