#include "fake_table.h"

#include <algorithm>
#include "shell/packed.h"

namespace shell_test {

namespace {

calls* current = nullptr;
// Only the addresses of these two matter, as non-null handles. All windows share one, so the
// recorded param is what tells them apart.
char window_token;
char archive_token;

BOOL set_option(HWINDOW hwnd, UINT option, UINT_PTR value) {
    // Only options set without a window are recorded; those for a single window are just accepted.
    if (!hwnd) current->options.push_back({option, value});
    return 1;
}

HWINDOW create_window(UINT flags, const tagRECT*, void*, void* param, HWINDOW) {
    current->window_flags.push_back(flags);
    current->windows.push_back(param);
    return current->create_fails ? nullptr : &window_token;
}

BOOL load_file(HWINDOW, const OSTREL_CHAR* url) {
    std::u16string u(url);
    // Recorded before the answer is chosen, so loads made to fail are listed too.
    current->loads.push_back(u);
    return std::find(current->loads_that_fail.begin(), current->loads_that_fail.end(), u) ==
           current->loads_that_fail.end();
}

BOOL data_ready(HWINDOW, const OSTREL_CHAR* uri, const BYTE* data, UINT length) {
    // Joins both parts, as in "a.htm=hi", widening each byte to one UTF-16 unit, which suits ASCII
    // data.
    current->data_ready.push_back(std::u16string(uri) + u"=" +
                                  std::u16string(reinterpret_cast<const char*>(data),
                                                 reinterpret_cast<const char*>(data) + length));
    return 1;
}

void set_callback(HWINDOW, OSTREL_HOST_CALLBACK, void*) { ++current->callbacks_set; }
INT attach_handler(HWINDOW, ELEMENT_PROC*, void*, UINT) { return ++current->handlers_attached, 0; }

void* open_archive(const BYTE* data, UINT length) {
    current->archives_opened.push_back(data);
    // A test without archive items makes the opening fail.
    return current->archive.empty() ? nullptr : &archive_token;
}
BOOL close_archive(void*) { return ++current->archives_closed, 1; }
// Hands out pointers into the record's own items, so they hold only while that list is unchanged.
// The outputs are left alone when the name is not found.
BOOL archive_item_of(void* a, const OSTREL_CHAR* name, const BYTE** data, UINT* length) {
    for (const archive_item& item : current->archive)
        if (item.name == name) {
            *data = reinterpret_cast<const BYTE*>(item.bytes.data());
            *length = UINT(item.bytes.size());
            return 1;
        }
    return 0;
}

// Succeeds, but with no root element.
INT root(HWINDOW, HELEMENT* out) { return *out = nullptr, 1; }

INT_PTR exec(UINT code, UINT_PTR a1, UINT_PTR a2) {
    // Each code is recorded first; the test chooses the answers for the two run codes, and codes
    // not named here get 0.
    current->exec_codes.push_back(code);
    if (code == OSTREL_EXEC_START) return 1;
    if (code == OSTREL_EXEC_RUN) return current->run_answer;
    if (code == OSTREL_EXEC_RUN_SCRIPT) {
        current->script_url = reinterpret_cast<const char16_t*>(a1);
        current->script_loader = reinterpret_cast<void*>(a2);
        return current->script_answer;
    }
    return 0;
}

INT_PTR window_exec(HWINDOW, UINT code, UINT_PTR a1, UINT_PTR) {
    current->window_exec.push_back({code, a1});
    return 1;
}

} // namespace

calls& recorded() { return *current; }

fake_table::fake_table() : table(*OstrelAPI()) {
    // The application archive may be held from an earlier test's table: it
    // closes through the table that opened it.
    shell::open_app_archive(nullptr, 0);
    current = new calls;
    table.OstrelSetOption_api = &set_option;
    table.OstrelCreateWindow_api = &create_window;
    table.OstrelLoadFile_api = reinterpret_cast<decltype(table.OstrelLoadFile_api)>(&load_file);
    table.OstrelDataReady_api = reinterpret_cast<decltype(table.OstrelDataReady_api)>(&data_ready);
    table.OstrelSetCallback_api = reinterpret_cast<decltype(table.OstrelSetCallback_api)>(&set_callback);
    table.OstrelWindowAttachEventHandler_api =
        reinterpret_cast<decltype(table.OstrelWindowAttachEventHandler_api)>(&attach_handler);
    table.OstrelOpenArchive_api = reinterpret_cast<decltype(table.OstrelOpenArchive_api)>(&open_archive);
    table.OstrelCloseArchive_api = reinterpret_cast<decltype(table.OstrelCloseArchive_api)>(&close_archive);
    table.OstrelGetArchiveItem_api = reinterpret_cast<decltype(table.OstrelGetArchiveItem_api)>(&archive_item_of);
    table.OstrelGetRootElement_api = &root;
    table.OstrelExec_api = &exec;
    table.OstrelWindowExec_api = &window_exec;
    // Points into this object, which must therefore stay where it is until the destructor has run.
    ostrel::api_table() = &table;
}

fake_table::~fake_table() {
    // The engine closes the windows still open: their handler goes, then their engine.
    for (void* w : current->windows) {
        // The cast back from void* holds only if the window was passed as an ostrel::window
        // pointer.
        auto* window = static_cast<ostrel::window*>(w);
        window->detached(nullptr);
        window->on_engine_destroyed();
    }
    // An archive opened through this table closes through it, not the engine's.
    shell::open_app_archive(nullptr, 0);
    ostrel::api_table() = OstrelAPI();
    delete current;
    current = nullptr;
}

} // namespace shell_test
