/*
 * Decides from the first token that is not text, space, comment or processing instruction, then
 * rewinds the stream, so a later parse starts again from the beginning.
 */
#include "html/dom/svg_sniff.h"
#include "html/dom/markup_istream.h"
#include "html/dom/markup_scanner.h"
#include "html/dom/tag.h"
#include "tool/wildcard.h"

namespace html {

namespace {
bool first_token_is_svg(istream& in) {
    using namespace tool::markup;
    scanner<char16_t> s(in);
    for (;;) {
        switch (s.get_token(false)) {
        case TT_TEXT:
        case TT_COMMENT:
        case TT_PI:
        case TT_SPACE: continue;
        case TT_TAG_START: return tag::symbol(s.get_tag_name(), true) == tag::SVG;
        // "<!DOCTYPE svg PUBLIC ...": "svg" and a space somewhere after the keyword.
        case TT_DOCTYPE: return tool::wildcard_match(s.get_value(), u"*svg *") == 0;
        // Whatever other token comes first, such as an end tag, settles it as not SVG and ends the
        // loop.
        default: return false;
        }
    }
}
} // namespace

bool is_svg_markup(istream& in) {
    bool svg = first_token_is_svg(in);
    in.rewind();
    return svg;
}

} // namespace html
