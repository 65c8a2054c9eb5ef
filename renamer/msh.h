#pragma once

// msh, the base renamer: renames every base file of a directory from one base mask to another.

namespace renamer {

// The whole run: msh <basepath> [oldmask [newmask]]. Gives 0 after the usage text; every other
// end goes through EndRun or FatalError and does not return.
int RunMsh(int argc, char** argv);

}  // namespace renamer
