#pragma once

#include <span>
#include <string_view>

// What the console needs of its host, beside what every host shares (the buffer, the progress
// drawing and its interval, capturing for tests): one implementation per host. Nothing above
// platform/ includes this.

namespace platform::console::host {

// Makes standard output ready for the run (on POSIX a closed pipe or a file size limit becomes
// a failed write rather than a silent death; on Windows the control events end the run).
void Prepare();
// True when standard output is a terminal (a console window).
bool OutputIsTerminal();
// Writes all of bytes to standard output; false when that fails.
bool WriteOut(std::string_view bytes);
// Takes the front of text as the host's console shows it, and leaves the rest in text: on POSIX
// all of text as it is; on Windows as much as fits in room (64 bytes or more), with CR LF line
// ends and the box rule in the console's code page, written there.
std::string_view ShownForm(std::string_view& text, std::span<char> room);
// Clears the window through the console's own means and gives true; false where the ANSI
// sequences do that instead.
bool ClearWindowItself();
// Waits for one key (the output has been flushed): on a terminal one key in raw mode, otherwise
// one byte of standard input, the end of input counting as a key. The interrupt key ends the
// run as the interrupt would.
void WaitForKey();

}  // namespace platform::console::host
