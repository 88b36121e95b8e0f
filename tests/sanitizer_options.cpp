// Linked into every GoogleTest executable: allocation failures must reach
// the code as null, not abort the sanitizer, whether the executable runs
// under CTest or alone.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

// Leaks of the system's sound libraries, which the sound library opens at
// run time where they are installed; not ours to free (the programs the tests
// start read the same list from tests/sound_libraries.supp):
// - ALSA keeps its configuration tree for the life of the process once a
//   device was probed, some 20 KB, also when no device exists.
// - Where the PulseAudio client library is installed, the sound library
//   tries a server first; when none answers (the tests have none) it frees
//   the client's main loop but not the client context made on it, 40 KB a
//   probe, all of it allocated inside the client library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libasound.so\n"
           "leak:libpulse.so\n"
           "leak:libpulsecommon-\n";
}
