#pragma once
// A copy of the engine's table whose window, loading and archive slots record
// their calls: the shell's decisions show without a window or a loop.
#include <string>
#include <vector>

#include "sdk/ostrel_window.h"

namespace shell_test {

struct archive_item {
    std::u16string name;
    std::string bytes;
};

struct calls {
    std::vector<std::pair<UINT, UINT_PTR>> options; // option, value (on a null window)
    std::vector<UINT> window_flags;
    std::vector<void*> windows; // delegate parameters; the engine closes them at the end (a test that closes one clears this)
    std::vector<std::u16string> loads;
    std::vector<std::u16string> data_ready;
    std::vector<std::pair<UINT, UINT_PTR>> window_exec;
    std::vector<UINT> exec_codes;
    int callbacks_set = 0, handlers_attached = 0;
    std::vector<const unsigned char*> archives_opened;
    int archives_closed = 0;
    std::u16string script_url;
    void* script_loader = nullptr;
    // Answers.
    bool create_fails = false;
    std::vector<std::u16string> loads_that_fail;
    std::vector<archive_item> archive; // what an opened archive holds
    INT_PTR run_answer = 0, script_answer = 7;
};

calls& recorded();
// Installs the fake table with fresh records; the destructor puts the engine's back.
struct fake_table {
    fake_table();
    ~fake_table();
    OSTREL_API table;
};

} // namespace shell_test
