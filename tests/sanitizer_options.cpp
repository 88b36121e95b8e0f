// Linked into every GoogleTest executable: allocation failures must reach
// the code as null, not abort the sanitizer, whether the executable runs
// under CTest or alone.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

// The sound library (ALSA, opened by miniaudio) keeps its configuration tree
// for the life of the process once a device was probed, some 20 KB, also
// when no device exists: not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libasound.so\n"; }
