// Form submissions from a real headless window to a loopback HTTP server:
// the query of a GET, the URL-encoded body of a POST and a multipart body
// with a file part, compared byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include "api/api_functions.h"
#include "html/behaviors/form.h"
#include "html/dom/element.h"
#include "osx/application.h"
#include "servers.h"
#include "sh/handle_table.h"

namespace form_submit_loopback_test {

namespace {

const OSTREL_API* api() { return OstrelAPI(); }

class form_submit_loopback : public ::testing::Test {
protected:
    void TearDown() override {
        // w is still null when open never created a window; then there is nothing to close.
        if (w) api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 0, 1);
    }
    void open(const std::string& body) {
        unsetenv("DISPLAY");
        tagRECT frame = {0, 0, 300, 200};
        // The window is made once and reused, so a second open only replaces its document.
        if (!w) w = api()->OstrelCreateWindow_api(0x6, &frame, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        const std::string doc = "<html><body>" + body + "</body></html>";
        // The page's URL names the server's own port, so a relative action such as /find resolves
        // to this server.
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/page.htm";
        const std::u16string url16(url.begin(), url.end());
        ASSERT_TRUE(api()->OstrelLoadHtml_api(w, reinterpret_cast<const BYTE*>(doc.data()), UINT(doc.size()),
                                              url16.c_str()));
    }
    // The form of that id.
    html::behavior::form_ctl* form_of(const char* id, html::element*& el, html::view*& v) {
        HELEMENT root = nullptr;
        if (api()->OstrelGetRootElement_api(w, &root) != 0) return nullptr;
        struct found {
            HELEMENT he = nullptr;
        } f;
        const std::string selector = std::string("#") + id;
        api()->OstrelSelectElements_api(root, selector.c_str(),
                                        [](HELEMENT he, void* p) -> INT {
                                            // The lambda captures nothing, which lets it convert
                                            // to a plain function pointer; the handle travels out
                                            // through p.
                                            static_cast<found*>(p)->he = he;
                                            return 1;
                                        },
                                        &f);
        el = f.he ? dynamic_cast<html::element*>(sh::get_resource_from_handle(f.he)) : nullptr;
        // el and v are outputs that the caller passes on to the form's methods. A null el gives a
        // null v, so testing v covers both.
        v = el ? el->pview() : nullptr;
        if (!v) return nullptr;
        el->get_style(*v);
        return static_cast<html::behavior::form_ctl*>(el->get_named_behavior("form"));
    }
    // Submits as the form's script method does.
    void submit(const char* id) {
        html::element* el = nullptr;
        html::view* v = nullptr;
        html::behavior::form_ctl* form = form_of(id, el, v);
        ASSERT_NE(form, nullptr);
        tool::value none;
        EXPECT_TRUE(form->on_x_method_call(*v, el, tool::chars("submit"), nullptr, 0, none));
    }
    // Turns the loop until the server saw `count` requests, at most 5 s.
    std::string wait_for(size_t count) {
        // The steady clock keeps the limit at five seconds even if the system time changes. On a
        // timeout the result is an empty string, which fails the caller's comparisons.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (server.requests().size() < count && std::chrono::steady_clock::now() < until)
            osx::application::instance->turn(1);
        // One copy of the list serves both the size test and the index. count must be at least 1,
        // since the request is read at count - 1.
        const auto seen = server.requests();
        return seen.size() >= count ? seen[count - 1] : std::string();
    }
    net_test::http_server server{[](const std::string&, int) {
        return net_test::reply{net_test::response("200 OK", "<p>done</p>", "Content-Type: text/html\r\n")};
    }};
    HWINDOW w = nullptr;
};

TEST_F(form_submit_loopback, get_query_post_body_and_multipart_file_part) {
    const std::string path = "/tmp/ostrel_form_upload_" + std::to_string(getpid()) + ".bin";
    // The explicit length is needed because the first byte is NUL, where a plain C string would
    // end.
    const std::string bytes("\x00\x01\xFFzz\r\n--x", 9);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the upload reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    // A response replaces the view's document: the page is loaded again before each form.
    const std::string page = "<form id=g action=/find><input name=q value='a b'><input name=n value=1></form>"
         "<form id=p method=POST action=/login><input name=user value=me><input name=pw value='s&cret'></form>"
         "<form id=m method=post enctype='multipart/form-data' action=/up><input name=t value=hi></form>";
    open(page);

    submit("g");
    const std::string get = wait_for(1);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(get.rfind("GET /find?q=a", 0), 0u) << get;
    EXPECT_NE(get.find("n=1"), std::string::npos);

    open(page);
    submit("p");
    const std::string post = wait_for(2);
    EXPECT_EQ(post.rfind("POST /login ", 0), 0u) << post;
    // The ampersand inside the password must arrive as %26; unescaped, it would start another
    // field named cret.
    EXPECT_NE(post.find("\r\n\r\nuser=me&pw=s%26cret"), std::string::npos) << post;
    // The blank line's 4 bytes and the 8 of "user=me&" lead to the password. The search runs from
    // the start of the request, so a copy in the URL would be found earlier and break the
    // equality.
    EXPECT_EQ(post.find("pw=s", 0), post.find("\r\n\r\n") + 4 + 8) << "the password is in the body, not the URL";

    // A file field's value is text marked as a path: its part carries the
    // field's name, the file's name, a type and the bytes.
    open(page);
    html::element* el = nullptr;
    html::view* v = nullptr;
    html::behavior::form_ctl* form = form_of("m", el, v);
    ASSERT_NE(form, nullptr);
    tool::value values = tool::value::make_map();
    values.set_item("t", tool::value(u"hi"));
    // do_send takes the values directly, so the doc part needs no input element: the form m itself
    // has only t.
    values.set_item("doc", tool::value(tool::ustring(tool::string(path.c_str())), 0xFFFE));
    EXPECT_TRUE(form->do_send(*v, el, values));
    const std::string multi = wait_for(3);
    EXPECT_EQ(multi.rfind("POST /up ", 0), 0u) << multi;
    EXPECT_NE(multi.find("multipart/form-data; boundary="), std::string::npos);
    EXPECT_NE(multi.find("name=\"t\""), std::string::npos);
    // Skips the five characters of "/tmp/", because the part names the file without its directory.
    const std::string file_name = path.substr(5);
    EXPECT_NE(multi.find("name=\"doc\"; filename=\"" + file_name + "\""), std::string::npos) << multi;
    EXPECT_NE(multi.find("\r\n\r\n" + bytes + "\r\n"), std::string::npos) << "the file's bytes unchanged";
    std::remove(path.c_str());
}

} // namespace

} // namespace form_submit_loopback_test
