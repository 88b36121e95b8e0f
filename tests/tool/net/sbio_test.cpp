#include <gtest/gtest.h>
#include <deque>
#include <random>
#include <vector>
#include "tool/net/tls.h"

namespace {

// A pair whose writer end `a` has a buffer of `size` bytes.
struct pair {
    SBIO* a = SSL_SBIO_new(SBIO_TYPE_PAIR);
    SBIO* b = SSL_SBIO_new(SBIO_TYPE_PAIR);
    explicit pair(int size) {
        EXPECT_EQ(SBIO_set_write_buf_size(a, size), 0);
        EXPECT_EQ(SBIO_make_bio_pair(a, b), 0);
    }
    ~pair() {
        SBIO_free(a);
        SBIO_free(b);
    }
};

// Repeats a pair operation until `n` bytes went through or it takes no more.
template <typename P, typename Op> int all(Op op, SBIO* end, P p, int n) {
    int done = 0;
    while (done < n) {
        int r = op(end, p + done, n - done);
        if (r <= 0) break;
        done += r;
    }
    return done;
}
int write_all(SBIO* w, const unsigned char* p, int n) { return all(SBIO_write, w, p, n); }
int read_all(SBIO* r, unsigned char* p, int n) { return all(SBIO_read, r, p, n); }

} // namespace

TEST(sbio, full_and_empty_buffers) {
    pair p(8);
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(SBIO_write(p.a, data, 8), 8);
    EXPECT_EQ(SBIO_ctrl_pending(p.b), 8);
    unsigned char* at = nullptr;
    EXPECT_EQ(SBIO_nwrite(p.a, &at, 1), -1);
    EXPECT_EQ(SBIO_net_send(p.a, data, 1), MBEDTLS_ERR_SSL_WANT_WRITE);
    unsigned char out[8];
    EXPECT_EQ(SBIO_read(p.b, out, 8), 8);
    EXPECT_EQ(SBIO_ctrl_pending(p.b), 0);
    EXPECT_EQ(SBIO_net_recv(p.b, out, 8), MBEDTLS_ERR_SSL_WANT_READ);
    EXPECT_EQ(p.a->wpos, 0); // both positions return to 0 once all is read
    EXPECT_EQ(p.a->rpos, 0);
}

TEST(sbio, data_straddling_the_end_keeps_its_order) {
    pair p(8);
    const unsigned char first[6] = {1, 2, 3, 4, 5, 6}, second[6] = {7, 8, 9, 10, 11, 12};
    unsigned char out[12] = {};
    EXPECT_EQ(write_all(p.a, first, 6), 6);
    EXPECT_EQ(read_all(p.b, out, 4), 4);
    // Two bytes fit before the end, then the writer goes on at the head.
    EXPECT_EQ(SBIO_write(p.a, second, 6), 2);
    EXPECT_EQ(p.a->wpos, 8); // a writer at the end waits there for its next write
    EXPECT_EQ(SBIO_ctrl_pending(p.b), 4);
    EXPECT_EQ(SBIO_write(p.a, second + 2, 4), 4);
    EXPECT_EQ(SBIO_ctrl_pending(p.b), 8);
    EXPECT_EQ(read_all(p.b, out + 4, 8), 8);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], i + 1);
}

TEST(sbio, pairing_rules) {
    pair p(8);
    SBIO* c = SSL_SBIO_new(SBIO_TYPE_PAIR);
    EXPECT_EQ(SBIO_make_bio_pair(p.a, c), -1); // already paired
    EXPECT_EQ(p.a->peer, p.b);
    EXPECT_EQ(c->peer, nullptr);
    EXPECT_EQ(SBIO_set_write_buf_size(p.a, 16), -1);
    unsigned char* at;
    EXPECT_EQ(SBIO_nwrite(c, &at, 1), -2); // no peer
    EXPECT_EQ(SBIO_nread(c, &at, 1), -2);
    SBIO_free(c);
}

// Random writes and reads against a plain queue: no byte is lost, doubled or reordered.
TEST(sbio, random_traffic_matches_a_queue) {
    pair p(64);
    std::mt19937 rng(7);
    std::deque<unsigned char> model;
    unsigned char next = 0, buf[80];
    for (int step = 0; step < 20000; ++step) {
        int n = int(rng() % 40) + 1;
        if (rng() % 2) {
            for (int i = 0; i < n; ++i) buf[i] = next++;
            int w = write_all(p.a, buf, n);
            ASSERT_EQ(w, std::min(n, 64 - int(model.size())));
            model.insert(model.end(), buf, buf + w);
            next = (unsigned char)(next - (n - w));
        } else {
            int r = read_all(p.b, buf, n);
            ASSERT_EQ(r, std::min(n, int(model.size())));
            for (int i = 0; i < r; ++i) {
                ASSERT_EQ(buf[i], model.front());
                model.pop_front();
            }
        }
        ASSERT_EQ(SBIO_ctrl_pending(p.b), int(model.size()));
    }
}
