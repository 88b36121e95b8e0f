#pragma once
// Turning an element's filter values into a filter graph.
#include "html/dom/types.h"

namespace gool {
class filter_graph_builder;
}

namespace html {

class filter_v;

// Builds the graph of the filter list for the element into the builder;
// false when it built nothing. todo: the CSS filters come with their own
// painter; until then no filter is built and layers compose plainly.
bool produce_filter_graph(view& v, element* el, const filter_v& filters, gool::filter_graph_builder* b, bool self);

} // namespace html
