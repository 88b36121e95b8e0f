#pragma once
// The shell's start-up, from the command line to the exit code: engine
// options, the debug switch, the argument store, then the packed application,
// the start file of the command line or beside the executable, or the
// built-in about application; a script runs without a window, a document
// opens one window and runs the application loop.
#include <vector>

namespace shell {

int run(int argc, char** argv);
// The same with the packed application's archive given (empty: not packed).
int run(int argc, char** argv, const std::vector<unsigned char>& packed);

} // namespace shell
