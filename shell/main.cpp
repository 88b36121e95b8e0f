// zelto: the shell. Everything it does lives in shell::run.
#include <uv.h>

#include "shell/run.h"

int main(int argc, char** argv) {
    // libuv keeps the process title in the memory of the arguments: it takes
    // them over here, before anything reads or changes it ("@process"'s title).
    argv = uv_setup_args(argc, argv);
    return shell::run(argc, argv);
}
