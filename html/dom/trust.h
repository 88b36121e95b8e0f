#pragma once
// What a document may reach on this machine. The runtime features (the bits
// of tool/environment.h's runtime_features) belong to each document: a
// document from this machine (a file, an archive, the host's own data) gets
// what the host allows, one from the network gets nothing, and a frame gets
// no more than the document that holds it. Once a document has a script
// context the context's value, fixed when it was made, is the answer.
#include "tool/slice.h"

namespace html {

class document;
class element;

enum : int {
    FEATURE_FILES = 1,   // files: "@sys" fs, "@storage", Zip.openFile, the editors' saving
    FEATURE_SOCKETS = 2, // sockets, pipes, TTY, UDP and name lookup
    FEATURE_SYSTEM = 8,  // processes, system information, "@process", "@env" exec
    // Beside the host's bits: the document came from this machine, so it
    // may read "file:" and "home:" URLs and load the application's native
    // libraries and plug-ins.
    LOCAL_ORIGIN = 1 << 16,
};

// An address reached over the network: a host and a port (http, https, ws...).
bool is_network_url(tool::chars url);
// The features the document starts with: nothing over the network, else the
// host's and LOCAL_ORIGIN; a frame's are capped by its holder's features.
int origin_features(const document* d);
// The document's features: its script context's when it has one, else its
// origin's. Without a document (a window-less script): the host's.
int document_features(const document* d);
// Whether the document lacks a feature `than` has: a network frame of a
// local page against the window's document.
bool of_lower_trust(const document* d, const document* than);
// The user's gesture: a press of a key or a button the user made in a
// document (the view notes it on the element the press reaches). A document
// of this machine needs none; one of the network opens a window or writes
// the clipboard only while the user's gesture in it is under way, and
// opens one window per gesture.
void note_gesture(document* d);
// Whether the user's gesture in the document is under way: the user pressed
// a key or a button in it less than `gesture_ms` ago.
bool in_gesture(const document* d);
// The gesture taken for something it allows once (a window): false when
// none is under way or it was taken already.
bool take_gesture(document* d);
// How long a gesture stays under way: as long as a web browser lets a page
// act on a click (a handler that waits for a response first still acts),
// short enough that a page cannot keep one for later.
constexpr long long gesture_ms = 5000;

// The features of the element's document; none for an element in no
// document.
int element_features(const element* el);
// Installed by the script runtime: the features of the document's script
// context; -1 when it has none.
extern int (*script_features_hook)(const document* d);
// The features of the script calling into a behavior now (a passport's
// method or property, a named call); -1 when no script calls.
extern thread_local int calling_features;
struct calling_scope {
    explicit calling_scope(int features) : saved(calling_features) { calling_features = features; }
    ~calling_scope() { calling_features = saved; }
    calling_scope(const calling_scope&) = delete;
    calling_scope& operator=(const calling_scope&) = delete;
    int saved;
};
// What a door of the element (saving, loading) may do for its caller: the
// features of the element's document capped by the calling script's.
int door_features(const element* el);
// The refusal a door gives when a bit of the mask is missing:
// "file I/O is disabled", "network access is disabled", "system access is
// disabled", "local file access is disabled" (LOCAL_ORIGIN).
const char* feature_refusal(int mask);

// The budgets of a document of lower trust (a network page, frame or window,
// what it loads): it shares the window's thread and the process with the
// application's own pages, which must keep their pace and their data.
namespace budget {
// A script of it that holds the thread this long in one turn of the loop is
// stopped for good (its timers and jobs dropped): a local page's timers and
// painting then wait less than a second, and a loop that never ends cannot
// take the window down with it.
constexpr int turn_ms = 750;
// Script timers it keeps alive at once (timeouts, intervals, element
// timers): a page that sets two for each one that fires doubles them every
// pass, and each live timer costs a platform timer and a run per pass. A web
// page's real use stays in the tens.
constexpr int live_timers = 500;
} // namespace budget

} // namespace html
