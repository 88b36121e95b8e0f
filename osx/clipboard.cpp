/*
 * Moves clipboard content between html::clipboard items and byte buffers labelled with target
 * names. Writing goes through one staged list: the put helpers add or replace entries in it, and
 * publish hands the whole list to the desktop back end. Reading asks the back end each time and
 * does not look at the staged list. The set calls empty the list first, while the _set_ calls add
 * to it, so several formats can build up until the next empty. Drags use the same helpers on a
 * list the caller owns.
 */
#include "osx/clipboard.h"
#include <glib.h>
#include "gool/image.h"
#include "html/view/ostreams.h"
#include "platform/desktop/backend.h"
#include "tool/utf8.h"

namespace osx {

namespace {

using html::clipboard::clipboard_format;

// The order is the preference: readers take the first of these names that is there. The UTF-8
// names stand before "STRING", which as Latin-1 cannot hold characters above U+00FF.
constexpr const char* TEXT_TARGETS[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain"};
constexpr const char* WRITTEN_TEXT[] = {"UTF8_STRING", "text/plain;charset=utf-8"};
// Image targets in the order they are preferred; the decoders take all of them.
constexpr const char* IMAGE_TARGETS[] = {"image/png", "image/webp", "image/jpeg", "image/gif", "image/svg+xml"};
constexpr char HTML_TARGET[] = "text/html";
constexpr char URI_LIST[] = "text/uri-list";
constexpr char COPIED_FILES[] = "x-special/gnome-copied-files";

// N is deduced from the array, so a target added to a list above needs no change in the callers.
template <size_t N> bool is_one_of(tool::chars t, const char* const (&list)[N]) {
    for (const char* s : list)
        if (t == tool::chars(s)) return true;
    return false;
}

// The length is tested first, so the slice of five bytes never reaches past a shorter URL.
bool is_file_url(tool::chars u) { return u.length >= 5 && tool::chars(u.start, 5) == tool::chars("file:"); }

// Appends exactly the text's length and no terminator, so that pieces can be joined one after the
// other.
void append(tool::array<unsigned char>& out, tool::chars s) {
    out.push(reinterpret_cast<const unsigned char*>(s.start), s.length);
}

// The bytes of a text target as text: "STRING" is Latin-1, everything else
// UTF-8; a terminating 0 some owners add is dropped.
tool::ustring text_of(tool::chars target, tool::bytes b) {
    while (b.length && b[b.length - 1] == 0) --b.length;
    if (target == tool::chars("STRING")) {
        tool::ustring out;
        out.set_length(b.length, false);
        tool::tslice<char16_t> t = out.target();
        // A Latin-1 byte has the value of its Unicode code point, so widening is the whole
        // conversion: 0xE9 becomes U+00E9.
        for (size_t i = 0; i < b.length; ++i) t[i] = char16_t(b[i]);
        return out;
    }
    return tool::ustring(b);
}

// HTML as UTF-8: a UTF-16 text (told by its byte-order mark) is converted,
// a UTF-8 byte-order mark dropped.
void html_of(tool::bytes b, tool::array<unsigned char>& out) {
    // Cleared here because the UTF-8 path below pushes onto the array, which may still hold
    // earlier bytes.
    out.clear();
    if (b.length >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool le = b[0] == 0xFF;
        tool::array<char16_t> units;
        // The two mark bytes are not counted and an odd last byte is dropped: 7 bytes give (7 - 2)
        // / 2 = 2 units.
        units.size((long long)((b.length - 2) / 2));
        for (int i = 0; i < units.size(); ++i) {
            unsigned char lo = b[2 + 2 * size_t(i)], hi = b[3 + 2 * size_t(i)];
            // The shift binds tighter than the "or". After FF FE, the bytes 41 00 give 0x41 | 0x00
            // << 8, which is "A"; after FE FF the same letter comes as 00 41.
            units[i] = le ? char16_t(lo | hi << 8) : char16_t(hi | lo << 8);
        }
        html::ostream_8 os;
        os.write(units.items());
        out = std::move(os.out);
        return;
    }
    if (b.length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) b = tool::bytes(b.start + 3, b.length - 3);
    out.push(b);
}

// What a "text/uri-list" holds: one URL that is no file (a link), or files.
struct uri_kind {
    bool link = false, files = false;
};
// Needs the content of the list, since the target name alone does not tell a link from files. One
// file URL makes it files, even among others; two URLs that are no files, or an empty list, are
// neither kind.
uri_kind classify(tool::bytes list) {
    tool::array<tool::string> urls;
    parse_uri_list(list, urls);
    uri_kind k;
    for (const tool::string& u : urls)
        if (is_file_url(u.chars())) k.files = true;
    k.link = urls.size() == 1 && !k.files;
    return k;
}

// The file URLs of a "text/uri-list" or of the file managers' list (its
// first line says "copy" or "cut").
void file_urls(tool::chars target, tool::bytes b, tool::array<tool::string>& out) {
    tool::array<tool::string> urls;
    parse_uri_list(b, urls);
    for (int i = 0; i < urls.size(); ++i) {
        if (i == 0 && target == tool::chars(COPIED_FILES) && !is_file_url(urls[i].chars())) continue;
        // URLs that are no files are left out. The result is added to `out`, which is not cleared
        // here.
        if (is_file_url(urls[i].chars())) out.push(urls[i]);
    }
}

// An image that was made but is not valid becomes null too, so callers have only the handle to
// test.
tool::handle<gool::image> image_of(tool::bytes b) {
    tool::handle<gool::image> img = gool::image::create(b, tool::chars("clipboard:image"));
    return img && img->is_valid() ? img : tool::handle<gool::image>();
}

tool::string url_of_path(tool::wchars path) {
    tool::string p = tool::utf8(path);
    // GLib escapes the path, so a space becomes "%20". It returns null for a path that is not
    // absolute, and the result is then empty.
    gchar* u = g_filename_to_uri(p.c_str(), nullptr, nullptr);
    tool::string out = u ? tool::string(tool::chars(u)) : tool::string();
    // Freed only after the string has been made from it; g_free accepts null.
    g_free(u);
    return out;
}

// --- What is staged for the clipboard since the last `empty`.

desktop::transfer_list& staged() {
    // Made on first use and then shared by every write of the provider.
    static desktop::transfer_list list;
    return list;
}

bool has_target(const desktop::transfer_list& l, tool::chars t) {
    for (const desktop::transfer& x : l)
        if (x.target.chars() == t) return true;
    return false;
}

// Keeps a target to one entry: a second put replaces the bytes and leaves the entry at its place,
// a new target goes to the end.
void put(desktop::transfer_list& l, tool::chars target, tool::bytes b) {
    for (desktop::transfer& x : l)
        if (x.target.chars() == target) {
            x.bytes = b;
            return;
        }
    desktop::transfer t;
    t.target = tool::string(target);
    t.bytes = b;
    l.push(std::move(t));
}

void put_text(desktop::transfer_list& l, tool::wchars text) {
    tool::string u = tool::utf8(text);
    tool::bytes b(reinterpret_cast<const unsigned char*>(u.c_str()), u.length());
    // The same bytes go out under both names, so a reader that knows just one of them still gets
    // the text.
    for (const char* t : WRITTEN_TEXT) put(l, tool::chars(t), b);
}

void put_html(desktop::transfer_list& l, tool::bytes html) { put(l, tool::chars(HTML_TARGET), html); }

// For /a and /b the URI list holds two URLs, each ended by CR LF, while the file managers' list is
// "copy" with a line feed before each URL and none at the end. Paths that give no URL are skipped.
bool put_files(desktop::transfer_list& l, tool::slice<tool::ustring> files) {
    tool::array<unsigned char> list, copied;
    append(copied, tool::chars("copy"));
    for (const tool::ustring& f : files) {
        tool::string u = url_of_path(f.chars());
        if (u.is_empty()) continue;
        append(list, u.chars());
        append(list, tool::chars("\r\n"));
        append(copied, tool::chars("\n"));
        append(copied, u.chars());
    }
    // Tested on the URI list because the other one holds "copy" from the start. When no path gave
    // a URL, the transfer list stays as it was.
    if (list.is_empty()) return false;
    put(l, tool::chars(URI_LIST), list.items());
    put(l, tool::chars(COPIED_FILES), copied.items());
    return true;
}

bool put_image(desktop::transfer_list& l, const gool::image* img) {
    if (!img) return false;
    tool::array<unsigned char> png;
    // The image is encoded before anything is put, so a failure leaves the list unchanged. The
    // cast is needed to call save through the const pointer.
    if (!const_cast<gool::image*>(img)->save(png, gool::image::PNG, 0) || png.is_empty()) return false;
    put(l, tool::chars("image/png"), png.items());
    return true;
}

bool put_link(desktop::transfer_list& l, tool::wchars url, tool::wchars caption) {
    if (url.length == 0) return false;
    tool::array<unsigned char> list;
    append(list, tool::utf8(url).chars());
    append(list, tool::chars("\r\n"));
    put(l, tool::chars(URI_LIST), list.items());
    // Text already in the list wins over the caption. Testing one name is enough, as put_text
    // writes both. Without a caption the URL itself becomes the text.
    if (!has_target(l, tool::chars(WRITTEN_TEXT[0]))) put_text(l, caption.length ? caption : url);
    return true;
}

// Sends the complete list each time, also when it is empty, which is how a clearing reaches the
// desktop. False when there is no back end or it refuses.
bool publish() {
    desktop::backend* b = desktop::current();
    return b && b->clipboard_write(staged());
}

// Asked anew on each call and null while no back end is current, so read and targets test it.
desktop::backend* system() { return desktop::current(); }

bool read(tool::chars target, tool::array<unsigned char>& out) {
    desktop::backend* b = system();
    return b && b->clipboard_read(target, out);
}

tool::array<tool::string> targets() {
    desktop::backend* b = system();
    // Without a back end the list is empty, so queries that walk it find nothing instead of
    // failing.
    return b ? b->clipboard_targets() : tool::array<tool::string>();
}

bool offered(const tool::array<tool::string>& list, tool::chars t) {
    for (const tool::string& s : list)
        if (s.chars() == t) return true;
    return false;
}

} // namespace

tool::ustring path_of_file_url(tool::chars url) {
    if (!is_file_url(url)) return {};
    // GLib needs a terminated string, which a slice does not promise.
    tool::string z(url); // a terminated copy
    // Undoes the escapes, "%20" back to a space, and gives null for a malformed URL.
    gchar* path = g_filename_from_uri(z.c_str(), nullptr, nullptr);
    if (!path) return {};
    tool::ustring out(tool::bytes(reinterpret_cast<const unsigned char*>(path), strlen(path)));
    g_free(path);
    return out;
}

tool::handle<html::clipboard::data> get_clipboard_data(const desktop::transfer_list& offer) {
    using namespace html::clipboard;
    tool::handle<data> d = new data();
    // The names are the outer loop and the offer the inner one, so the preferred name wins
    // whatever order the offer has. The break leaves one text item at most.
    for (const char* t : TEXT_TARGETS)
        if (const desktop::transfer* x = [&]() -> const desktop::transfer* {
                for (const desktop::transfer& y : offer)
                    if (y.target.chars() == tool::chars(t)) return &y;
                return nullptr;
            }()) {
            d->add(new text_item(text_of(tool::chars(t), x->bytes.items()).chars()));
            break;
        }
    // HTML beside the text: an editor takes it, through its paste.
    for (const desktop::transfer& x : offer)
        if (x.target.chars() == tool::chars(HTML_TARGET)) {
            tool::handle<html_item> h = new html_item();
            html_of(x.bytes.items(), h->html);
            d->add(h.get());
            break;
        }
    // Made before the search and added after it in any case, so a drag without files carries an
    // empty list.
    tool::handle<file_item> files = new file_item();
    for (const desktop::transfer& x : offer) {
        if (x.target.chars() != tool::chars(URI_LIST) && x.target.chars() != tool::chars(COPIED_FILES)) continue;
        tool::array<tool::string> urls;
        file_urls(x.target.chars(), x.bytes.items(), urls);
        for (const tool::string& u : urls) {
            tool::ustring path = path_of_file_url(u.chars());
            // This is the prefix and the plain path, not an escaped URL: a space in the name stays
            // a space.
            if (!path.is_empty()) files->files.push(tool::ustring(u"file://") + path);
        }
        // The first list found decides. Reading on would add each file twice when the offer has
        // both kinds of list.
        break;
    }
    d->add(files.get());
    for (const char* t : IMAGE_TARGETS)
        for (const desktop::transfer& x : offer)
            if (x.target.chars() == tool::chars(t)) {
                tool::handle<image_item> it = new image_item(image_of(x.bytes.items()).get());
                d->add(it.get());
                // Stops at the first match, so of several encodings of one picture only the
                // preferred one is decoded.
                return d;
            }
    return d;
}

bool set_clipboard_data(html::clipboard::data* d, desktop::transfer_list& offer) {
    using namespace html::clipboard;
    if (!d) return false;
    bool any = false;
    // Looked up before the loop because a link may stand ahead of the text among the items.
    const bool has_text = d->find(cf_text) != nullptr;
    for (const tool::handle<item>& it : d->items) {
        switch (it->type) {
        case cf_text:
            put_text(offer, static_cast<text_item*>(it.get())->text.chars());
            any = true;
            break;
        case cf_html:
            put_html(offer, static_cast<html_item*>(it.get())->html.items());
            any = true;
            break;
        // The call stands left of the "||" so that it still runs when an earlier item has already
        // set `any`.
        case cf_file: any = put_files(offer, static_cast<file_item*>(it.get())->files.items()) || any; break;
        case cf_image: any = put_image(offer, static_cast<image_item*>(it.get())->image.get()) || any; break;
        case cf_link: {
            // If the link comes before the text item, put_link stages the URL as text for the
            // moment, and put_text replaces it later. If the text came first, put_link leaves it
            // alone.
            auto* l = static_cast<link_item*>(it.get());
            // The caption stands for the text only where the data has none.
            any = put_link(offer, l->url.chars(), has_text ? tool::wchars() : l->caption.chars()) || any;
            break;
        }
        // Other kinds of item add nothing and do not count as success.
        default: break;
        }
    }
    return any;
}

} // namespace osx

namespace osx {

namespace {

using namespace html::clipboard;

// The desktop back end's clipboard.
class desktop_clipboard : public provider {
public:
    // Reports a format for each target that stands for it, so `f` may hear cf_text several times.
    // As soon as `f` returns false the walk ends.
    void available_formats(const std::function<bool(clipboard_format)>& f) override {
        tool::array<tool::string> list = targets();
        bool uri_read = false;
        uri_kind uri;
        for (const tool::string& s : list) {
            tool::chars t = s.chars();
            if (is_one_of(t, TEXT_TARGETS) && !f(cf_text)) return;
            if (t == tool::chars(HTML_TARGET) && !f(cf_html)) return;
            if (is_one_of(t, IMAGE_TARGETS) && !f(cf_image)) return;
            if (t == tool::chars(URI_LIST)) {
                if (!uri_read) {
                    tool::array<unsigned char> b;
                    if (read(t, b)) uri = classify(b.items());
                    // Set even when the read failed, so the list is fetched at most once per walk.
                    // After a failure `uri` keeps both flags false and nothing is reported for it.
                    uri_read = true;
                }
                if (uri.link && !f(cf_link)) return;
                if (uri.files && !f(cf_file)) return;
            }
            // This target holds files by definition, so its name is enough and nothing is read.
            if (t == tool::chars(COPIED_FILES) && !f(cf_file)) return;
        }
    }
    using provider::available_formats;

    bool set(data* d) override {
        // Emptying comes first and is published at once, so when the data is null or gives nothing
        // the clipboard stays empty and does not keep the old content.
        empty();
        if (!d || !set_clipboard_data(d, staged())) return false;
        return publish();
    }

    bool set(tool::wchars text, tool::bytes html) override {
        empty();
        // Empty HTML is not offered at all, while the text is staged even when empty.
        if (html.length) put_html(staged(), html);
        put_text(staged(), text);
        publish();
        return true;
    }

    bool set(const gool::image* img) override {
        empty();
        if (!put_image(staged(), img)) return false;
        publish();
        return true;
    }

    bool get(tool::ustring& text) override {
        tool::array<tool::string> list = targets();
        for (const char* t : TEXT_TARGETS) {
            if (!offered(list, tool::chars(t))) continue;
            tool::array<unsigned char> b;
            // A target may be listed and still fail to be read; the next name is tried then.
            if (!read(tool::chars(t), b)) continue;
            text = text_of(tool::chars(t), b.items());
            return true;
        }
        return false;
    }
    using provider::get;

    bool get_html(tool::array<unsigned char>& html, tool::string& url) override {
        tool::array<unsigned char> b;
        // The target list is not consulted: a failed read is the answer for missing HTML, and
        // `html` is left untouched.
        if (!read(tool::chars(HTML_TARGET), b)) return false;
        html_of(b.items(), html);
        url.clear(); // no source URL travels with HTML here
        return true;
    }

    bool get_link(tool::ustring& url, tool::ustring& caption) override {
        tool::array<unsigned char> b;
        if (!read(tool::chars(URI_LIST), b)) return false;
        tool::array<tool::string> urls;
        parse_uri_list(b.items(), urls);
        // The same rule for a link as in classify, so what available_formats reports as a link can
        // be fetched here.
        if (urls.size() != 1 || is_file_url(urls[0].chars())) return false;
        url = tool::ustring(tool::bytes(reinterpret_cast<const unsigned char*>(urls[0].c_str()), urls[0].length()));
        tool::ustring text;
        // The clipboard's text serves as the caption, the reverse of what put_link writes. That
        // may be the URL itself if the link was staged without a caption.
        caption = get(text) ? text : tool::ustring();
        return true;
    }

    bool get_image(tool::handle<gool::image>& out) override {
        tool::array<tool::string> list = targets();
        for (const tool::string& s : list) {
            if (!is_one_of(s.chars(), IMAGE_TARGETS)) continue;
            tool::array<unsigned char> b;
            if (!read(s.chars(), b)) continue;
            // True tells that image bytes were read; `out` is null when they could not be decoded.
            out = image_of(b.items());
            return true;
        }
        return false;
    }

    bool get_files(tool::array<tool::ustring>& out) override {
        tool::array<tool::string> list = targets();
        for (const char* t : {URI_LIST, COPIED_FILES}) {
            if (!offered(list, tool::chars(t))) continue;
            tool::array<unsigned char> b;
            if (!read(tool::chars(t), b)) continue;
            tool::array<tool::string> urls;
            file_urls(tool::chars(t), b.items(), urls);
            // A list without file URLs, such as one with a web link, does not end the search; the
            // file managers' list is tried next.
            if (urls.is_empty()) continue;
            for (const tool::string& u : urls) {
                tool::ustring p = path_of_file_url(u.chars());
                if (!p.is_empty()) out.push(p);
            }
            // One list with files is enough, since the other would repeat them.
            break;
        }
        return true;
    }

    void empty() override {
        // Drops what was staged and publishes the empty list, so the desktop's clipboard is
        // cleared along with it.
        staged().clear();
        publish();
    }

    void _set_text(tool::wchars text) override {
        // Staged beside what is there, replacing only earlier text; the whole list is then
        // published again.
        put_text(staged(), text);
        publish();
    }

    void _set_html(tool::chars html) override {
        put_html(staged(), tool::bytes(reinterpret_cast<const unsigned char*>(html.start), html.length));
        publish();
    }

    void _set_files(const tool::array<tool::ustring>& files) override {
        // When nothing could be staged there is no publish, and the clipboard keeps its content.
        if (put_files(staged(), files.items())) publish();
    }

    void _set_image(const gool::image* img) override {
        if (put_image(staged(), img)) publish();
    }

    void _set_link(tool::wchars url, tool::wchars caption) override {
        // Text staged earlier stays, and the caption is used only where there is none.
        if (put_link(staged(), url, caption)) publish();
    }
};

// Static, because install is given its address and the object has to stay alive as long as the
// provider is in use.
desktop_clipboard the_clipboard;

} // namespace

void install_clipboard() { install(&the_clipboard); }

} // namespace osx
