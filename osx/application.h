#pragma once
// osx::application: the platform half of the application object, between
// the engine's html::application (which holds the stock style sheets) and the
// drawing back end's application. Making it is the
// engine's start-up: it chooses the desktop back end (GTK when a display
// opens, else headless), fills the name and key tables and the behavior
// registry, and starts the network clients. It runs the application loop on
// the main thread and keeps the fonts installed from memory.
//
// The loop: one GLib main context serves both back ends. A turn runs the
// script heartbeat (posted tasks and libuv passes), then one iteration of the
// context, which sleeps until something is due: a window event, a GLib timer
// (the views' timers, idle timers and frame sources), a libuv timer or I/O
// (the context watches libuv's descriptor), or a wake-up (posted work and
// post_quit wake it from any thread). An idle application so makes no turns.
// Script jobs left when a heartbeat's time slice ran out make the next wait 0.
#include <atomic>
#include <functional>
#include <memory>
#include "html/css/stock_styles.h"

namespace desktop {
class backend;
}

namespace osx {

class application : public html::application {
public:
    application();
    ~application() override;

    // The one application of the process, or null.
    static application* instance;

    // Finds or makes the family; a face of that weight and italic flag
    // already there answers true. Otherwise a new face holding a copy of the
    // bytes is handed to construct_font_collection_for, and kept (answering
    // true) when that answers true.
    bool install_font(const tool::ustring& family, int weight, bool italic, tool::bytes data) override;
    // The desktop's user-interface font: fontconfig's match of the family the
    // back end names (headless: "sans-serif"), at the desktop's size.
    void get_system_font(tool::ustring& family, int& size, unsigned& weight, bool& italic) override;
    using gool::application::get_system_font;

    // The family installed from memory under that name (case kept); null when none.
    memory_font_family* memory_family(tool::wchars name) const;
    // Among the family's faces the one with the smallest
    // 10000 × |italic difference| + |weight difference|, the earlier on a tie;
    // null when the family has no faces.
    static const memory_font_variant* best_face(const memory_font_family& family, int weight, bool italic);

    // Runs turns until post_quit or stop; answers the code (0 after stop or
    // post_quit(0)). A quit posted before the run ends it at once. May run
    // again after it returned.
    int run() override;
    // Stores the code; the loop ends at the end of the turn. Any thread.
    void post_quit(int code) override;
    // Ends the loop without a code: run answers 0. Any thread.
    void stop();
    // A quit or stop waits for the loop: nested loops (modal windows, a
    // script's doEvent, drags) end so that the run can see it.
    bool quitting() const;
    // One turn of the loop: the heartbeat, then one wait until something is
    // due, of at most `longest_ms` (no bound when negative). run turns
    // without a bound; callers that step the loop themselves keep the default.
    // True when something was dispatched.
    bool turn(int longest_ms = max_wait_ms);
    static constexpr int max_wait_ms = 8;
    static constexpr int no_bound = -1;
    // How long the next wait of a turn may last at most, in ms (-1: until an
    // event): `longest_ms`, 0 while script jobs are still queued, shortened
    // to the next libuv timer. GLib's own timers shorten it further.
    static int next_wait(int longest_ms);
    // Ends the loop's current or next wait at once; any thread.
    static void wake();

    // A script window (osx::create_frame); null when it cannot be made. The
    // window's native view keeps the view.
    html::view* create_frame(const html::window_params& params) override;
    html::view* create_dialog(const html::window_params& params) override { return create_frame(params); }

    desktop::backend* backend() const;

    // Scripts can always be stopped: SIGINT and SIGTERM end the loop with
    // 128 + the signal's number, through GLib's signal watches; while a
    // script keeps the loop busy, the script runtime's interrupt check asks
    // (poll_signals) whether one came and whether a window's close button
    // was pressed, and stops the script.
    bool on_loop_thread() const;
    // Handles the signals that came while the loop could not turn.
    void poll_signals();

private:
    std::atomic<int> exit_code;
    void* signal_watch[4] = {};    // GSource*: SIGINT, SIGTERM on the main context, then on busy_context
    void* busy_context = nullptr; // GMainContext* that only poll_signals turns
    // Ends the process when the loop's thread does not take a signal in time.
    std::unique_ptr<class signal_deadline> deadline;
    tool::handle<tool::resource> chosen; // keeps the back end
    void* libuv_watch = nullptr;         // the GLib source over libuv's descriptor
    void watch_libuv();
};

// The application, made on first use: for a graphics layer below 4 (engine
// option 9) the platform application (osx/platform_application.h), which
// reports no graphics capabilities to the host; else the raster back end's.
gool::application* app_factory();

// File thumbnails: none on this platform; answers 0 and never calls back.
int load_file_thumbnail(const tool::ustring& path, gool::geom::size_t<int> size,
                        const std::function<void(gool::bitmap*)>& done);

} // namespace osx
