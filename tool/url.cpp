/*
 * Turns URL text into the fields of a url and back, and converts between URLs, file paths and data
 * bytes. parse cuts slices from its own src and hands the tail to split_tail; path, params and
 * anchor keep their percent escapes, so compose writes them back unchanged, while user information
 * is decoded. absolute fills the gaps of a relative url from a base before normalize_path tidies
 * the result; abspath and combine_url chain parse, absolute and compose. The escape functions
 * share encode and differ in the bytes they keep.
 */
#include "tool/url.h"
#include <climits>
#include "tool/codecs.h"
#include "tool/environment.h"
#include "tool/stream.h"
#include "tool/text.h"

namespace tool {

namespace {

struct scheme_row {
    const char* name;
    int port;
};
const scheme_row schemes[] = {
    {"ftp", 21}, {"gopher", 70}, {"http", 80}, {"https", 443}, {"socks", 1080}, {"svn", 3690}, {"data", -1},
};

// The scheme's default port; 0 for a scheme outside the table.
int scheme_port(chars scheme) {
    for (const scheme_row& r : schemes)
        if (scheme == chars(r.name)) return r.port;
    return 0;
}

// Setting bit 0x20 folds upper case onto lower case, so one range test covers both: 'A' (0x41)
// becomes 0x61. '[' (0x5B) becomes 0x7B, just past 'z', and stays out.
inline bool is_alnum(unsigned c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
inline bool in_set(unsigned c, const char* set) {
    for (; *set; ++set)
        if (unsigned((unsigned char)*set) == c) return true;
    return false;
}


// Optional sign and leading digits; no digits give 0. Clamped to int.
int parse_port(chars s) {
    size_t i = 0;
    bool negative = false;
    if (i < s.length && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    // Digits past INT_MAX are skipped but no longer added, so v stays far below the long long
    // limit. The clamp then gives INT_MAX, which parse refuses as a port. "80abc" gives 80.
    for (; i < s.length && s[i] >= '0' && s[i] <= '9'; ++i)
        if (v <= INT_MAX) v = v * 10 + (s[i] - '0');
    if (v > INT_MAX) v = INT_MAX;
    return int(negative ? -v : v);
}

string lower(chars s) {
    string r(s);
    r.to_lower();
    return r;
}

void append_int(string& out, int v) {
    char buf[16];
    int n = snprintf(buf, sizeof buf, "%d", v);
    out += chars(buf, size_t(n));
}

// Writes each byte, or "%XX" for bytes the predicate refuses.
template <typename KEEP> string encode(chars text, KEEP keep) {
    static const char hex[] = "0123456789ABCDEF";
    string r;
    for (char ch : text) {
        unsigned char c = (unsigned char)ch;
        char out = char(c);
        // The predicate may replace the byte by writing to `out`; this is how escape turns a
        // backslash into "/".
        if (keep(c, out)) {
            r += out;
        } else {
            char esc[3] = {'%', hex[c >> 4], hex[c & 15]};
            r += chars(esc, 3);
        }
    }
    return r;
}

inline bool starts_with(chars s, const char* prefix) { return s.starts_with(chars(prefix)); }

} // namespace

bool is_url_char(unsigned c) { return c < 128 && (is_alnum(c) || in_set(c, "/:$-_.!*';,?&=@#%[]")); }
bool is_safe_url_char(unsigned c) { return c < 128 && (is_alnum(c) || in_set(c, "-._~")); }
bool is_safe_file_url_char(unsigned c) { return c < 128 && (is_alnum(c) || in_set(c, "/#:-._~()[]!,")); }

// Splits "path?query#fragment". The fragment is taken first, so a "?" after the
// "#" belongs to the fragment; `with_query` false keeps a "?" in the path (a
// drive-letter path is a file path, which may hold one).
static void split_tail(url& u, chars s, bool with_query, bool set_path) {
    int hash = s.index_of('#');
    if (hash >= 0) {
        u.anchor = s.sub(size_t(hash) + 1);
        s = s.sub(0, size_t(hash));
    }
    if (with_query) {
        int q = s.index_of('?');
        if (q >= 0) {
            u.params = s.sub(size_t(q) + 1);
            s = s.sub(0, size_t(q));
        }
    }
    if (set_path) u.path = s;
}

bool url::parse(chars text) {
    clear();
    src = text;
    for (char& c : src.target())
        if (c == '\\') c = '/';
    chars s = src.chars();
    // A failure keeps only the text, so that no part of it is taken for a host or port.
    auto failed = [this] {
        // clear replaces the whole object, src included, so the text is held in a local first.
        string text = src;
        clear();
        src = text;
        return false;
    };

    if (starts_with(s, "urn:")) {
        protocol = "urn";
        path = s.sub(4);
        return true;
    }
    if (starts_with(s, "url:")) s.prune(4);

    size_t i = 0;
    while (i < s.length && (is_alnum((unsigned char)s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
    bool authority_done = false;
    if (i < s.length && s[i] == ':') {
        if (i == 1) { // a drive letter: the whole text is a file path
            protocol = "file";
            split_tail(*this, s, false, true);
            authority_done = true;
        } else {
            protocol = lower(s.sub(0, i));
            port = default_port = scheme_port(protocol);
            // Only "data" has a negative port. Its payload may hold "?" and "#", so it goes to the
            // path unsplit.
            if (port < 0) {
                path = s.sub(i + 1);
                return true;
            }
            s.prune(i + 1);
        }
    }

    if (!authority_done && starts_with(s, "//")) {
        double_slash = true;
        s.prune(2);
        if (protocol == chars("file")) {
            // 'file://///server/share' names '//server/share'.
            if (s.length >= 3 && s[0] == '/' && s[1] == '/' && s[2] == '/' && (s.length == 3 || s[3] != '/'))
                s.prune(1);
            // A "?" in a file's name is written "%3F": a bare one starts the query.
            split_tail(*this, s, true, true);
        } else {
            // The authority ends at the path, the query or the fragment.
            size_t end = 0;
            while (end < s.length && s[end] != '/' && s[end] != '?' && s[end] != '#') ++end;
            chars host = s.sub(0, end);
            // The user information ends at the last "@": a password may hold one.
            int at = host.last_index_of('@');
            if (at >= 0) {
                chars info = host.sub(0, size_t(at));
                // The first ":" ends the name, so 'joe:a:b@host' gives 'joe' and 'a:b'. Decoding
                // comes after the split, so an escaped "%3A" or "%40" cannot act as a separator.
                int colon = info.index_of(':');
                username = unescape_u8(colon >= 0 ? info.sub(0, size_t(colon)) : info);
                if (colon >= 0) password = unescape_u8(info.sub(size_t(colon) + 1));
                host.prune(size_t(at) + 1);
            }
            if (host.length && host[0] == '[') {
                int close = host.index_of(']');
                if (close < 0) return failed(); // an unterminated IPv6 literal names no host
                hostname = host.sub(1, size_t(close));
                // Cutting the literal off keeps its colons from being read as the port's:
                // '[::1]:8080' leaves ':8080'.
                host.prune(size_t(close) + 1);
            }
            int colon = host.index_of(':');
            if (colon >= 0) {
                // An empty port, as in 'host:', parses to 0 and gets the scheme's default at the
                // end of parse.
                port = parse_port(host.sub(size_t(colon) + 1));
                if (port < 0 || port > 65535) return failed();
                host = host.sub(0, size_t(colon));
            }
            // Empty after an IPv6 literal, whose hostname is already set and must not be
            // overwritten.
            if (host.length) hostname = host;
            s.prune(end);
            bool has_path = s.length && s[0] == '/';
            if (!has_path && (protocol == chars("http") || protocol == chars("https") || protocol == chars("ftp")))
                path = "/";
            split_tail(*this, s, true, has_path);
        }
    } else if (!authority_done) {
        split_tail(*this, s, true, true);
    }

    hostname.to_lower();
    if (port == 0) port = scheme_port(protocol);
    return true;
}

bool url::is_absolute() const {
    // The "file" scheme needs a path but no host, "data" needs neither, and other schemes need a
    // host. So 'mailto:x' and 'urn:x' are not absolute.
    return (protocol == chars("file") && !path.is_empty()) || protocol == chars("data") || port < 0 ||
           (!protocol.is_empty() && !hostname.is_empty());
}

bool url::is_file() const {
    if (path.is_empty()) return false;
    return protocol.is_empty() || protocol == chars("file");
}

// "scheme://host:port": an IPv6 literal gets its brackets back, and a port other
// than the scheme's default is written ('ws://host:9000' keeps its port).
static void write_origin(const url& u, string& r) {
    if (!u.protocol.is_empty()) {
        r += u.protocol;
        r += ':';
    }
    if (!u.hostname.is_empty() || u.double_slash) r += "//";
    // parse cuts a plain host at its first ":", so a colon left in hostname means an IPv6 literal.
    if (u.hostname.index_of(':') >= 0) {
        r += '[';
        r += u.hostname;
        r += ']';
    } else {
        r += u.hostname;
    }
    if (u.port > 0 && u.port != u.default_port) {
        r += ':';
        append_int(r, u.port);
    }
}

string url::compose(bool path_only, bool without_anchor) const {
    string r;
    if (!path_only) {
        if (is_absolute()) {
            write_origin(*this, r);
            if (path[0] != '/' && !hostname.is_empty()) r += '/';
        } else if (is_file()) {
            r += "file://";
        } else if (!protocol.is_empty()) {
            r += protocol;
            r += ':';
        }
    }
    r += path;
    if (!params.is_empty()) {
        r += '?';
        r += params;
    }
    if (!without_anchor && !anchor.is_empty()) {
        r += '#';
        r += anchor;
    }
    return r;
}

string url::compose_host() const {
    string r;
    if (!hostname.is_empty()) {
        write_origin(*this, r);
    } else if (is_file()) {
        r = "file://";
    } else if (!protocol.is_empty()) {
        r += protocol;
        r += ':';
    }
    return r;
}

string url::compose_object() const {
    string r = path;
    if (!params.is_empty()) {
        r += '?';
        r += params;
    }
    return r;
}

void url::absolute(const url& base) {
    if (is_absolute() || (!protocol.is_empty() && protocol != base.protocol)) return;
    if (double_slash && !hostname.is_empty()) {
        // '//cdn/x.js' keeps its own host: only the scheme comes from the base.
        protocol = base.protocol;
        default_port = scheme_port(protocol);
        if (port == 0) port = default_port;
        normalize_path();
        return;
    }
    protocol = base.protocol;
    double_slash = base.double_slash;
    // A base that is not absolute or has no "//" gives only its scheme and slashes; the path stays
    // as written.
    if (!base.is_absolute() || !base.double_slash) return;
    default_port = base.default_port;
    port = base.port;
    hostname = base.hostname;
    if (path.is_empty()) {
        // '#top' and '?q=1' refer to the base document itself; a fragment-only
        // reference also keeps the base's query.
        path = base.path;
        if (params.is_empty()) params = base.params;
    } else if (path[0] != '/') {
        // The base's last segment is a document, not a folder: '../c.htm' against '/a/b.htm'
        // becomes '/a/../c.htm', which normalize_path folds to '/c.htm'.
        int slash = base.path.last_index_of('/');
        if (slash >= 0) path = string(base.path.chars().sub(0, size_t(slash) + 1)) + path;
    }
    normalize_path();
}

void url::normalize_path() {
    if (path.is_empty()) return;
    chars p = path.chars();
    bool leading = p[0] == '/';
    bool trailing = p.length >= 2 && p.last() == '/';
    array<chars> segments;
    size_t start = 0;
    // `start` may equal the length: after a final "/" one last, empty segment is read and dropped.
    // That pass finds no further "/", so `start` then moves past the length.
    while (start <= p.length) {
        int next = p.index_of('/', int(start));
        size_t end = next < 0 ? p.length : size_t(next);
        chars seg = p.sub(start, end);
        bool last = next < 0;
        if (seg == chars("..")) {
            if (segments.size()) segments.size(segments.size() - 1);
            if (last) trailing = true; // 'a/b/..' names the folder 'a/'
        } else if (seg == chars(".")) {
            if (last) trailing = true;
        } else if (seg.length) {
            segments.push(seg);
        }
        start = end + 1;
    }
    string r;
    if (leading) r += '/';
    for (int i = 0; i < segments.size(); ++i) {
        if (i) r += '/';
        r += segments[i];
    }
    // '/a/..' has already given "/" and needs no second slash; 'a/..' has given an empty path,
    // which a slash would turn into the root.
    if (trailing && !r.is_empty() && r.chars().last() != '/') r += '/';
    path = r; // `segments` points into the old path, which `r` no longer shares
}

string url::dir() const {
    int slash = path.last_index_of('/');
    if (slash <= 0) return string();
    return string(path.chars().sub(0, size_t(slash) + 1));
}

string url::name_ext() const {
    int slash = path.last_index_of('/');
    return string(path.chars().sub(size_t(slash + 1)));
}

string url::name() const {
    string ne = name_ext();
    // The last dot divides: 'a.tar.gz' has the name 'a.tar' and the extension 'gz', and '.profile'
    // has an empty name.
    int dot = ne.last_index_of('.');
    if (dot < 0) return ne;
    return string(ne.chars().sub(0, size_t(dot)));
}

string url::ext() const {
    string ne = name_ext();
    int dot = ne.last_index_of('.');
    if (dot < 0) return string();
    return string(ne.chars().sub(size_t(dot) + 1));
}

string url::relative(const url& other) const {
    if (protocol != other.protocol || hostname != other.hostname || port != other.port) return other.src;
    string r;
    // Zero means no shared folder below the root: seen from '/a.htm', '/b.htm' stays '/b.htm'.
    int c = common_path(other.path, path);
    if (c != 0) {
        // Equal paths, letter case aside, write no path, so the result is just the query and
        // fragment, such as '#top'.
        if (!(other.path.length() == path.length() && size_t(c) == path.length())) r = relpath(other.path, path);
    } else if (other.path.is_empty() || other.path == chars("/")) {
    } else if (other.path[0] == '/') {
        r = other.path;
    } else {
        if (!other.hostname.is_empty()) r += '/';
        r += other.path;
    }
    if (!other.params.is_empty()) {
        r += '?';
        r += other.params;
    }
    if (!other.anchor.is_empty()) {
        r += '#';
        r += other.anchor;
    }
    return r;
}

string url::unescape_u8(chars text) {
    string r;
    size_t n = text.length;
    for (size_t i = 0; i < n;) {
        char c = text[i];
        if (c != '%') {
            r += c;
            ++i;
        } else if (i + 1 < n && text[i + 1] == '%') {
            // Taking both characters keeps the second from starting an escape: '%%41' gives '%41'.
            r += '%';
            i += 2;
        } else if (n - i < 3) {
            r += text.sub(i);
            break;
        } else {
            // '%C3' gives 12 * 16 + 3 = 195. If either digit is bad, all three characters are
            // copied unchanged.
            int hi = hex_digit_value((unsigned char)text[i + 1]), lo = hex_digit_value((unsigned char)text[i + 2]);
            if (hi >= 0 && lo >= 0) r += char(hi * 16 + lo);
            else r += text.sub(i, i + 3);
            i += 3;
        }
    }
    return r;
}

ustring url::unescape(chars text) {
    // The escapes are undone before the bytes are read as UTF-8, because one character may span
    // several: '%C3%A9' is a single letter.
    string u8 = unescape_u8(text);
    return ustring(bytes(reinterpret_cast<const unsigned char*>(u8.c_str()), u8.length()));
}

ustring url::unescape(wchars text) { return unescape(string(text).chars()); }

string url::escape(chars text, bool, bool backslash_to_slash) {
    return encode(text, [backslash_to_slash](unsigned char c, char& out) {
        if (c == '\\' && backslash_to_slash) {
            out = '/';
            return true;
        }
        // "%", "?", "#" and "&" are kept, so a whole URL keeps its structure. escape_param escapes
        // them too, which suits a single value.
        return is_url_char(c) || c == '+';
    });
}
string url::escape(wchars text, bool unused, bool backslash_to_slash) {
    return escape(string(text).chars(), unused, backslash_to_slash);
}

string url::escape_param(chars text) {
    return encode(text, [](unsigned char c, char&) { return is_safe_url_char(c); });
}
string url::escape_param(wchars text) { return escape_param(string(text).chars()); }

string url::escape_file_path(chars text) {
    // "?" and "%" are escaped, so a file name holding them is not taken for a query or an escape
    // when the URL is read back.
    return encode(text, [](unsigned char c, char&) { return is_safe_file_url_char(c); });
}
string url::escape_file_path(wchars text) { return escape_file_path(string(text).chars()); }

string url::escape_unicode(wchars text) { return string(text); }

string url::path_to_file_url(chars path) {
    if (starts_with(path, "file://")) return string(path);
    if (path.length && path[0] == '/') return string("file://") + escape_file_path(path);
    return escape_file_path(path);
}
string url::path_to_file_url(wchars path) { return path_to_file_url(string(path).chars()); }

// The query is cut while the text is still encoded, so an escaped "%3F" in a file name survives.
static ustring file_url_path(chars text, bool localhost_rule) {
    // The query names no part of the file ("page.htm?0" is page.htm).
    if (int q = text.index_of('?'); q >= 0 && (starts_with(text, "file://") || starts_with(text, "home://")))
        text = text.sub(0, size_t(q));
    if (localhost_rule && starts_with(text, "file://localhost/")) return real_path(url::unescape(text.sub(16)));
    if (starts_with(text, "file://")) return real_path(url::unescape(text.sub(7)));
    if (starts_with(text, "home://")) return real_path(get_home_dir(url::unescape(text.sub(7))));
    return ustring(text);
}

ustring url::file_url_to_path(chars text) { return file_url_path(text, true); }
ustring url::file_url_to_path(wchars text) {
    wchars file = u"file://", home = u"home://";
    if (!text.starts_with(file) && !text.starts_with(home)) return ustring(text);
    return file_url_path(string(text).chars(), false);
}

string abspath(const string& base, const string& relative) {
    url r(relative.chars());
    r.absolute(url(base.chars()));
    return r.compose();
}

string combine_url(const string& base, const string& relative) {
    if (relative.length() >= 5 && starts_with(relative.chars(), "data:")) return relative;
    url r(relative.chars());
    if (r.is_absolute()) {
        if (r.protocol == chars("file") && !starts_with(relative.chars(), "file"))
            return url::path_to_file_url(relative.chars());
        return relative;
    }
    r.absolute(url(base.chars()));
    return r.compose();
}

string combine_url(const string& base, wchars relative) { return combine_url(base, string(relative)); }

int common_path(const string& a, const string& b, letter_case lc) {
    size_t la = a.length(), lb = b.length();
    if (!la || !lb) return 0;
    bool fold = lc == letter_case::fold;
    auto upper = [fold](char c) { return fold && c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    // The last separator of `a` before index i.
    auto folder_end = [&a](size_t i) {
        // A separator at index 0 is reported as 0, the same as none, so sharing only the root
        // counts as sharing nothing.
        if (i <= 1) return 0;
        for (size_t j = i - 1; j >= 1; --j)
            if (a[j] == '/' || a[j] == '\\') return int(j);
        return 0;
    };
    size_t n = la < lb ? la : lb;
    for (size_t i = 0; i < n; ++i)
        if (upper(a[i]) != upper(b[i])) return folder_end(i);
    if (la == lb) return int(la);
    const string& longer = la > lb ? a : b;
    // The shorter path is a whole folder of the longer one: '/a/b' and '/a/b/c' share 4, while
    // '/a/b' and '/a/bc' share only 2.
    if (longer[n] == '/') return int(n);
    return folder_end(n);
}

string relpath(const string& path, const string& base, letter_case lc) {
    int c = common_path(path, base, lc);
    if (c == 0) return path;
    string r;
    size_t lb = base.length();
    // For '/a/d/e.htm' against '/a/b/c.htm' c is 2, the shared separator. The scan from index 3
    // meets one "/" in base and writes one "../"; the path then adds 'd/e.htm' from its own index
    // 3.
    for (size_t j = size_t(c) + 1; j + 1 < lb; ++j)
        if (base[j] == '/') r += "../";
    size_t from = size_t(c);
    if (path[from] == '/') ++from;
    r += path.chars().sub(from);
    // '/a/b' relative to '/a/b/c/d.htm' comes out as '../' and is written '..'. Nothing left at
    // all means the same path, written '.'.
    if (!r.is_empty() && r.chars().last() == '/') r.set_length(r.length() - 1);
    if (r.is_empty()) r = ".";
    return r;
}

bool crack_data_url(chars text, string& mime_type, array<unsigned char>& data) {
    if (text.length < 5 || !equal_ignore_case(text.sub(0, 5), chars("data:"))) return false;
    int comma = text.index_of(',', 5);
    if (comma < 0) return false; // "data:" with no payload separator is malformed
    // 'data:text/plain;charset=utf-8,hi%21' gives the type 'text/plain', the parameters
    // 'charset=utf-8' and the data 'hi!'. With no type in the text mime_type comes out empty; no
    // default is filled in.
    chars header = text.sub(5, size_t(comma));
    chars payload = text.sub(size_t(comma) + 1);
    chars params;
    int semi = header.index_of(';');
    if (semi >= 0) {
        params = header.sub(size_t(semi) + 1);
        header = header.sub(0, size_t(semi));
    }
    // Set before the payload is checked, so it may be filled even when false is returned.
    mime_type = header;
    data.clear();
    if (params.index_of(chars("base64")) >= 0) {
        // Percent escapes ("%2B" for "+") are undone before the Base64 is read.
        string text = url::unescape_u8(payload);
        if (!is_base64(text.chars())) return false;
        mem_stream_o<unsigned char> out(data);
        if (base64_decode(text.chars(), out)) return true;
        // Drops what was decoded before the error, so a failed decode leaves `data` empty.
        data.clear();
        return false;
    }
    // Percent escapes are decoded byte by byte: binary %80-%FF survive.
    string raw = url::unescape_u8(payload);
    data = bytes(reinterpret_cast<const unsigned char*>(raw.c_str()), raw.length());
    return true;
}

} // namespace tool
