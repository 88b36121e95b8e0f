/*
 * Small loopback servers and helpers that let network tests play the far side of a connection. The
 * constructors bind their listener before starting a thread, so the port is known and clients can
 * connect as soon as construction returns. The HTTP server multiplexes its connections over one
 * poll loop and shares counters and flags with the test under a mutex. The TCP and TLS servers
 * instead take connections in sequence and hand a scripted session closures that read and write
 * the socket. Destructors join the thread before closing the listener, which the thread uses until
 * it ends.
 */
#include "servers.h"
#include <arpa/inet.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <mbedtls/x509_csr.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace net_test {

namespace {

constexpr int lifetime_ms = 20000; // no server outlives this
// Counts connections accepted over the server's whole life, not those open at once.
constexpr int max_connections = 32;

// Binds to port 0, left by the zeroed address, so the kernel picks a free port, which is stored in
// `port`. A colon in the address selects IPv6. On failure it returns -1 and leaves `port` as it
// was.
int listen_on(const char* address, int& port) {
    bool v6 = std::strchr(address, ':') != nullptr;
    int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_storage ss{};
    socklen_t len;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, address, &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, address, &a->sin_addr);
        len = sizeof *a;
    }
    // getsockname must follow bind, since the port is chosen there. The kernel queues clients from
    // listen on, even before the thread accepts.
    if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) < 0 || ::listen(fd, 16) < 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) < 0) {
        close(fd);
        return -1;
    }
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return fd;
}

// The length of a whole request at the head of `buf`, or 0 while it is incomplete.
size_t request_length(const std::string& buf) {
    size_t end = buf.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    size_t length = 0, at = buf.find("Content-Length: ");
    // A match counts only inside the head, so a body containing the header's text changes nothing.
    // "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" has end = 34 and gives 34 + 4 + 5 = 43;
    // with only "hel" received the buffer holds 41 bytes and the result is 0. Without the header
    // the body counts as empty.
    if (at != std::string::npos && at < end) length = std::strtoul(buf.c_str() + at + 16, nullptr, 10);
    return buf.size() >= end + 4 + length ? end + 4 + length : 0;
}

// Uses the steady clock, so a change of the system time can't stretch or cut a deadline.
long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Each line in `headers` must end in "\r\n" itself, because the blank line that ends the head
// follows directly: "X: 1\r\n" with body "hi" gives "Content-Length: 2\r\nX: 1\r\n\r\nhi".
std::string response(const std::string& status, const std::string& body, const std::string& headers) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers + "\r\n" +
           body;
}

// Returns 0 if no port could be bound.
int unused_port() {
    int port = 0, fd = listen_on("127.0.0.1", port);
    if (fd >= 0) close(fd);
    return port;
}

http_server::http_server(std::function<reply(const std::string&, int)> a) : answer(std::move(a)) {
    listener = listen_on("127.0.0.1", port_);
    thread = std::thread([this] { run(); });
}

// The lock is dropped before the join: run() takes it on every pass to see `quit`, so joining
// while holding it would deadlock.
http_server::~http_server() {
    {
        std::lock_guard<std::mutex> l(guard);
        quit = true;
    }
    thread.join();
    if (listener >= 0) close(listener);
}

// Returns a copy, since the server thread may append while the caller reads.
std::vector<std::string> http_server::requests() {
    std::lock_guard<std::mutex> l(guard);
    return seen;
}

int http_server::connections() {
    std::lock_guard<std::mutex> l(guard);
    return accepted;
}

int http_server::holding() {
    std::lock_guard<std::mutex> l(guard);
    return held;
}

int http_server::closed_while_held() {
    std::lock_guard<std::mutex> l(guard);
    return closed_held;
}

// Only sets a flag; the server thread does the sending on its next pass. The flag stays set, so
// answers held later go out as well.
void http_server::release() {
    std::lock_guard<std::mutex> l(guard);
    released = true;
}

// Only this thread touches `conns`, so it needs no lock; `guard` covers what the test reads or
// sets. With a listener of -1 the loop never starts.
void http_server::run() {
    struct conn {
        int fd;
        int number;
        std::string buf;
        std::string later{}; // held until the release
        bool holds = false;
    };
    std::vector<conn> conns;
    long long end = now_ms() + lifetime_ms;
    while (listener >= 0 && now_ms() < end) {
        bool release_now = false;
        {
            std::lock_guard<std::mutex> l(guard);
            if (quit) break;
            release_now = released;
        }
        for (auto& c : conns) {
            if (!c.holds || !release_now) continue;
            send(c.fd, c.later.data(), c.later.size(), MSG_NOSIGNAL);
            close(c.fd);
            c.fd = -1;
            // Counted down after the send and close, so once holding() drops, the held bytes have
            // been handed to the socket.
            std::lock_guard<std::mutex> l(guard);
            --held;
        }
        std::erase_if(conns, [](const conn& c) { return c.fd < 0; });
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (auto& c : conns) fds.push_back({c.fd, POLLIN, 0});
        // The 20 ms limit lets an idle server notice `quit` and `released` soon.
        if (poll(fds.data(), fds.size(), 20) <= 0) continue;
        // Reading `accepted` without the lock works because this thread is its only writer.
        if ((fds[0].revents & POLLIN) && accepted < max_connections) {
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard<std::mutex> l(guard);
                conns.push_back({fd, accepted++, {}});
            }
        }
        // fds[i] belongs to conns[i - 1]. A connection accepted just above sits at the back of
        // `conns` beyond this range and is polled on the next pass. Closed ones are only marked
        // with -1 here and erased after the loop, which keeps the indexes matched.
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            conn& c = conns[i - 1];
            char tmp[4096];
            ssize_t n = recv(c.fd, tmp, sizeof tmp, 0);
            bool drop = n <= 0;
            if (n > 0) c.buf.append(tmp, size_t(n));
            // The client ended a connection still waiting for its release, so it moves from one
            // count to the other.
            if (drop && c.holds) {
                std::lock_guard<std::mutex> l(guard);
                --held;
                ++closed_held;
            }
            // One read may bring several requests, or part of one; whole ones are answered in
            // order and the rest stays in `buf`. Once a connection holds, further requests are
            // buffered but not answered.
            while (!drop && !c.holds) {
                size_t len = request_length(c.buf);
                if (!len) break;
                std::string rq = c.buf.substr(0, len);
                c.buf.erase(0, len);
                {
                    std::lock_guard<std::mutex> l(guard);
                    seen.push_back(rq);
                }
                // Called without the lock, so `answer` may use the server's own accessors. Its
                // delay stalls every connection, as they share this thread.
                reply r = answer(rq, c.number);
                if (r.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
                if (!r.bytes.empty()) send(c.fd, r.bytes.data(), r.bytes.size(), MSG_NOSIGNAL);
                drop = r.close;
                // `later` is ignored when the reply also asks to close.
                if (!r.later.empty() && !drop) {
                    c.later = std::move(r.later);
                    c.holds = true;
                    std::lock_guard<std::mutex> l(guard);
                    ++held;
                }
            }
            if (drop) {
                close(c.fd);
                c.fd = -1;
            }
        }
        std::erase_if(conns, [](const conn& c) { return c.fd < 0; });
    }
    for (auto& c : conns) close(c.fd);
}

// ---- scripted TCP sessions ----------------------------------------------------

tcp_server::tcp_server(std::function<void(writer, reader, int)> session, int count) {
    listener = listen_on("127.0.0.1", port_);
    if (listener < 0) return;
    // The thread keeps its own copy of `session`, so the caller's may go away.
    thread = std::thread([this, session, count] {
        long long end = now_ms() + lifetime_ms;
        for (int number = 0; number < count && now_ms() < end; ++number) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, int(end - now_ms())) <= 0) return;
            int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            timeval tv{5, 0}; // every read and write is bounded
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
            // peer into an error instead of a SIGPIPE that would end the test process.
            auto w = [fd](const std::string& s) {
                for (size_t at = 0; at < s.size();) {
                    ssize_t n = send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
                    if (n <= 0) return false;
                    at += size_t(n);
                }
                return true;
            };
            auto r = [fd](size_t n) -> std::string {
                std::string s(n, '\0');
                ssize_t got = recv(fd, s.data(), n, 0);
                return got > 0 ? s.substr(0, size_t(got)) : std::string();
            };
            // The closures hold the bare descriptor, so they are valid only until the session
            // returns.
            session(w, r, number);
            close(fd);
        }
    });
}

// Nothing tells the thread to stop: this waits for the sessions to finish or for the wait for a
// client to run out. No thread exists if listening failed.
tcp_server::~tcp_server() {
    if (thread.joinable()) thread.join();
    if (listener >= 0) close(listener);
}

// Asks only for what is missing: with n = 10 and 4 bytes in hand it requests 6, so later data
// stays unread.
std::string read_exactly(const tcp_server::reader& read, size_t n) {
    std::string text;
    while (text.size() < n) {
        std::string s = read(n - text.size());
        if (s.empty()) break;
        text += s;
    }
    return text;
}

// Reads one byte at a time so that nothing after the marker is consumed.
std::string read_until(const tcp_server::reader& read, const std::string& marker) {
    std::string text;
    while (text.size() < marker.size() || text.compare(text.size() - marker.size(), marker.size(), marker) != 0) {
        std::string s = read(1);
        if (s.empty()) break;
        text += s;
    }
    return text;
}

// ---- TLS ----------------------------------------------------------------------

namespace {

// The generator keeps a pointer to `entropy` for reseeding, so an instance must not be copied or
// moved, and the generator is freed first.
struct rng {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    rng() {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
    }
    ~rng() {
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
};

} // namespace

// Creates a P-256 key and signs a certificate with it; subject and issuer share name and key. A
// PEM string stays empty if writing it failed.
certificate make_certificate(const char* cn) {
    rng r;
    certificate out;
    mbedtls_pk_context key;
    mbedtls_pk_init(&key);
    mbedtls_pk_setup(&key, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY));
    mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(key), mbedtls_ctr_drbg_random, &r.drbg);
    unsigned char buf[4096];
    // Copied out now because `buf` is reused for the certificate.
    if (mbedtls_pk_write_key_pem(&key, buf, sizeof buf) == 0) out.key_pem = reinterpret_cast<char*>(buf);

    mbedtls_x509write_cert crt;
    mbedtls_x509write_crt_init(&crt);
    std::string name = std::string("CN=") + cn;
    mbedtls_x509write_crt_set_subject_key(&crt, &key);
    mbedtls_x509write_crt_set_issuer_key(&crt, &key);
    mbedtls_x509write_crt_set_subject_name(&crt, name.c_str());
    mbedtls_x509write_crt_set_issuer_name(&crt, name.c_str());
    mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
    mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);
    mbedtls_mpi serial;
    mbedtls_mpi_init(&serial);
    mbedtls_mpi_lset(&serial, 1);
    mbedtls_x509write_crt_set_serial(&crt, &serial);
    mbedtls_x509write_crt_set_validity(&crt, "20200101000000", "20991231235959");
    // Marks it as a CA with no path limit (-1), so a client can load it as its own trust root.
    mbedtls_x509write_crt_set_basic_constraints(&crt, 1, -1);
    if (mbedtls_x509write_crt_pem(&crt, buf, sizeof buf, mbedtls_ctr_drbg_random, &r.drbg) == 0)
        out.cert_pem = reinterpret_cast<char*>(buf);
    mbedtls_mpi_free(&serial);
    mbedtls_x509write_crt_free(&crt);
    mbedtls_pk_free(&key);
    return out;
}

// mkstemp creates the file and fills in the X's of `path`. The result is empty if that fails; the
// file is not deleted here.
std::string temp_file(const std::string& text) {
    char path[] = "/tmp/ostrel-net-test-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    ssize_t n = write(fd, text.data(), text.size());
    (void)n;
    close(fd);
    return path;
}

tls_server::tls_server(const certificate& c, const char* address, std::function<void(writer, reader)> session) {
    listener = listen_on(address, port_);
    if (listener < 0) return;
    thread = std::thread([this, c, session] {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, lifetime_ms) <= 0) return;
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        timeval tv{5, 0}; // every read is bounded
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        rng r;
        mbedtls_x509_crt crt;
        mbedtls_pk_context key;
        mbedtls_ssl_config conf;
        mbedtls_ssl_context ssl;
        mbedtls_x509_crt_init(&crt);
        mbedtls_pk_init(&key);
        mbedtls_ssl_config_init(&conf);
        mbedtls_ssl_init(&ssl);
        // PEM input must include its terminating zero in the length, hence the + 1 here and for
        // the key.
        mbedtls_x509_crt_parse(&crt, reinterpret_cast<const unsigned char*>(c.cert_pem.c_str()), c.cert_pem.size() + 1);
        mbedtls_pk_parse_key(&key, reinterpret_cast<const unsigned char*>(c.key_pem.c_str()), c.key_pem.size() + 1,
                             nullptr, 0);
        mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                                    MBEDTLS_SSL_PRESET_DEFAULT);
        mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &r.drbg);
        // The configuration stores pointers to the certificate and key, and `ssl` one to the
        // configuration, so all must live until the session is over.
        mbedtls_ssl_conf_own_cert(&conf, &crt, &key);
        mbedtls_ssl_setup(&ssl, &conf);
        mbedtls_net_context net{fd};
        mbedtls_ssl_set_bio(&ssl, &net, mbedtls_net_send, mbedtls_net_recv, nullptr);
        int h;
        while ((h = mbedtls_ssl_handshake(&ssl)) == MBEDTLS_ERR_SSL_WANT_READ || h == MBEDTLS_ERR_SSL_WANT_WRITE) {
        }
        if (h != 0) {
            failed = true;
        } else {
            // One call may write less than asked, as a TLS record has a maximum size.
            auto w = [&ssl](const std::string& s) {
                size_t done = 0;
                while (done < s.size()) {
                    int n = mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(s.data()) + done,
                                              s.size() - done);
                    if (n <= 0) return;
                    done += size_t(n);
                }
            };
            auto rd = [&ssl](size_t n) -> std::string {
                std::string s(n, '\0');
                int got = mbedtls_ssl_read(&ssl, reinterpret_cast<unsigned char*>(s.data()), n);
                return got > 0 ? s.substr(0, size_t(got)) : std::string();
            };
            session(w, rd);
            // Tells the client that the data ended on purpose and wasn't cut off; it needs the
            // socket still open.
            mbedtls_ssl_close_notify(&ssl);
        }
        close(fd);
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&conf);
        mbedtls_pk_free(&key);
        mbedtls_x509_crt_free(&crt);
    });
}

tls_server::~tls_server() {
    if (thread.joinable()) thread.join();
    if (listener >= 0) close(listener);
}

} // namespace net_test
