#pragma once
// osx::text_analysis: the platform shaper behind view::setup_text_flow. It
// flattens the element's inline content into the flow's text, itemises it by
// text run, bidi level (ICU), script and font (a character the run's font
// lacks takes a fallback font, which the run then carries), shapes each item
// with HarfBuzz with the whole paragraph as context, and stores glyphs in
// logical order, right-to-left ones too. Last it computes every character's
// break flags.
//
// Levels follow the flow's convention: in a left-to-right paragraph 0 for
// left-to-right text and 1 for right-to-left text; in a right-to-left one 1
// and 2.
#include "html/layout/text/text_flow.h"

namespace osx {

class text_analysis : public html::tflow::text_analysis {
public:
    // Shapes the nodes into the flow; answers true.
    static bool exec(html::view& v, html::element* el, html::tflow::text_flow& flow,
                     tool::slice<tool::handle<html::node>> nodes);
    void generate_results(html::view& v, html::element* el, html::tflow::text_flow& flow,
                          tool::slice<tool::handle<html::node>> nodes);
    // Break flags of `text` into `breakpoints`: a break is allowed after a
    // run of space separators (Zs) and tabs, and mandatory after a line end (CR LF
    // counts once, after the LF). False when cut short: the user of the view wants out.
    bool analyze_line_breakpoints(html::view* v = nullptr);
    // Empties the run list for the next flow.
    void forget_runs();

    // The most glyphs one run holds (the flow's cluster map is 16-bit): a
    // longer item is shaped in parts, each a run of its own. Tests lower it.
    static uint32_t max_run_glyphs;
};

} // namespace osx
