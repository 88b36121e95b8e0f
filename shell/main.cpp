// zelto: the shell. Everything it does lives in shell::run.
#include "shell/run.h"

int main(int argc, char** argv) { return shell::run(argc, argv); }
