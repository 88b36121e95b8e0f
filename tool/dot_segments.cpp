#include "tool/dot_segments.h"
#include "tool/array.h"

namespace tool {

array<char16_t> collapse_dot_segments(wchars path) {
    array<wchars> kept;
    for (size_t pos = 0;;) {
        size_t end = pos;
        while (end < path.length && path[end] != '/') ++end;
        wchars seg = path.sub(pos, end);
        if (seg == wchars(u"..") && !kept.is_empty() && !kept.last().is_empty() && kept.last() != wchars(u".."))
            kept.remove(kept.size() - 1);
        else if (seg != wchars(u"."))
            kept.push(seg);
        if (end >= path.length) break;
        pos = end + 1;
    }
    array<char16_t> out;
    out.reserve(path.length);
    for (int i = 0; i < kept.size(); ++i) {
        if (i) out.push(u'/');
        out.push(kept[i]);
    }
    return out;
}

} // namespace tool
