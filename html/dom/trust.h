#pragma once
// What a document may reach on this machine. The runtime features (the bits
// of tool/environment.h's runtime_features) belong to each document: a
// document from this machine (a file, an archive, the host's own data) gets
// what the host allows, one from the network gets nothing, and a frame gets
// no more than the document that holds it. Once a document has a script
// context the context's value, fixed when it was made, is the answer.
#include "tool/slice.h"
#include "tool/string.h"

namespace html {

class document;
class element;
class node;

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
// Whether a load the document asks for may hold the window's thread until
// it arrives: only one of this machine's. A document of lower trust loads
// nothing synchronously, by any road: the application's own pages share the
// thread and would wait as long as a server likes.
bool may_wait_for_loads(const document* d);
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

// "scheme://host[:port]", the port only when it is not the scheme's
// default; "null" for a URL without a host ("data:", "file:", "about:").
tool::string url_origin(tool::chars url);

// The origin of a document: "local" for one with LOCAL_ORIGIN (this machine
// is one origin), else the origin it was given when its content came (its
// response's address; for markup a script of lower trust loaded from text,
// that script's document's origin), else its URL's.
tool::string document_origin(const document* d);

// The unit documents of lower trust are kept apart by: their features and
// their origin, as one key. An opaque origin ("null": a data: or about:
// address) is a unit of its document alone. Window.share holds one value
// per unit.
tool::string reach_unit(int features, const document* d);

// The caption of a window showing the document under the title: the title
// itself for a document of this machine; for one of lower trust its origin
// first, then the title ("http://host:8080 — Sign in"), so that a network
// page titled as the application's own window still says where it is from,
// however long its title. An opaque origin says "web page".
tool::ustring window_caption(const document* d, tool::wchars title);

// Whether a script of document `from`, of the given features, may reach
// what belongs to document `to`: its nodes, its global object, its shared
// values, the responses it reads and the source of its scripts. The one
// check every road between documents asks: a document of this machine
// reaches any document of no more features than its own; one of lower
// trust only its own unit's (the same trust and the same origin). Without
// `from`: a window-less script, the host's.
bool may_reach(int from_features, const document* from, const document* to);
bool may_reach(const document* from, const document* to);

// Whether what the element gives of its content (its text, its markup)
// takes in the child: not a frame's document that the element's own
// document may not reach.
bool shows_child(const element* el, const node* child);

// Whether the document reads what comes from the URL as its own (a script's
// source, its errors' text): one of this machine reads anything; one of
// lower trust its own origin's and "data:" URLs'.
bool may_read_source(const document* d, tool::chars url);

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
