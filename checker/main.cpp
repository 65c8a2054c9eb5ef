/*
 * Runs checker::RunVettrix through platform::RunProgram and returns its result as the exit code.
 */
#include "checker/vettrix.h"
#include "platform/run_end.h"

int main(int argc, char** argv) { return platform::RunProgram(checker::RunVettrix, argc, argv); }
