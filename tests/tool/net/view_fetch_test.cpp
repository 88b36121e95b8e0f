// A view's waiting fetch over loopback HTTP: the client reports through this
// thread's task queue, which the wait runs.
#include <gtest/gtest.h>
#include <string>
#include "../../html/view/headless_window.h"
#include "html/view/request.h"
#include "fake_pump.h"
#include "servers.h"
#include "tool/gzip.h"
#include "tool/net/http_client.h"

namespace view_fetch_test {

using tool::handle;

TEST(view_fetch, a_waiting_fetch_gets_a_gzip_document_inflated) {
    tool::net::init();
    html::pump::use_internal_http_client = true;
    const std::string plain = "<p>" + std::string(2000, 'a');
    tool::array<unsigned char> packed;
    ASSERT_TRUE(tool::gzip(true, tool::bytes((const unsigned char*)plain.data(), plain.size()), packed));
    // Gzip output can hold zero bytes, so the body is built from pointer and size, not as a C
    // string. The server's handler refers to it, and being declared earlier it outlives the
    // server.
    std::string body((const char*)packed.head(), size_t(packed.size()));
    net_test::http_server server([&](const std::string&, int) {
        return net_test::reply{net_test::response("200 OK", body, "Content-Encoding: gzip\r\nContent-Type: text/html\r\n")};
    });
    handle<html_test::headless_window> w(new html_test::headless_window());
    std::string u = "http://127.0.0.1:" + std::to_string(server.port()) + "/doc.htm";
    handle<html::request> rq = new html::request(u.c_str(), html::RT_DATA_HTML);
    // The wait limit is static and shared between views, so it is lowered to ten seconds just
    // around this fetch and then set to sixty.
    html::view::fetch_wait_ms = 10000;
    EXPECT_TRUE(w->fetch_request_data(rq, true));
    html::view::fetch_wait_ms = 60000;
    EXPECT_EQ(rq->status, 200u);
    EXPECT_EQ(std::string((const char*)rq->data.head(), size_t(rq->data.size())), plain);
    // The data is already inflated, so the header has to go too: a later reader that followed it
    // would inflate plain text.
    EXPECT_TRUE(html::find_header(rq->response_headers, "Content-Encoding").is_empty());
    // Ten rounds at most, so an idle handler that keeps asking for more cannot hang the test.
    for (int i = 0; i < 10 && w->run_idle(); ++i) {}
    EXPECT_TRUE(w->requests.is_empty()); // dispatched: it left the pump's list
    net_test::drain(tool::async::dispatch::local());
}

} // namespace view_fetch_test
