#pragma once
// Functions of a shared library bound on first call instead of at load.
// A library the first frame seldom needs (ICU, TLS, WebP, archives, spelling)
// costs every start its loading and relocation when linked; bound on first
// use it costs a start nothing. A file of entries defines each function the
// engine calls under the name the library's header declares, so callers are
// unchanged and the compiler checks each entry against that declaration:
//
//   tool::lazy_library jpeg("libjpeg.so.62");
//   LAZY_ENTRY(jpeg, void, jpeg_destroy_decompress, (j_decompress_ptr c), (c))
//
// A program that links the library itself gets the same copy: the library
// is opened by its soname, and an open library is shared.
#include <atomic>

namespace tool {

class lazy_library {
public:
    // Constant-initialised: entries work from any static constructor.
    explicit constexpr lazy_library(const char* soname) : soname_(soname) {}

    // The library's function `name`, the library opened (its symbols kept to
    // itself) on the first call. Without either the process cannot go on, as
    // it could not have started with the library linked: a message naming
    // both, then abort.
    void* function(const char* name);

private:
    const char* soname_;
    std::atomic<void*> handle_{nullptr};
};

} // namespace tool

#define LAZY_ENTRY_QUOTE(name) #name
#define LAZY_ENTRY_NAME(name) LAZY_ENTRY_QUOTE(name)
// Defines the C function `name` with the parameters `params` of the header's
// declaration, calling the library's own with `args`.
#define LAZY_ENTRY(library, ret, name, params, args)                                                     \
    extern "C" ret name params {                                                                         \
        using function = ret(*) params;                                                                  \
        static const function f = reinterpret_cast<function>((library).function(LAZY_ENTRY_NAME(name))); \
        return f args;                                                                                   \
    }
