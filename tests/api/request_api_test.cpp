// The request table: reading a request's parts and completing it.
#include <gtest/gtest.h>
#include <string>
#include "api/api_functions.h"
#include "html/view/request.h"

namespace {

// Fetches the request table through the public entry on each use, so the tests call the same
// function pointers a host gets. They build html::request objects directly, pass the raw pointer
// as HREQUEST while a local handle keeps the object alive, and collect texts through the callbacks
// of the struct below. In these tests 0 means done, 1 a missing argument and 2 an index out of
// range.
const OSTREL_REQUEST_API& R() { return *OstrelAPI()->OstrelRequestAPI_api(); }

// Receives text from the table's callbacks; the object itself travels as the void pointer. Each
// call replaces s, but calls keeps adding up, so a test that reuses the object must reset it
// before counting.
struct text {
    std::string s;
    int calls = 0;
    static void u8(const char* t, UINT n, void* p) {
        auto* me = static_cast<text*>(p);
        ++me->calls;
        me->s.assign(t, n);
    }
    // Narrows each unit to a char, so only plain ASCII text compares correctly.
    static void u16(const OSTREL_CHAR* t, UINT n, void* p) {
        auto* me = static_cast<text*>(p);
        ++me->calls;
        me->s.clear();
        for (UINT i = 0; i < n; ++i) me->s += char(t[i]);
    }
    static void bytes(const BYTE* t, UINT n, void* p) {
        auto* me = static_cast<text*>(p);
        ++me->calls;
        me->s.assign(reinterpret_cast<const char*>(t), n);
    }
};

TEST(request_api, reads_the_parts_of_a_request) {
    // rq must outlive h, which is only the bare pointer and holds no reference.
    tool::handle<html::request> rq = new html::request(tool::chars("http://host/a.htm"), html::RT_DATA_HTML);
    rq->parameters.push({u"name", u"value"});
    HREQUEST h = rq.get();
    const char* method = nullptr;
    EXPECT_EQ(R().RequestGetRequestType(h, &method), 0u);
    EXPECT_STREQ(method, "GET");
    text t;
    EXPECT_EQ(R().RequestUrl(h, &text::u8, &t), 0u);
    EXPECT_EQ(t.s, "http://host/a.htm");
    UINT n = 9;
    EXPECT_EQ(R().RequestGetRequestedDataType(h, &n), 0u);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(R().RequestGetNumberOfParameters(h, &n), 0u);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(R().RequestGetNthParameterValue(h, 0, &text::u16, &t), 0u);
    EXPECT_EQ(t.s, "value");
    // t has been used above, so the count is cleared to show that the refused call makes no
    // callback. With one parameter, index 1 is the first out of range.
    t.calls = 0;
    EXPECT_EQ(R().RequestGetNthParameterName(h, 1, &text::u16, &t), 2u);
    EXPECT_EQ(t.calls, 0);
    EXPECT_EQ(R().RequestGetProxyPort(h, &n), 0u);
    EXPECT_EQ(n, 0u);
    UINT state = 9, status = 9;
    EXPECT_EQ(R().RequestGetCompletionStatus(h, &state, &status), 0u);
    // Folds both values into one check: the sum is 0 only if state and status are both 0, and the
    // starting 9s would give 9009.
    EXPECT_EQ(state * 1000 + status, 0u) << "pending";
    EXPECT_EQ(R().RequestUrl(nullptr, &text::u8, &t), 1u);
    EXPECT_EQ(R().RequestGetTimes(h, &n, nullptr), 1u);
}

TEST(request_api, headers_keep_one_entry_per_name) {
    tool::handle<html::request> rq = new html::request(tool::chars("http://host/a"), html::RT_DATA_RAW);
    HREQUEST h = rq.get();
    EXPECT_EQ(R().RequestSetRqHeader(h, u"X-A", u"1"), 0u);
    EXPECT_EQ(R().RequestSetRqHeader(h, u"X-B", u"b"), 0u);
    // Setting the name again replaces the value where it stands: the count stays 2 and entry 0 is
    // still X-A, now with "2".
    EXPECT_EQ(R().RequestSetRqHeader(h, u"X-A", u"2"), 0u);
    // A null value is refused and does not delete the header, as the "2" read below shows.
    EXPECT_EQ(R().RequestSetRqHeader(h, u"X-A", nullptr), 1u);
    UINT n = 0;
    EXPECT_EQ(R().RequestGetNumberOfRqHeaders(h, &n), 0u);
    ASSERT_EQ(n, 2u);
    text t;
    EXPECT_EQ(R().RequestGetNthRqHeaderName(h, 0, &text::u16, &t), 0u);
    EXPECT_EQ(t.s, "X-A");
    EXPECT_EQ(R().RequestGetNthRqHeaderValue(h, 0, &text::u16, &t), 0u);
    EXPECT_EQ(t.s, "2");
    // Request and response headers are separate lists; the two set above do not show up here.
    EXPECT_EQ(R().RequestGetNthRspHeaderName(h, 0, &text::u16, &t), 2u);
    EXPECT_EQ(R().RequestSetReceivedDataType(h, "text/plain"), 0u);
    EXPECT_EQ(R().RequestGetReceivedDataType(h, &text::u8, &t), 0u);
    EXPECT_EQ(t.s, "text/plain");
}

TEST(request_api, completion_replaces_or_keeps_the_data) {
    const BYTE abc[] = {'a', 'b', 'c'}, xy[] = {'x', 'y'};
    // Each run starts with "abc" already received. Data given at completion replaces it, so the
    // first run ends with "xy", while null data keeps it. Status 304 keeps the data too but ends
    // in state 2 instead of 1.
    struct run {
        const BYTE* data;
        UINT size;
        UINT status;
        const char* expected;
        UINT state;
    } runs[] = {
        {xy, 2, 200, "xy", 1},
        {nullptr, 0, 200, "abc", 1},
        {nullptr, 0, 304, "abc", 2},
    };
    for (const run& r : runs) {
        tool::handle<html::request> rq = new html::request(tool::chars("http://host/a"), html::RT_DATA_RAW);
        HREQUEST h = rq.get();
        EXPECT_EQ(R().RequestAppendDataChunk(h, abc, 3), 0u);
        // The refused chunk must add nothing: the runs without new data still expect exactly
        // "abc".
        EXPECT_EQ(R().RequestAppendDataChunk(h, nullptr, 3), 1u);
        EXPECT_EQ(R().RequestSetSucceeded(h, r.status, r.data, r.size), 0u);
        text t;
        EXPECT_EQ(R().RequestGetData(h, &text::bytes, &t), 0u);
        EXPECT_EQ(t.s, r.expected);
        UINT state = 0, status = 0;
        EXPECT_EQ(R().RequestGetCompletionStatus(h, &state, &status), 0u);
        EXPECT_EQ(state, r.state);
        EXPECT_EQ(status, r.status);
        UINT started = 0, ended = 0;
        EXPECT_EQ(R().RequestGetTimes(h, &started, &ended), 0u);
        EXPECT_GE(ended, started) << "the end is recorded at completion";
    }
    tool::handle<html::request> rq = new html::request(tool::chars("http://host/a"), html::RT_DATA_RAW);
    EXPECT_EQ(R().RequestUse(rq.get()), 0u);
    // One reference is the local handle's and the other came from RequestUse; RequestUnUse gives
    // the second one back.
    EXPECT_EQ(rq->get_ref_count(), 2);
    EXPECT_EQ(R().RequestUnUse(rq.get()), 0u);
    EXPECT_EQ(R().RequestSetFailed(rq.get(), 404, nullptr, 0), 0u);
    UINT state = 0, status = 0;
    R().RequestGetCompletionStatus(rq.get(), &state, &status);
    // State 2 and status 404 give 2 * 1000 + 404 = 2404.
    EXPECT_EQ(state * 1000 + status, 2404u);
}

} // namespace
