#pragma once
// The memory budget of a document of lower trust (a network page or frame):
// what it holds lives in the process of the application's own pages, and a
// page that grows without end would take them down with it. Two measures
// bound it: its nodes (each carries its style, layout and script object,
// about a kilobyte and a half together) and the script heap its scripts
// grow. Past either its scripts stop for good and its content is dropped;
// the application lives on. (What its responses hold has a budget of its
// own, html::request::lower_trust_budget: a body past it fails.)
#include <cstddef>
#include <cstdint>
#include "tool/string.h"

namespace html {

class document;
class element;

namespace budget {
// Nodes (elements and texts) a document of lower trust holds at once: a
// real page's largest trees hold some hundred thousand; this many come to
// about 750 MB. A variable so that tests can lower it.
extern size_t nodes;
// While it grows its nodes are counted at most this often: the count walks
// its tree, and between counts it adds no more than its scripts can in a
// quarter second.
constexpr uint32_t node_count_every_ms = 250;
// The script heap is one per thread, shared by every document's scripts, so
// what one page holds cannot be told apart from another's: the budget bounds
// the whole heap against pages of lower trust. A script of such a page that
// asks for memory past it is refused (as an allocation that fails, never an
// abort) and its document is stopped and dropped; the application's own
// scripts may go past it. 1 GiB: far above what a web page holds, and with
// the node budget well inside a desktop's memory. A variable so that tests
// can lower it.
extern size_t script_heap;
} // namespace budget

// Nodes were added under the element: a document of lower trust is counted
// when its time has come, and past the budget it is dropped once the work
// running now is over.
void note_growth(element* el);

// Drops a document of lower trust past a budget once the work running now is
// over: its scripts stop, `why` is told in its console, its content goes.
// Safe under a running script and inside the script heap's allocator.
void drop_when_idle(document* d, const tool::string& why);

// Installed by the script runtime: stops the document's scripts for good,
// `why` told in its console.
extern void (*stop_document_scripts)(document* d, const tool::string& why);

} // namespace html
