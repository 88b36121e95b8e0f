#include <gtest/gtest.h>
#include "tool/environment.h"
#include "tool/url.h"

using namespace tool;

namespace {
std::string s(const string& v) { return std::string(v.c_str(), v.length()); }
std::string s(const ustring& v) { return s(string(v)); }
} // namespace

TEST(url, parse_splits_components) {
    static const struct {
        const char *in, *protocol, *host;
        int port;
        const char *path, *params, *anchor, *composed;
    } cases[] = {
        {"HTTP://MyHost", "http", "myhost", 80, "/", "", "", "http://myhost/"},
        {"https://user:p%40ss@host:8443/a?b=1", "https", "host", 8443, "/a", "b=1", "", "https://host:8443/a?b=1"},
        {"http://[::1]:8080/", "http", "::1", 8080, "/", "", "", "http://[::1]:8080/"},
        {"data:text/plain,a?b#c", "data", "", -1, "text/plain,a?b#c", "", "", "data:text/plain,a?b#c"},
        {"urn:isbn:123", "urn", "", 0, "isbn:123", "", "", "urn:isbn:123"},
        {"file:///tmp/a/b.htm", "file", "", 0, "/tmp/a/b.htm", "", "", "file:///tmp/a/b.htm"},
        // a file URL's query and fragment are no part of the file's name
        {"file:///tmp/a/b.htm?0#f", "file", "", 0, "/tmp/a/b.htm", "0", "f", "file:///tmp/a/b.htm?0#f"},
        {"file:///tmp/a%3Fb.htm", "file", "", 0, "/tmp/a%3Fb.htm", "", "", "file:///tmp/a%3Fb.htm"},
        {"file://///server/share", "file", "", 0, "//server/share", "", "", "file:////server/share"},
        {"C:\\dir\\file.htm", "file", "", 0, "C:/dir/file.htm", "", "", "file:C:/dir/file.htm"},
        // the fragment is split off before the query
        {"page.htm?x=1#top", "", "", 0, "page.htm", "x=1", "top", "file://page.htm?x=1#top"},
        {"page.htm#top?x", "", "", 0, "page.htm", "", "top?x", "file://page.htm#top?x"},
        // the authority ends at "?" and "#" too
        {"http://host?x", "http", "host", 80, "/", "x", "", "http://host/?x"},
        {"http://host#f", "http", "host", 80, "/", "", "f", "http://host/#f"},
        // a port other than the scheme's default is written back
        {"ws://host:9000/x", "ws", "host", 9000, "/x", "", "", "ws://host:9000/x"},
        {"ws://host/x", "ws", "host", 0, "/x", "", "", "ws://host/x"},
        {"http://h:80/", "http", "h", 80, "/", "", "", "http://h/"},
        {"url:http://a/b", "http", "a", 80, "/b", "", "", "http://a/b"},
        {"mailto:x@y", "mailto", "", 0, "x@y", "", "", "mailto:x@y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        url u(c.in);
        EXPECT_EQ(s(u.protocol), c.protocol);
        EXPECT_EQ(s(u.hostname), c.host);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(s(u.path), c.path);
        EXPECT_EQ(s(u.params), c.params);
        EXPECT_EQ(s(u.anchor), c.anchor);
        EXPECT_EQ(s(u.compose()), c.composed);
    }
    url u("https://user:p%40ss@host:8443/a?b=1");
    EXPECT_EQ(s(u.username), "user");
    EXPECT_EQ(s(u.password), "p@ss");
    EXPECT_EQ(u.default_port, 443);
    EXPECT_EQ(s(u.compose_host()), "https://host:8443");
    EXPECT_EQ(s(u.compose_object()), "/a?b=1");
    EXPECT_EQ(s(url("http://h/a/b.htm#x").compose(false, true)), "http://h/a/b.htm");
    EXPECT_EQ(s(url("ws://host/x").compose_host()), "ws://host");

    // the user information ends at the last "@" before the host
    url at("http://u:p@ss@host/x");
    EXPECT_EQ(s(at.username), "u");
    EXPECT_EQ(s(at.password), "p@ss");
    EXPECT_EQ(s(at.hostname), "host");
    EXPECT_EQ(s(at.path), "/x");
}

TEST(url, unreadable_authority_fails) {
    for (const char* bad : {"http://[1:2:3/x", "http://[::1", "http://host:65536/", "http://host:99999999999/x",
                            "http://host:-1/"}) {
        url u;
        EXPECT_FALSE(u.parse(chars(bad))) << bad;
        EXPECT_EQ(s(u.hostname), "") << bad;
        EXPECT_EQ(u.port, 0) << bad;
        EXPECT_EQ(s(u.src), bad);
    }
    url u;
    EXPECT_TRUE(u.parse(chars("http://[::1]:65535/")));
    EXPECT_EQ(u.port, 65535);
}

TEST(url, path_parts) {
    url u("http://h/a/b.c.htm");
    EXPECT_EQ(s(u.dir()), "/a/");
    EXPECT_EQ(s(u.name_ext()), "b.c.htm");
    EXPECT_EQ(s(u.name()), "b.c");
    EXPECT_EQ(s(u.ext()), "htm");
    url root("http://h/a.htm");
    EXPECT_EQ(s(root.dir()), "");
    EXPECT_EQ(s(url("http://h/.htaccess").name()), "");
    EXPECT_EQ(s(url("http://h/README").ext()), "");
}

TEST(url, normalize_path) {
    static const struct { const char *in, *out; } cases[] = {
        {"a/./b/../c/", "a/c/"}, {"/../x", "/x"}, {"/a/../", "/"}, {"a//b", "a/b"},
        {"/a/b/..", "/a/"}, {"/a/b/.", "/a/b/"}, {"", ""},
    };
    for (const auto& c : cases) {
        url u;
        u.path = c.in;
        u.normalize_path();
        EXPECT_EQ(s(u.path), c.out) << c.in;
    }
}

TEST(url, combine_resolves_against_base) {
    static const struct { const char *base, *rel, *out; } cases[] = {
        {"http://h/a/b/c.htm", "../x.css", "http://h/a/x.css"},
        {"http://h/a/b.htm", "#top", "http://h/a/b.htm#top"},
        {"http://h/a/b.htm?x=1", "#top", "http://h/a/b.htm?x=1#top"},
        {"http://h/a/b.htm?x=1", "?q=2", "http://h/a/b.htm?q=2"},
        {"http://h/a/b.htm#old", "", "http://h/a/b.htm"},
        {"http://h/a/b.htm", "/x", "http://h/x"},
        {"http://h/a/b/c.htm", ".", "http://h/a/b/"},
        {"http://h/a.htm", "x.css", "http://h/x.css"},
        {"https://h:8443/a/", "b", "https://h:8443/a/b"},
        {"https://h/a/", "//cdn:81/x.js", "https://cdn:81/x.js"},
        {"file:///tmp/a.htm", "b.css", "file:///tmp/b.css"},
        {"file:///a.htm", "b.css", "file:///b.css"},
        {"data:text/plain,x", "/x", "data:/x"},
        {"http://h/a", "https://o/x", "https://o/x"},
        {"http://h/a", "data:,x", "data:,x"},
        {"http://h/a", "mailto:x@y", "mailto:x@y"},
    };
    for (const auto& c : cases) EXPECT_EQ(s(combine_url(string(c.base), string(c.rel))), c.out) << c.base << " + " << c.rel;
    EXPECT_EQ(s(combine_url(string("http://h/a/"), wchars(u"é.htm"))), "http://h/a/é.htm");
}

TEST(url, relative_paths) {
    static const struct { const char *path, *base, *out; } cases[] = {
        {"/a/d/e.htm", "/a/b/c.htm", "../d/e.htm"},
        {"/x/y", "/x/y", "."},
        {"/a/b.htm", "/a/c.htm", "b.htm"},
        {"/A/b.htm", "/a/c.htm", "b.htm"},
        {"a", "b", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(s(relpath(string(c.path), string(c.base))), c.out) << c.path;
    EXPECT_EQ(common_path(string(""), string("/a")), 0);
    // File paths keep letter case: "/A" shares nothing with "/a".
    EXPECT_EQ(s(relpath(string("/a/c"), string("/A/b"), letter_case::exact)), "/a/c");
    EXPECT_EQ(s(relpath(string("/a/c"), string("/a/b"), letter_case::exact)), "c");

    url base("http://h/a/b/c.htm");
    EXPECT_EQ(s(base.relative(url("http://h/a/d/e.htm?q=1#f"))), "../d/e.htm?q=1#f");
    EXPECT_EQ(s(base.relative(url("http://h/a/b/c.htm#f"))), "#f");
    EXPECT_EQ(s(base.relative(url("http://other/a/b.htm"))), "http://other/a/b.htm");
}

TEST(url, percent_decoding) {
    static const struct { const char *in, *out; } cases[] = {
        {"%41%42", "AB"}, {"%zz1", "%zz1"}, {"a%4", "a%4"}, {"100%%", "100%"}, {"a+b", "a+b"},
        {"%", "%"}, {"%e2%82%ac", "\xE2\x82\xAC"},
    };
    for (const auto& c : cases) EXPECT_EQ(s(url::unescape_u8(chars(c.in))), c.out) << c.in;
    EXPECT_TRUE(url::unescape(chars("%E2%82%AC")) == ustring(u"€"));
}

TEST(url, percent_encoding) {
    EXPECT_EQ(s(url::escape_param(chars("a b&c"))), "a%20b%26c");
    EXPECT_EQ(s(url::escape_param(wchars(u"é~"))), "%C3%A9~");
    EXPECT_EQ(s(url::escape(chars("a b/c?d=%41+"))), "a%20b/c?d=%41+");
    EXPECT_EQ(s(url::escape(chars("a\\b"))), "a/b");
    EXPECT_EQ(s(url::escape(chars("a\\b"), false, false)), "a%5Cb");
    EXPECT_EQ(s(url::escape_file_path(chars("/a b(1)#x?"))), "/a%20b(1)#x%3F");
    EXPECT_EQ(s(url::escape_unicode(wchars(u"a é"))), "a é");
    EXPECT_FALSE(is_url_char(0xE9));
    EXPECT_FALSE(is_safe_file_url_char(' '));
}

TEST(url, file_paths_and_urls) {
    EXPECT_EQ(s(url::path_to_file_url(wchars(u"/tmp/a b.htm"))), "file:///tmp/a%20b.htm");
    EXPECT_EQ(s(url::path_to_file_url(chars("dir/x.htm"))), "dir/x.htm");
    EXPECT_EQ(s(url::path_to_file_url(chars("file:///a b"))), "file:///a b");

    EXPECT_EQ(s(url::file_url_to_path(chars("file:///no/such/a%20b.htm"))), "/no/such/a b.htm");
    EXPECT_EQ(s(url::file_url_to_path(chars("file:///no/such/a%3Fb.htm?0"))), "/no/such/a?b.htm");
    EXPECT_EQ(s(url::file_url_to_path(wchars(u"file:///no/such/page.htm?x=1&y=2"))), "/no/such/page.htm");
    EXPECT_EQ(s(url::file_url_to_path(chars("file://localhost/no/such"))), "/no/such");
    EXPECT_EQ(s(url::file_url_to_path(wchars(u"file:///no/such"))), "/no/such");
    EXPECT_EQ(s(url::file_url_to_path(chars("http://h/x%20y"))), "http://h/x%20y");
    EXPECT_EQ(s(url::file_url_to_path(chars("home://x.htm"))), s(get_home_dir(ustring(u"x.htm"))));
    string self(get_self_path());
    EXPECT_EQ(s(get_home_dir(ustring(u"x.htm"))), s(string(self.chars().sub(0, size_t(self.last_index_of('/')) + 1))) + "x.htm");
}

TEST(url, crack_data_url) {
    string mime;
    array<unsigned char> data;
    ASSERT_TRUE(crack_data_url(chars("data:,a%20b"), mime, data));
    EXPECT_EQ(s(mime), "");
    EXPECT_EQ(std::string(data.begin(), data.end()), "a b");

    // binary escapes survive as the bytes they name
    ASSERT_TRUE(crack_data_url(chars("data:application/octet-stream,%80%FF%00"), mime, data));
    EXPECT_EQ(s(mime), "application/octet-stream");
    EXPECT_EQ(data.items(), bytes((const unsigned char*)"\x80\xFF\x00", 3));

    ASSERT_TRUE(crack_data_url(chars("data:text/plain;base64,SGk="), mime, data));
    EXPECT_EQ(s(mime), "text/plain");
    EXPECT_EQ(std::string(data.begin(), data.end()), "Hi");
    ASSERT_TRUE(crack_data_url(chars("data:text/css,"), mime, data));
    EXPECT_EQ(s(mime), "text/css");
    EXPECT_EQ(data.size(), 0);

    // percent escapes are undone before the Base64 is read
    ASSERT_TRUE(crack_data_url(chars("data:;base64,%2B%2F8%3D"), mime, data));
    EXPECT_EQ(data.items(), bytes((const unsigned char*)"\xFB\xFF", 2));
    ASSERT_TRUE(crack_data_url(chars("data:;base64,SG k=\n"), mime, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "Hi");

    for (const char* bad : {"", "dat", "data:", "data:text/plain", "http://x,y", "data:;base64,!!!!",
                            "data:;base64,SGk=x", "data:;base64,S", "data:;base64,SG===", "data:;base64,SGk==",
                            "data:;base64,SGk*"})
        EXPECT_FALSE(crack_data_url(chars(bad), mime, data)) << bad;
}
