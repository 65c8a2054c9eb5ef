#pragma once

// The checker program.

namespace checker {

// One run of vettrix: start-up, the info screen, the options and the configuration, the
// banner, then the usage text (no argument) or the check of the selected base files. Gives
// 0 for a completed run, whatever faults were found; fatal errors end it with their code.
int RunVettrix(int argc, char** argv);

}  // namespace checker
