// The file and folder questions of the platform view: the back end's chooser,
// modal for the view's window.
#include "osx/file_names.h"
#include <filesystem>
#include "osx/view.h"
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"

namespace osx {

namespace {

// The text up to the next `sep` (all of it when there is none); `rest`
// moves past the separator.
tool::wchars take_until(tool::wchars& rest, char16_t sep) {
    // With "a|b" the head is "a" and `rest` becomes "b". A separator at the very end leaves `rest`
    // empty, just as no separator does, so callers that loop on `rest.length` see no extra empty
    // item after it.
    size_t i = 0;
    while (i < rest.length && rest.start[i] != sep) ++i;
    tool::wchars head(rest.start, i);
    rest = i < rest.length ? tool::wchars(rest.start + i + 1, rest.length - i - 1) : tool::wchars();
    return head;
}

// Searches from the end. The test comes before the decrement, so an empty text ends at once with
// -1 and the unsigned index never wraps.
long last_of(tool::wchars s, char16_t c) {
    for (size_t i = s.length; i-- > 0;)
        if (s.start[i] == c) return long(i);
    return -1;
}

bool is_folder(const tool::ustring& path) {
    // With the error code a path that can't be examined counts as no folder instead of throwing.
    std::error_code ec;
    return path.length() && std::filesystem::is_directory(std::string(tool::string(path).c_str()), ec);
}

// A saved file's name without an extension of its own gets the default one:
// "notes" saved with "txt" is "notes.txt", "a.b" stays; a dot in the folder
// or at the start of the name (".profile") is no extension.
tool::ustring with_default_extension(const tool::ustring& path, tool::wchars ext) {
    while (ext.length && ext.start[0] == u'.') ++ext.start, --ext.length;
    const tool::wchars p = path.chars();
    const long slash = last_of(p, u'/');
    // Without a slash `slash` is -1 and the name is the whole path. In "/tmp/notes" the slash is
    // at 4, so the name starts at 5 and has 10 - 5 = 5 characters.
    const tool::wchars name(p.start + slash + 1, p.length - size_t(slash + 1));
    // Index 0 is a leading dot and -1 is none, so only a dot further in counts as an extension. A
    // path that ends in a slash has no name to extend and stays as it is.
    if (!ext.length || !name.length || last_of(name, u'.') > 0) return path;
    tool::ustring out = path;
    out += u".";
    out += ext;
    return out;
}

} // namespace

// The filter is pairs of description and patterns split by "|", with ";" between patterns.
// "Text|*.txt;*.md|All|*.*" calls `each` with "txt" and "md".
void each_extension(tool::wchars filter, const std::function<void(tool::wchars)>& each) {
    tool::wchars rest = filter;
    while (rest.length) {
        take_until(rest, u'|'); // the description
        tool::wchars patterns = take_until(rest, u'|');
        while (patterns.length) {
            tool::wchars pattern = take_until(patterns, u';');
            if (!pattern.length) continue;
            long dot = last_of(pattern, u'.');
            // Only what follows the last dot counts: "*.tar.gz" gives "gz". A pattern without a
            // dot still reaches `each`, with an empty extension.
            tool::wchars ext = dot < 0 ? tool::wchars() : tool::wchars(pattern.start + dot + 1, pattern.length - dot - 1);
            // "*.*" names no particular extension, so it adds nothing to the list.
            if (ext.length == 1 && ext.start[0] == u'*') continue;
            each(ext);
        }
    }
}

// Reads the same filter text as each_extension but keeps the patterns together under their
// caption. A caption with no patterns after it is not reported.
void each_filter(tool::wchars filter,
                 const std::function<void(tool::wchars caption, const tool::array<tool::ustring>& patterns)>& each) {
    tool::wchars rest = filter;
    tool::array<tool::ustring> found;
    while (rest.length) {
        const tool::wchars caption = take_until(rest, u'|');
        tool::wchars patterns = take_until(rest, u'|');
        // One array serves all the groups, so what a callback receives is good only until it
        // returns.
        found.clear();
        tool::ustring named;
        while (patterns.length) {
            const tool::wchars pattern = take_until(patterns, u';');
            if (!pattern.length) continue;
            // As a glob "*.*" would miss names without a dot, so it becomes "*". The caption built
            // in `named` keeps the pattern as it was written.
            found.push(pattern == tool::wchars(u"*.*") ? tool::ustring(u"*") : tool::ustring(pattern));
            if (named.length()) named += u";";
            named += pattern;
        }
        // A group without a caption is shown by its patterns: "|*.png;*.jpg" is captioned
        // "*.png;*.jpg".
        if (found.size()) each(caption.length ? caption : named.chars(), found);
    }
}

// "/home/a/b.txt" gives "/home/a" and "b.txt", "/b.txt" gives "/" and "b.txt", and a bare "b.txt"
// gives an empty folder. A trailing slash leaves the name empty.
void split_initial_path(tool::wchars path, tool::ustring& folder, tool::ustring& name) {
    folder = tool::ustring();
    name = tool::ustring();
    long slash = last_of(path, u'/');
    if (slash < 0) {
        name = path;
        return;
    }
    // The folder without its trailing slash, but the root keeps its own.
    folder = tool::wchars(path.start, size_t(slash > 0 ? slash : 1));
    name = tool::wchars(path.start + slash + 1, path.length - slash - 1);
}

tool::array<tool::ustring> view::ask_file_name(html::AFN_MODE mode, tool::wchars caption, tool::wchars initial_path,
                                               tool::wchars extension, tool::wchars filter) {
    desktop::backend* b = desktop::current();
    if (!b || html::is_set(stopped)) return {};
    // The view may be closed while the chooser is up; this keeps the object alive until the
    // members used after `ask` have been read.
    tool::handle<view> hold(this);
    desktop::file_question q;
    q.kind = mode == html::AFN_SAVE            ? desktop::file_question::save
             : mode == html::AFN_OPEN_MULTIPLE ? desktop::file_question::open_several
                                               : desktop::file_question::open;
    q.title = caption;
    q.parent = native_window();
    tool::ustring whole(initial_path);
    // An existing folder opens as itself only for the open kinds. In a save question "/home/docs"
    // is split, so it proposes the name "docs" in "/home".
    if (q.kind != desktop::file_question::save && is_folder(whole)) q.folder = whole;
    else split_initial_path(initial_path, q.folder, q.name);
    if (q.kind != desktop::file_question::save) q.name = tool::ustring(); // an open chooser proposes nothing
    each_extension(filter, [&](tool::wchars ext) { q.extensions.push(tool::ustring(ext)); });
    each_filter(filter, [&](tool::wchars caption, const tool::array<tool::ustring>& patterns) {
        q.filters.push(desktop::file_filter{tool::ustring(caption), patterns});
    });
    tool::array<tool::ustring> out = b->ask(q);
    // The dialog had the focus and covered the window.
    if (!html::is_set(stopped) && native_window()) {
        activate(true);
        html::sizei sz = client_dim();
        invalidate(html::recti(0, 0, sz.x, sz.y));
    }
    // Callers that asked for one file get at most one, whatever the back end returns.
    if (q.kind != desktop::file_question::open_several && out.size() > 1) out.size(1);
    if (q.kind == desktop::file_question::save && out.size() == 1) out[0] = with_default_extension(out[0], extension);
    return out;
}

bool view::ask_folder_name(tool::wchars caption, tool::ustring& path) {
    desktop::backend* b = desktop::current();
    if (!b || html::is_set(stopped)) return false;
    tool::handle<view> hold(this);
    desktop::file_question q;
    q.kind = desktop::file_question::choose_folder;
    q.title = caption;
    q.folder = path;
    q.parent = native_window();
    tool::array<tool::ustring> out = b->ask(q);
    // Nothing chosen: `path` keeps the caller's value, which was also the folder the chooser
    // started in.
    if (out.size() == 0) return false;
    // Cleared only now that there is an answer. Several folders come back in the one string,
    // joined by ";".
    path = tool::ustring();
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) path += u";";
        path += out[i];
    }
    return true;
}

} // namespace osx
