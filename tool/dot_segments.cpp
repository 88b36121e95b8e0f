#include "tool/dot_segments.h"
#include "tool/array.h"

namespace tool {

namespace {

// Builds the result in place: a ".." cuts the output back to the start of
// the segment it removes, so no list of segments is kept.
template <typename T> array<T> resolve(slice<T> path) {
    static constexpr T dot_dot[] = {'.', '.'};
    const slice<T> up(dot_dot, 2), here(dot_dot, 1);
    bool absolute = path.length && path[0] == '/';
    slice<T> body = absolute ? path.sub(1) : path;
    bool trailing = body.length && body.last() == '/';
    if (trailing) body = body.sub(0, body.length - 1);
    array<T> out;
    out.reserve(path.length);
    if (absolute) out.push(T('/'));
    const size_t root = out.size();
    size_t kept = 0; // segments in the output
    auto append = [&](slice<T> seg) {
        if (kept++) out.push(T('/'));
        out.push(seg);
    };
    if (body.length || trailing) // "/" alone has no segment, "//" one empty one
        for (size_t pos = 0;;) {
            size_t end = pos;
            while (end < body.length && body[end] != '/') ++end;
            slice<T> seg = body.sub(pos, end);
            if (seg == up) {
                size_t start = out.size();
                while (start > root && out[int(start) - 1] != '/') --start;
                if (kept && slice<T>(out.head() + start, out.size() - start) != up) {
                    out.size((long long)(--kept ? start - 1 : root));
                } else if (!absolute) { // at the root of an absolute path it has nothing to climb
                    append(seg);
                }
            } else if (seg != here) {
                append(seg);
            }
            if (end >= body.length) break;
            pos = end + 1;
        }
    if (trailing && kept) out.push(T('/'));
    return out;
}

} // namespace

array<char16_t> resolve_dot_segments(wchars path) { return resolve(path); }
array<char> resolve_dot_segments(chars path) { return resolve(path); }

} // namespace tool
