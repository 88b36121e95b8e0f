#include "shell/run.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/packed.h"
#include "shell/start.h"
#include "shell/zelto.h"
#include "tool/environment.h"
#include "tool/url.h"
#include "tool/wildcard.h"

// The built-in about application: the archive of shell/about/, made at build time.
extern const unsigned char shell_about_archive[];
extern const std::size_t shell_about_archive_size;

namespace shell {

namespace {

tool::ustring file_url(const tool::ustring& path) {
    if (tool::wildcard_match(path.chars(), u"this://app/*") == 0) return path;
    return tool::ustring(tool::url::path_to_file_url(path.chars()));
}

// The application object keeps the command line too: "@process" argv and
// "@env" arguments() read it there. Handed over once the start is known and
// before its scripts run (the first window makes the application object).
void hand_over_arguments() {
    std::vector<const OSTREL_CHAR*> strings;
    for (const tool::ustring& a : argument_store()) strings.push_back(a.c_str());
    ostrel::api().OstrelExec_api(OSTREL_EXEC_START, UINT_PTR(strings.size()), UINT_PTR(strings.data()));
}

// A termination signal ends the loop with every script stopped and the
// window still open. The window then closes as a program closes it, so that
// its document's close handlers run (a page saves its work on unload); a
// handler that has not returned after a few seconds does not keep the process
// from ending.
void close_after_signal(HWINDOW hwnd, int code) {
    constexpr auto handlers_time = std::chrono::seconds(3);
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, handlers_time, [&] { return closed; })) std::_Exit(code);
    });
    ostrel::api().OstrelWindowExec_api(hwnd, OSTREL_WINDOW_SET_STATE, 0, 1);
    {
        std::lock_guard<std::mutex> lock(m);
        closed = true;
    }
    cv.notify_one();
    guard.join();
}

int run_script(const tool::ustring& url) {
    hand_over_arguments();
    tool::ustring u = file_url(url);
    return int(ostrel::api().OstrelExec_api(OSTREL_EXEC_RUN_SCRIPT, UINT_PTR(u.c_str()),
                                            UINT_PTR(&primordial_loader)));
}

} // namespace

int run(int argc, char** argv) { return run(argc, argv, archive_copy()); }

int run(int argc, char** argv, const std::vector<unsigned char>& packed) {
    const OSTREL_API& api = ostrel::api();
    api.OstrelSetOption_api(nullptr, OSTREL_OPTION_GFX_LAYER, 5);
    api.OstrelSetOption_api(nullptr, OSTREL_OPTION_RUNTIME_FEATURES, 15);
    api.OstrelSetOption_api(nullptr, OSTREL_OPTION_ALWAYS_TRUE, 1);
    // Documents and window-less scripts alike reach the shell as "zelto".
    api.OstrelSetGlobalAsset_api(zelto::shell_asset());

    tool::ustring home = tool::get_home_dir(tool::ustring());
    bool debug = debug_from_environment(std::getenv("zelto-debug"));
    std::vector<tool::ustring>& args = argument_store();
    args.clear();
    for (int i = 0; i < argc; ++i) {
        const char* a = argv ? argv[i] : nullptr;
        if (a && std::strcmp(a, "--debug") == 0) debug = true;
        args.push_back(a ? tool::ustring(tool::chars(a)) : tool::ustring());
    }

    // The window lives until the engine reports it gone. Main holds a
    // reference of its own until the loop ends: a document's script may
    // close the window while it loads (a timer firing under a modal box),
    // and the engine's report then drops the window's references.
    zelto* window = nullptr;
    struct held {
        zelto*& w;
        ~held() {
            if (w) w->asset_release();
        }
    } hold{window};
    auto make_window = [&] {
        if (!window) {
            window = new zelto(window_flags(debug));
            window->asset_add_ref();
            hand_over_arguments(); // before the first document's scripts read them
        }
        return window;
    };
    bool shown = false;

    if (!packed.empty() && open_app_archive(packed.data(), packed.size())) {
        if (app_archive_item(u"run.js").length) return run_script(u"this://app/run.js");
        zelto* w = make_window();
        shown = w->load_file(u"this://app/main.htm") || w->load_file(u"this://app/index.htm");
    }

    // The about copy must outlive the archive opened over it.
    std::vector<unsigned char> about;
    if (!shown) {
        start_candidate c = find_start(args, home);
        if (c.kind == start_kind::script) return run_script(c.path);
        if (c.kind == start_kind::document) {
            make_window()->load_file(file_url(c.path).c_str()); // a failed load still opens the window
        } else {
            about.assign(shell_about_archive, shell_about_archive + shell_about_archive_size);
            zelto* w = make_window();
            open_app_archive(about.data(), about.size());
            w->load_file(u"this://app/about.htm");
        }
    }

    {
        ostrel::element_holder root(window->root());
        api.OstrelWindowExec_api(window->get_hwnd(), OSTREL_WINDOW_SET_STATE, 1, 0);
    }
    int code = int(api.OstrelExec_api(OSTREL_EXEC_RUN, 0, 0));
    if (code == 128 + SIGTERM || code == 128 + SIGINT) close_after_signal(window->get_hwnd(), code);
    return code;
}

} // namespace shell
