#pragma once
// tool::url: the parsed form of a resource location, and the free operations
// around it: resolution against a base, relative paths, file paths <-> "file://"
// and "home://" URLs, percent-encoding and the splitting of "data:" URLs.
//
// The parser is lenient: it rejects no character, and what it cannot place
// ends up in `path`. It fails only where the authority cannot be read: an
// IPv6 literal without its "]" or a port outside 0..65535. URL text is 8-bit UTF-8, file paths UTF-16.
#include "tool/array.h"
#include "tool/string.h"

namespace tool {

class url {
public:
    url() = default;
    explicit url(chars text) { parse(text); }

    // Clears the url and fills it from the text. False (with only `src` set)
    // for an unterminated IPv6 literal or a port outside 0..65535.
    bool parse(chars text);
    void clear() { *this = url(); }

    // The URL text; user information is never written. `path_only` writes the
    // path, query and fragment alone.
    string compose(bool path_only = false, bool without_anchor = false) const;
    // Scheme, authority and port: "http://host:8080".
    string compose_host() const;
    // Path and query: "/a/b.htm?x=1".
    string compose_object() const;

    // Resolves this url against `base` in place.
    void absolute(const url& base);
    // The text of `other` relative to this url.
    string relative(const url& other) const;

    string dir() const;      // '/a/b.htm' -> '/a/'; '/a.htm' -> ''
    string name_ext() const; // 'b.htm'
    string name() const;     // 'b'
    string ext() const;      // 'htm'

    // Drops "." and empty segments and folds ".." into its parent:
    // 'a/./b/../c/' -> 'a/c/', '/../x' -> '/x'.
    void normalize_path();

    bool is_absolute() const;
    bool is_file() const;

    static string unescape_u8(chars text);
    static ustring unescape(chars text);
    static ustring unescape(wchars text);
    // Encodes bytes outside is_url_char (an existing "%XX" passes through);
    // with `backslash_to_slash` a backslash becomes "/".
    static string escape(chars text, bool unused = false, bool backslash_to_slash = true);
    static string escape(wchars text, bool unused = false, bool backslash_to_slash = true);
    static string escape_param(chars text);
    static string escape_param(wchars text);
    static string escape_file_path(chars text);
    static string escape_file_path(wchars text);
    // Only the conversion to UTF-8; nothing is encoded.
    static string escape_unicode(wchars text);
    // '/tmp/a b.htm' -> 'file:///tmp/a%20b.htm'; a relative path is only encoded.
    static string path_to_file_url(wchars path);
    static string path_to_file_url(chars path);
    // "file://" and "home://" URLs to file paths; any other text is returned as is.
    static ustring file_url_to_path(chars text);
    static ustring file_url_to_path(wchars text);

    string src;               // the text given to parse, backslashes turned into "/"
    string protocol;          // lower case, without ":"
    bool double_slash = false;
    string hostname;          // lower case; brackets of an IPv6 literal removed
    int port = 0;             // explicit port, else the scheme's default, else 0; -1 for "data"
    int default_port = 0;     // the scheme's default port when the scheme is known
    string path;              // still percent-encoded
    string anchor;            // after "#"
    string params;            // after "?"
    string username;          // percent-decoded
    string password;          // percent-decoded
};

bool is_url_char(unsigned c);           // letters, digits and "/:$-_.!*';,?&=@#%[]"
bool is_safe_url_char(unsigned c);      // letters, digits and "-._~"
bool is_safe_file_url_char(unsigned c); // letters, digits and "/#:-._~()[]!,"

// Resolves `relative` against `base`; "data:" texts and absolute URLs pass as they
// are, a drive-letter path becomes a file URL.
string combine_url(const string& base, const string& relative);
string combine_url(const string& base, wchars relative);
// The resolution alone, without the special cases of combine_url.
string abspath(const string& base, const string& relative);

// How path comparisons treat letter case: URLs fold it; file paths on this
// system keep it ("/A" and "/a" are two folders).
enum class letter_case { fold, exact };
// Length of the leading folder part two paths share.
int common_path(const string& a, const string& b, letter_case lc = letter_case::fold);
// `path` relative to `base`: relpath('/a/d/e.htm', '/a/b/c.htm') is '../d/e.htm'.
string relpath(const string& path, const string& base, letter_case lc = letter_case::fold);

// Splits "data:[type][;params],payload"; the payload is Base64 when the
// parameters say so, else percent-encoded bytes. False for text that is not a
// "data:" URL and for bad Base64.
[[nodiscard]] bool crack_data_url(chars text, string& mime_type, array<unsigned char>& data);

} // namespace tool
