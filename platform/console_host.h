#pragma once

#include <string>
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
// text as the host's console shows it: on POSIX text itself; on Windows with CR LF line ends
// and the box rule in the console's code page, built in scratch.
std::string_view ShownForm(std::string_view text, std::string& scratch);
// Clears the window through the console's own means and gives true; false where the ANSI
// sequences do that instead.
bool ClearWindowItself();
// Waits for one key (the output has been flushed): on a terminal one key in raw mode, otherwise
// one byte of standard input, the end of input counting as a key. The interrupt key ends the
// run as the interrupt would.
void WaitForKey();

}  // namespace platform::console::host
