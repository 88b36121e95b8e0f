// todo: the CSS filters build their graphs here.
#include "html/paint/filter_graph.h"

namespace html {

bool produce_filter_graph(view&, element*, const filter_v&, gool::filter_graph_builder*, bool) { return false; }

} // namespace html
