#pragma once
// The memory budget of a document of lower trust (a network page or frame):
// what it holds lives in the process of the application's own pages, and a
// page that grows without end would take them down with it. Its nodes stand
// for what it holds: each carries its style, layout and script object, about
// a kilobyte and a half together. Past the budget its scripts stop for good
// and its content is dropped; the application lives on.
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
} // namespace budget

// Nodes were added under the element: a document of lower trust is counted
// when its time has come, and past the budget it is dropped once the work
// running now is over.
void note_growth(element* el);

// Installed by the script runtime: stops the document's scripts for good,
// `why` told in its console.
extern void (*stop_document_scripts)(document* d, const tool::string& why);

} // namespace html
