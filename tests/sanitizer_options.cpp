// Linked into every GoogleTest executable: allocation failures must reach
// the code as null, not abort the sanitizer, whether the executable runs
// under CTest or alone. (The leaks not to report are built into every
// program of the sanitizer build: cmake/leaks.supp.)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

