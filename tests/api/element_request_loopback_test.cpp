// Data requests for an element in a real headless window, served by a
// loopback HTTP server: what goes on the wire for each request type, and the
// time of one round trip from the request to the element's data-arrived call.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include "api/api_functions.h"
#include "osx/application.h"
#include "servers.h"

namespace {

// Each test sends requests for one paragraph of a loaded page and turns the application loop until
// the paragraph's handler has counted the arrivals it expects. The fixture holds the shared state:
// the server that answers and records, the window, the paragraph's handle and the record the
// handler fills. The handler is attached before a request goes out, and the loop is turned after
// it. The last test replaces the server with a load-data callback and a second thread.
const OSTREL_API* api() { return OstrelAPI(); }

// `count` runs on through a whole test, while `data` holds just the latest arrival, because the
// handler assigns and does not append.
struct arrivals {
    int count = 0;
    std::string data;
};

INT on_data(void* tag, HELEMENT, UINT group, void* record) {
    // `record` points to a UINT only in this query, so the group is tested before the cast. The
    // value written back subscribes the handler to data arrivals.
    if (group == UINT(GROUP_SUBSCRIPTION_QUERY)) {
        *static_cast<UINT*>(record) = GROUP_DATA_ARRIVED;
        return 1;
    }
    if (group != GROUP_DATA_ARRIVED) return 0;
    auto* a = static_cast<arrivals*>(tag);
    auto* r = static_cast<DATA_ARRIVED_RECORD*>(record);
    ++a->count;
    // The length comes from the record, so the bytes need no terminating NUL.
    a->data.assign(reinterpret_cast<const char*>(r->data), r->data_size);
    return 1;
}

class element_request_loopback : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        tagRECT frame = {0, 0, 300, 200};
        w = api()->OstrelCreateWindow_api(0x6, &frame, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        const char doc[] = "<html><body><p>x</p></body></html>";
        // `sizeof doc - 1` leaves out the literal's terminating NUL.
        ASSERT_TRUE(api()->OstrelLoadHtml_api(w, reinterpret_cast<const BYTE*>(doc), sizeof doc - 1, u"file:///r/doc.htm"));
        HELEMENT root = nullptr, body = nullptr;
        UINT n = 0;
        ASSERT_EQ(api()->OstrelGetRootElement_api(w, &root), 0);
        ASSERT_EQ(api()->OstrelGetChildrenCount_api(root, &n), 0);
        // The body is taken as the root's last element child, so an element before it, such as a
        // head, would not matter.
        ASSERT_EQ(api()->OstrelGetNthChild_api(root, n - 1, &body), 0);
        ASSERT_EQ(api()->OstrelGetNthChild_api(body, 0, &p), 0);
        ASSERT_EQ(api()->OstrelAttachEventHandler_api(p, &on_data, &got), 0);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no window.
        if (w) api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 0, 1);
    }
    // Turns the loop until `count` data arrivals were seen, at most 5 s.
    bool wait_for(int count) {
        // `count` is the total since the fixture was made, not a number of new arrivals: after two
        // requests a test waits for 2. A total already reached returns at once without turning the
        // loop.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.count < count && std::chrono::steady_clock::now() < until) osx::application::instance->turn(1);
        return got.count >= count;
    }
    std::u16string url(const std::string& path) {
        std::string u = "http://127.0.0.1:" + std::to_string(server.port()) + path;
        // Each byte is widened to one UTF-16 unit, which is right for ASCII paths only.
        return std::u16string(u.begin(), u.end());
    }
    // Every path gets the same 200 reply with the body "ok". As a member initializer, the server
    // exists before SetUp and its port is known to `url`.
    net_test::http_server server{[](const std::string&, int) { return net_test::reply{net_test::response("200 OK", "ok")}; }};
    HWINDOW w = nullptr;
    HELEMENT p = nullptr;
    arrivals got;
};

TEST_F(element_request_loopback, parameters_go_into_the_query_or_the_body) {
    REQUEST_PARAM pairs[] = {{u"a", u"1"}, {u"b", u"x y"}};
    EXPECT_EQ(api()->OstrelHttpRequest_api(p, url("/q").c_str(), 5, 0, pairs, 2), 0);
    ASSERT_TRUE(wait_for(1));
    EXPECT_EQ(got.data, "ok");
    // This URL already has a query, so the pairs must be joined to it with `&` and not with a
    // second `?`.
    EXPECT_EQ(api()->OstrelHttpRequest_api(p, url("/q?z=0").c_str(), 5, 0, pairs, 2), 0);
    ASSERT_TRUE(wait_for(2));
    EXPECT_EQ(api()->OstrelHttpRequest_api(p, url("/f").c_str(), 5, 1, pairs, 2), 0);
    ASSERT_TRUE(wait_for(3));
    // Asked to complete during the call, a network request cannot: 5, and
    // its data still comes.
    EXPECT_EQ(api()->OstrelHttpRequest_api(p, url("/late").c_str(), 5, 3, nullptr, 3), 5);
    ASSERT_TRUE(wait_for(4));

    // Each request was waited for before the next was sent, so the index in `sent` is the order of
    // the calls above.
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4u);
    // The request line, whichever client sent it (path or absolute form).
    auto line = [&](int i) { return sent[i].substr(0, sent[i].find("\r\n")); };
    EXPECT_EQ(line(0).rfind("GET ", 0), 0u);
    // The space becomes `%20`, not `+`. The trailing ` HTTP/1.1` in the pattern proves that
    // nothing follows the last pair.
    EXPECT_NE(line(0).find("/q?a=1&b=x%20y HTTP/1.1"), std::string::npos) << line(0);
    EXPECT_NE(line(1).find("/q?z=0&a=1&b=x%20y HTTP/1.1"), std::string::npos) << line(1);
    EXPECT_EQ(line(2).rfind("POST ", 0), 0u) << line(2);
    EXPECT_NE(sent[2].find("\r\nContent-Type: application/x-www-form-urlencoded;charset=utf-8\r\n"), std::string::npos);
    // 15 is the 4 characters of the blank line plus the 11 of `a=1&b=x%20y`, so the body is
    // exactly the pairs.
    EXPECT_EQ(sent[2].substr(sent[2].size() - 15), "\r\n\r\na=1&b=x%20y");
    // This call passed a null array with a count of 3: the null pointer means no parameters,
    // whatever the count says.
    EXPECT_EQ(line(3).rfind("POST ", 0), 0u) << line(3);
    EXPECT_EQ(line(3).find("?"), std::string::npos); // no parameters
}

TEST_F(element_request_loopback, round_trip_of_an_element_data_request) {
    const int rounds = 20;
    const std::u16string u = url("/d");
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        ASSERT_EQ(api()->OstrelRequestElementData_api(p, u.c_str(), 5, nullptr), 0);
        // Waiting in each round keeps one request in flight at a time, so the average is a true
        // round trip. A timeout ends the test before it could distort the figure.
        ASSERT_TRUE(wait_for(i + 1));
    }
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
    std::printf("%.0f us per element data request over loopback HTTP\n", us);
    RecordProperty("round_trip_us", int(us));
}

// A host keeps a request from the load-data notification and completes it
// later from a thread of its own: the data reaches the element.
struct kept_request {
    HREQUEST rq = nullptr;
    std::string method;
};

uint32_t keep_request(OSTREL_CALLBACK_NOTIFICATION* n, void* param) {
    // The notification may be cast to the load-data structure only once its code is known.
    if (n->code != OSTREL_SC_LOAD_DATA) return OSTREL_LOAD_DEFAULT;
    auto* r = reinterpret_cast<OSTREL_LOAD_DATA*>(n);
    auto* kept = static_cast<kept_request*>(param);
    const OSTREL_REQUEST_API* rq = api()->OstrelRequestAPI_api();
    const char* method = nullptr;
    if (rq->RequestGetRequestType(r->requestId, &method) == 0) kept->method = method;
    // This use keeps the request alive after the callback returns. It is paired with the
    // RequestUnUse on the host thread.
    rq->RequestUse(r->requestId);
    kept->rq = r->requestId;
    return OSTREL_LOAD_MYSELF;
}

TEST_F(element_request_loopback, a_kept_request_completed_from_another_thread_delivers_its_data) {
    kept_request kept;
    api()->OstrelSetCallback_api(w, &keep_request, &kept);
    ASSERT_EQ(api()->OstrelRequestElementData_api(p, u"app://later.txt", 5, nullptr), 0);
    // The callback has run inside the request call, so the request is already kept here, though no
    // data has arrived.
    ASSERT_TRUE(kept.rq);
    EXPECT_EQ(kept.method, "GET");
    EXPECT_EQ(got.count, 0);
    std::thread host([&] {
        const OSTREL_REQUEST_API* rq = api()->OstrelRequestAPI_api();
        const BYTE data[] = {'l', 'a', 't', 'e', 'r'};
        // `data` is a local of this thread and is gone before the loop turns below, so the bytes
        // cannot be read from it at delivery.
        rq->RequestSetSucceeded(kept.rq, 200, data, sizeof data);
        rq->RequestUnUse(kept.rq);
    });
    // The thread ends before the loop is turned, so this covers a completion made while nobody is
    // running the loop.
    host.join();
    ASSERT_TRUE(wait_for(1));
    EXPECT_EQ(got.data, "later");
    // `kept` is a local whose address the callback holds, so the callback is removed before the
    // test returns.
    api()->OstrelSetCallback_api(w, nullptr, nullptr);
}

} // namespace
