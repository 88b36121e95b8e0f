#pragma once
// qjs::bootstrap_context: the script context of a window-less application
// (a "*.js" start): no document and no view, a reduced set of classes and
// modules, the window-less globals, and the global "application" through
// which the script picks the graphics layer, runs the application loop and
// quits. Its bytes come from the caller's loader first, then from files.
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/window/xview.h"

namespace gool {
class application;
}

namespace qjs {

class bootstrap_context : public context {
public:
    // Throws std::runtime_error "cannot create context" when the engine
    // cannot make one; passes on what a registration throws.
    explicit bootstrap_context(url_loader loader);

    html::document* pdoc() const override { return nullptr; }
    html::view* pview() const override { return nullptr; }

    // Loads the start script (the loader, else a "home://" URL inside the
    // executable's folder, else a file URL) and runs it as a module: true
    // when it ran without an uncaught exception (which is reported).
    bool load_script(tool::string url) override;
    // A module's bytes by the same rules; empty when none.
    tool::array<unsigned char> load_data(tool::string url) override;

    url_loader loader;
};

// The exit code the application object's "run" stored last; 0 at first.
extern int retval;

// Makes the process's application object when "run" finds none (the host
// sets it; null: without an application "run" answers at once).
extern gool::application* (*application_factory)();

// The three functions of the global "application": start, run, quit.
function_list Application_def();

// "start": a known layer name becomes the requested graphics layer (true);
// an unknown one changes nothing (false).
bool application_init(tool::chars layer);
// "run": the application's loop (the application made on first use); its
// result is stored in retval and answered. Without an application, retval.
int application_run();
// "quit": asks the application's loop to stop with the code (INT_MIN
// counts as 0); asked before the application exists, its first run ends at
// once with the code. Always true.
bool application_quit(int code);

} // namespace qjs
