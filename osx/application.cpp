#include "osx/application.h"
#include "osx/clipboard.h"
#include "osx/file_icons.h"
#include "osx/key_tables.h"
#include "osx/system_colors.h"
#include "osx/text_services.h"
#include "osx/theme.h"
#include "osx/view.h"
#include "osx/window.h"
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/runtime/interrupt.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/resolution_provider.h"
#include "html/behaviors/ctl_factory.h"
#include "html/behaviors/families.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/paint/element_painter.h"
#include "html/view/event.h"
#include "html/view/user_exit.h"
#include "osx/screens.h"
#include "platform/desktop/backend.h"
#include "platform/fonts/matcher.h"
#include "tool/async/dispatch.h"
#include "tool/hash.h"
#include "tool/net/http_client.h"
#include "tool/utf8.h"
#include "xgl/application.h"
// After the engine's headers: libuv brings the terminal macros (VMIN...).
#include <glib.h>
#include <glib-unix.h>
#include <uv.h>
#include <csignal>
#include <cerrno>
#include <semaphore.h>

namespace osx {

application* application::instance = nullptr;

namespace {

constexpr int undefined_code = int(0x80000000u);
constexpr int stop_code = int(0x80000001u); // left without a code

// The name tables, key tables, the behavior registry and the network clients:
// once per process, whatever number of application objects is made.
void register_once() {
    static bool done = false;
    if (done) return;
    done = true;
    html::init_symbols(true);
    html::init_painting();
    osx::install_key_tables();
    if (html::ctl_factory::count() > 0) html::ctl_factory::clear();
    // A later factory under a name already registered replaces the earlier
    // one: this order decides which wins.
    html::behavior::init_buttons();
    html::behavior::init_frame();
    html::behavior::init_hyperlink();
    html::behavior::init_htmlarea();
    html::behavior::init_edits();
    html::behavior::init_selects();
    html::behavior::init_image();
    html::behavior::init_datetime();
    html::behavior::init_masked_edit();
    html::behavior::init_bars();
    html::behavior::init_menu();
    html::behavior::init_numeric_edit();
    html::behavior::init_gestures();
    html::behavior::init_scrollbar();
    html::behavior::init_table_ctl();
    html::behavior::init_lists();
    html::behavior::init_virtual_list();
    html::behavior::init_effects();
    html::behavior::init_lottie();
    html::behavior::init_richtext();
    html::behavior::init_plaintext();
    html::behavior::init_terminal();
    html::behavior::init_output();
    // The camera registers first: the video factories follow it.
    html::behavior::init_camera();
    html::behavior::init_media();
    html::behavior::init_pager();
    qjs::init_reactor();
    tool::net::init();
}

// The GLib loop depth at which the turn under way dispatches; a dispatch
// deeper than that runs in a loop of someone else's (a native modal dialog),
// which does not serve libuv.
thread_local int turn_depth = -1;

// A source over libuv's descriptor: ready when libuv has I/O, so the wait
// ends; the next turn's heartbeat serves it. A loop that does not turn
// ours would find it ready again at once, and spin at full speed while
// sources of lower priority (the dialog's drawing) never run: there it
// stops watching until our next turn.
struct libuv_source {
    GSource base;
    gpointer tag;
    bool quiet;
};

gboolean libuv_ready(GSource* s, GSourceFunc, gpointer) {
    auto* u = reinterpret_cast<libuv_source*>(s);
    if (g_main_depth() > turn_depth && !u->quiet) {
        g_source_modify_unix_fd(s, u->tag, GIOCondition(0));
        u->quiet = true;
    }
    return G_SOURCE_CONTINUE;
}
GSourceFuncs libuv_funcs = {nullptr, nullptr, libuv_ready, nullptr, nullptr, nullptr};

void watch_libuv_again(void* watch) {
    auto* u = static_cast<libuv_source*>(watch);
    if (!u || !u->quiet) return;
    g_source_modify_unix_fd(&u->base, u->tag, G_IO_IN);
    u->quiet = false;
}

// One iteration of the context, waiting at most `wait_ms` for a source (no
// bound when negative).
bool iterate(GMainContext* ctx, int wait_ms) {
    if (!g_main_context_acquire(ctx)) { // another thread iterates it
        g_usleep(gulong(wait_ms < 0 ? application::max_wait_ms : wait_ms) * 1000);
        return false;
    }
    gint priority = 0;
    g_main_context_prepare(ctx, &priority);
    GPollFD small[16];
    tool::array<GPollFD> big;
    GPollFD* fds = small;
    gint timeout = -1;
    gint n = g_main_context_query(ctx, priority, &timeout, fds, 16);
    if (n > 16) {
        big.size(n);
        fds = big.head();
        n = g_main_context_query(ctx, priority, &timeout, fds, n);
    }
    if (wait_ms >= 0 && (timeout < 0 || timeout > wait_ms)) timeout = wait_ms;
    g_main_context_get_poll_func(ctx)(fds, guint(n), timeout);
    bool due = g_main_context_check(ctx, priority, fds, n);
    if (due) {
        int outer = std::exchange(turn_depth, g_main_depth() + 1);
        g_main_context_dispatch(ctx);
        turn_depth = outer;
    }
    g_main_context_release(ctx);
    return due;
}

// Script jobs wake nothing when they are queued: while the thread's runtime
// holds some (a heartbeat's time slice ran out), the next turn does not wait.
bool script_jobs_pending() {
    JSRuntime* rt = qjs::hruntime::runtime_here();
    return rt && JS_IsJobPending(rt);
}

// The thread that made the application turns its loop.
thread_local bool loop_thread_here = false;

// SIGINT and SIGTERM end the loop with the shell's code for the signal
// (128 + its number), stopping whatever script runs. Each signal is watched
// twice, on the main context and on the one turned while a script is busy,
// and each delivery reaches both watches: the first to hear of it acts, and
// the other lets its twin of that delivery pass.
struct signal_watch_slot {
    int signum;
    int watch; // 0 the main context's, 1 the busy one's
};
const signal_watch_slot signal_slots[4] = {{SIGINT, 0}, {SIGTERM, 0}, {SIGINT, 1}, {SIGTERM, 1}};
int twins_waiting[4] = {}; // by slot: deliveries the other watch acted on

// A signal ends the loop when it turns, when a busy script asks for it (the
// interrupt check) and when long work does (a waiting fetch, a parse). One
// long piece of native work (a huge text converted, a million elements laid
// out) holds the thread with none of these: a signal whose loop is not over
// within this time ends the process at once, as its default action would,
// and the page's close handlers do not run. Long work asks between steps of
// a second or two on a busy machine: the loop it ends gets four seconds.
constexpr auto signal_grace = std::chrono::milliseconds(4000);

} // namespace

// Watches the signals beside GLib's handlers, which it calls: the handler
// only notes the signal (lock-free atomics and a semaphore post are safe
// there), and a thread of its own ends the process when the loop has not
// taken it in time. The thread sleeps until a signal comes: an idle
// application wakes for nothing.
class signal_deadline {
public:
    signal_deadline() {
        sem_init(&noted_signal, 0, 0);
        for (int i = 0; i < 2; ++i) {
            struct sigaction ours = {};
            ours.sa_sigaction = noted;
            ours.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&ours.sa_mask);
            sigaction(signums[i], &ours, &earlier[i]);
        }
        watcher = std::thread([this] { watch(); });
    }
    ~signal_deadline() {
        {
            std::lock_guard<std::mutex> lock(m);
            ending = true;
        }
        cv.notify_one();
        sem_post(&noted_signal);
        watcher.join();
        for (int i = 0; i < 2; ++i) sigaction(signums[i], &earlier[i], nullptr);
        sem_destroy(&noted_signal);
    }
    // The loop the signal ended is over.
    static void taken() { waiting.store(0); }

private:
    static constexpr int signums[2] = {SIGINT, SIGTERM};
    static inline struct sigaction earlier[2] = {};
    static inline std::atomic<int> waiting{0}; // the signal not taken yet, else 0
    static inline sem_t noted_signal;

    static void noted(int sig, siginfo_t* info, void* context) {
        waiting.store(sig);
        sem_post(&noted_signal);
        const struct sigaction& e = earlier[sig == SIGINT ? 0 : 1];
        if (e.sa_flags & SA_SIGINFO) e.sa_sigaction(sig, info, context);
        else if (e.sa_handler != SIG_DFL && e.sa_handler != SIG_IGN) e.sa_handler(sig);
    }
    void watch() {
        for (;;) {
            while (sem_wait(&noted_signal) != 0 && errno == EINTR) {
            }
            // From the signal on, until the loop takes it.
            std::unique_lock<std::mutex> lock(m);
            int seen = 0;
            auto since = std::chrono::steady_clock::now();
            while (!ending) {
                int sig = waiting.load();
                auto now = std::chrono::steady_clock::now();
                if (!sig) break;
                if (sig != seen) seen = sig, since = now;
                else if (now - since >= signal_grace) std::_Exit(128 + sig);
                cv.wait_for(lock, std::chrono::milliseconds(100), [this] { return ending; });
            }
            if (ending) return;
        }
    }
    std::mutex m;
    std::condition_variable cv;
    bool ending = false;
    std::thread watcher;
};

namespace {

gboolean on_signal(gpointer data) {
    auto* slot = static_cast<const signal_watch_slot*>(data);
    int i = int(slot - signal_slots), twin = (i + 2) % 4;
    if (twins_waiting[i] > 0) {
        --twins_waiting[i];
        return G_SOURCE_CONTINUE;
    }
    ++twins_waiting[twin];
    qjs::request_stop(qjs::stop_request::quit);
    application* a = application::instance;
    if (!a) return G_SOURCE_CONTINUE;
    a->post_quit(128 + slot->signum);
    // The busy watch's twin goes now, before a later delivery could merge with it.
    if (slot->watch == 0) a->poll_signals();
    return G_SOURCE_CONTINUE;
}

// Watches both signals on the context for the watch (0 main, 1 busy); the
// sources come back in `out`.
void watch_signals(GMainContext* ctx, int watch, void* out[4]) {
    for (int i = 0; i < 4; ++i) {
        if (signal_slots[i].watch != watch) continue;
        GSource* s = g_unix_signal_source_new(signal_slots[i].signum);
        g_source_set_callback(s, on_signal, const_cast<signal_watch_slot*>(&signal_slots[i]), nullptr);
        g_source_attach(s, ctx);
        out[i] = s;
    }
}

// While a script keeps the loop busy: the signals seen (their watch on a
// context of its own, which only this turns) and the close button of the
// running script's own window. Another window's request waits for the loop:
// its script is not the one running.
qjs::stop_request poll_while_busy(html::view* running) {
    application* a = application::instance;
    if (!a || !a->on_loop_thread()) return qjs::stop_request::none;
    a->poll_signals();
    desktop::backend* b = a->backend();
    auto* v = dynamic_cast<osx::view*>(running);
    desktop::window* w = v ? v->native_window() : nullptr;
    return b && w && b->close_requested(w) ? qjs::stop_request::close : qjs::stop_request::none;
}

// Long work on the loop's thread (a fetch that waits) ends early when the
// user wants out: a signal came (the loop ends), or the view's window was
// asked to close. The close request stays queued for the loop.
bool wants_out_here(html::view* waiting) {
    application* a = application::instance;
    if (!a || !a->on_loop_thread()) return false;
    return poll_while_busy(waiting) != qjs::stop_request::none || a->quitting();
}

} // namespace

application::application() : exit_code(undefined_code) {
    loop_thread_here = true;
    if (!instance) instance = this;
    // The fonts' configuration loads beside the desktop's set-up. What GTK
    // reads from the environment is set before that helper starts reading it.
    if (const char* display = getenv("DISPLAY"); display && *display && !desktop::current())
        desktop::prepare_gtk_environment();
    fonts::load_in_background();
    desktop::backend* b = desktop::current();
    if (!b) b = desktop::choose();
    chosen = b;
    install_system_colors();
    install_theme();
    install_text_services();
    install_file_icons();
    install_screens();
    install_clipboard();
    gool::resolution_provider::main_screen_ppi = osx_main_screen_ppi;
    gool::resolution_provider::desktop()->reset_resolution();
    register_once();
    // The release of an earlier application cleared the tag styles.
    html::init_symbols(true);
    // Every construction registers these again, replacing the earlier ones.
    html::behavior::init(true);
    html::behavior::init_sys_menu();
    tool::async::dispatch::wake_main_loop = wake;
    watch_libuv();
    if (instance == this) {
        watch_signals(g_main_context_default(), 0, signal_watch);
        busy_context = g_main_context_new();
        watch_signals(static_cast<GMainContext*>(busy_context), 1, signal_watch);
        // After GLib's handlers are in place: the deadline calls them.
        deadline = std::make_unique<signal_deadline>();
        qjs::busy_poll = poll_while_busy;
        html::user_wants_out = wants_out_here;
    }
}

application::~application() {
    html::behavior::init(false);
    if (instance == this) {
        instance = nullptr;
        tool::async::dispatch::wake_main_loop = nullptr;
    }
    if (libuv_watch) {
        GSource* s = static_cast<GSource*>(libuv_watch);
        g_source_destroy(s);
        g_source_unref(s);
    }
    deadline.reset(); // GLib's handlers back before its sources go
    for (void*& w : signal_watch)
        if (GSource* s = static_cast<GSource*>(std::exchange(w, nullptr))) {
            g_source_destroy(s);
            g_source_unref(s);
        }
    if (busy_context) {
        g_main_context_unref(static_cast<GMainContext*>(busy_context));
        for (int& n : twins_waiting) n = 0;
        if (qjs::busy_poll == poll_while_busy) qjs::busy_poll = nullptr;
        if (html::user_wants_out == wants_out_here) html::user_wants_out = nullptr;
        qjs::clear_quit();
    }
}

bool application::on_loop_thread() const { return loop_thread_here; }

void application::poll_signals() {
    GMainContext* ctx = static_cast<GMainContext*>(busy_context);
    if (ctx) g_main_context_iteration(ctx, false);
}

desktop::backend* application::backend() const { return static_cast<desktop::backend*>(chosen.get()); }

void application::watch_libuv() {
    uv_loop_t* loop = tool::async::dispatch::local()->get_loop();
    if (!loop) return;
    GSource* s = g_source_new(&libuv_funcs, sizeof(libuv_source));
    auto* u = reinterpret_cast<libuv_source*>(s);
    u->tag = g_source_add_unix_fd(s, uv_backend_fd(loop), GIOCondition(G_IO_IN));
    u->quiet = false;
    g_source_attach(s, g_main_context_default());
    libuv_watch = s;
}

void application::wake() { g_main_context_wakeup(g_main_context_default()); }

bool application::turn(int longest_ms) {
    watch_libuv_again(libuv_watch);
    qjs::loop_turned();
    html::long_work_resumes();
    html::view::timers_next_turn();
    qjs::heartbeat();
    return iterate(g_main_context_default(), next_wait(longest_ms));
}

int application::next_wait(int longest_ms) {
    int wait = longest_ms;
    if (script_jobs_pending()) wait = 0; // what a time slice left runs after the input
    // A loop with nothing active answers 0 here: only a live one bounds the wait.
    uv_loop_t* loop = tool::async::dispatch::local()->get_loop();
    if (loop && uv_loop_alive(loop)) {
        int due = uv_backend_timeout(loop);
        if (due >= 0 && (wait < 0 || due < wait)) wait = due;
    }
    return wait;
}

int application::run() {
    // The windows hold the application; closing the last one must not free it
    // while its loop still runs.
    tool::handle<application> self(this);
    // A quit posted while no run was going ends this one at once with its code.
    while (exit_code.load() == undefined_code) turn(no_bound);
    // A signal counts as taken once the loop it ended is over: the work that
    // heard of it (a parse, a waiting fetch) may still hold the thread.
    signal_deadline::taken();
    int code = exit_code.exchange(undefined_code);
    qjs::clear_quit(); // a signal's stop held every script until here
    return code == stop_code ? 0 : code;
}

void application::post_quit(int code) {
    exit_code.store(code == undefined_code ? stop_code : code);
    wake();
}

bool application::quitting() const { return exit_code.load() != undefined_code; }

void application::stop() {
    exit_code.store(stop_code);
    wake();
}

application::memory_font_family* application::memory_family(tool::wchars name) const {
    int i = memory_fonts.find_index(name, tool::elf_hash(name.start, name.length));
    return i < 0 ? nullptr : memory_fonts[i].get();
}

const application::memory_font_variant* application::best_face(const memory_font_family& family, int weight,
                                                                bool italic) {
    const memory_font_variant* best = nullptr;
    long long best_score = 0;
    for (const memory_font_variant& v : family.variants) {
        long long score = 10000LL * std::llabs(int(v.italic) - int(italic)) + std::llabs((long long)v.weight - weight);
        if (!best || score < best_score) best = &v, best_score = score;
    }
    return best;
}

bool application::install_font(const tool::ustring& family, int weight, bool italic, tool::bytes data) {
    bool created = false;
    tool::handle<memory_font_family>& fam = memory_fonts.get_ref(family, created);
    if (!fam) fam = new memory_font_family();
    for (const memory_font_variant& v : fam->variants)
        if (v.weight == weight && v.italic == italic) return true;
    memory_font_variant v;
    v.weight = weight;
    v.italic = italic;
    v.bytes = data;
    if (!construct_font_collection_for(v)) return false;
    fam->variants.push(std::move(v));
    fonts::forget_families();
    return true;
}

void application::get_system_font(tool::ustring& family, int& size, unsigned& weight, bool& italic) {
    desktop::settings s;
    if (desktop::backend* b = backend()) s = b->desktop_settings();
    tool::string name(s.ui_font);
    family = fonts::family_exists(name.chars()) ? s.ui_font : fonts::generic_family("sans-serif");
    size = s.ui_font_size > 0 ? s.ui_font_size : 13;
    weight = 400;
    italic = false;
}

html::view* application::create_frame(const html::window_params& params) {
    return osx::create_frame(params).get();
}

gool::application* app_factory() {
    if (application* a = application::instance) return a;
    return xgl::app_factory();
}

int load_file_thumbnail(const tool::ustring&, gool::geom::size_t<int>, const std::function<void(gool::bitmap*)>&) {
    return 0;
}

} // namespace osx
