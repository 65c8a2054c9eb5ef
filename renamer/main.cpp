/*
 * Hands RunMsh to RunProgram, which starts the console first.
 */
#include "platform/run_end.h"
#include "renamer/msh.h"

int main(int argc, char** argv) { return platform::RunProgram(renamer::RunMsh, argc, argv); }
