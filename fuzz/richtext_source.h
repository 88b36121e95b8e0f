#pragma once
// The rich text fuzz targets' view of an editor's content: its markup
// without what layout adds of its own (TEXT paragraphs around inline runs
// beside blocks, spaces before first blocks), which undo cannot know of and
// layout makes again.
#include "html/dom/element.h"
#include "html/view/ostreams.h"
#include "tool/array.h"

inline tool::array<char16_t> richtext_source_of(const html::element* el) {
    html::ostream_w os;
    el->emit_content(os, nullptr);
    tool::array<char16_t> out;
    const tool::wchars all = os.out.items();
    for (size_t i = 0; i < all.length;) {
        const tool::wchars rest(all.start + i, all.length - i);
        if (rest.starts_with(tool::wchars(u"<text>"))) i += 6;
        else if (rest.starts_with(tool::wchars(u"</text>"))) i += 7;
        else if (all[i] == ' ') ++i;
        else out.push(all[i++]);
    }
    return out;
}
