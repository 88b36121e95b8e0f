#pragma once
// The view side of the HTTP client tests: a pump whose completions are queued
// to the calling thread's task queue and recorded.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "html/view/pump.h"
#include "html/view/request.h"
#include "tool/async/dispatch.h"
#include "tool/async/stepping.h"

namespace net_test {

struct fake_pump : html::pump {
    std::vector<tool::handle<html::request>> dispatched;
    void post_function(std::function<void()> f, tool::async::waiting w) override {
        tool::async::dispatch::local()->exec(std::move(f), w);
    }
    void dispatch_request(tool::handle<html::request> rq) override { dispatched.push_back(rq); }

    // Sends and steps the queue until the completion arrives; then a little
    // longer, to see it came once.
    tool::handle<html::request> run(tool::handle<html::request> rq) {
        return complete(rq, [&] { send(rq); });
    }
    // The client alone, as a caller without a view uses it: no pump sends it.
    tool::handle<html::request> run_alone(tool::handle<html::request> rq) {
        return complete(rq, [&] {
            rq->start(this);
            open_internet()->exec(rq);
        });
    }

private:
    template <class Start> tool::handle<html::request> complete(tool::handle<html::request> rq, Start start) {
        tool::async::dispatch* d = tool::async::dispatch::local();
        size_t before = dispatched.size();
        start();
        EXPECT_TRUE(tool::async::test_steps::step_until(d, [&] { return dispatched.size() > before; }))
            << rq->url.c_str();
        for (int i = 0; i < 20; ++i) d->run_posted();
        EXPECT_EQ(dispatched.size(), before + 1);
        return rq;
    }
};

inline std::string body_of(const html::request& rq) {
    return std::string(reinterpret_cast<const char*>(rq.data.head()), size_t(rq.data.size()));
}

inline tool::handle<html::request> make_request(const std::string& u, const char* method = "GET",
                                                int type = html::RT_DATA_RAW) {
    tool::handle<html::request> rq(new html::request(tool::chars(u.c_str()), type));
    rq->method = method;
    return rq;
}

// Stops every entity of the queue and steps it until they are all reaped.
inline void drain(tool::async::dispatch* d) {
    d->each([](tool::async::entity* e) { e->stop(); });
    tool::async::test_steps::step_until(d, [d] { return d->root_entity()->next_item() == d->root_entity(); });
}

} // namespace net_test
