// A file as the shell reads its own executable: the trailer splits it, and the
// archive part is read as the application archive is, every item included.
#include <cstddef>
#include <cstdint>

#include "shell/packed.h"
#include "tool/debug.h"
#include "tool/sar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every damaged archive reports once; at thousands of archives a second
    // those lines would be all the fuzzer does.
    static bool quiet = (tool::setup_debug_output(nullptr, nullptr), true);
    (void)quiet;
    shell::packed_parts parts = shell::split_packed(data, size);
    if (parts.executable.length + parts.archive.length > size) __builtin_trap();
    if (!parts.archive.length) return 0;
    tool::sar archive(tool::bytes(parts.archive.data, size_t(parts.archive.length)));
    for (const char16_t* name : {u"run.js", u"main.htm", u"index.htm", u"//index.htm"}) (void)archive.get(name);
    for (int i = 0; i < archive.items.size(); ++i) (void)archive.get(i);
    return 0;
}
