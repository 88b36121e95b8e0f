#pragma once
// Servers the network tests start on the loopback address: a plain HTTP
// server over poll(), a one-connection TCP server that runs a scripted
// session, and a one-connection TLS server over mbed TLS with a throw-away
// self-signed certificate. Each runs on its own thread, answers a bounded
// number of connections and stops by itself after a few seconds.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

// What the HTTP server answers to one request.
struct reply {
    std::string bytes;     // sent as they are
    bool close = false;    // close the connection after sending
    int delay_ms = 0;      // wait before answering
    // Sent once the test releases the server, after which the connection
    // closes; until then the connection holds (empty: nothing is held).
    std::string later{};
};

class http_server {
public:
    // `answer` gets the whole request (head and body) and the number of the
    // connection it came on (0 for the first).
    explicit http_server(std::function<reply(const std::string& request, int connection)> answer);
    ~http_server();
    int port() const { return port_; }
    std::vector<std::string> requests();
    int connections();
    // Connections that hold the rest of their answer now.
    int holding();
    // Held connections the client closed before they were released.
    int closed_while_held();
    // Sends what every holding connection holds, now and from now on.
    void release();

private:
    void run();
    std::function<reply(const std::string&, int)> answer;
    int listener = -1;
    int port_ = 0;
    std::mutex guard;
    std::vector<std::string> seen;
    int accepted = 0;
    int held = 0;
    int closed_held = 0;
    bool released = false;
    bool quit = false;
    std::thread thread;
};

// "HTTP/1.1 <status>" with a Content-Length header and the body.
std::string response(const std::string& status, const std::string& body, const std::string& headers = "");

// A port with no listener (bound once, then closed).
int unused_port();

// A self-signed certificate for `cn` and its key, in PEM.
struct certificate {
    std::string cert_pem;
    std::string key_pem;
};
certificate make_certificate(const char* cn);

// Writes text to a fresh temporary file and answers its path.
std::string temp_file(const std::string& text);

// Serves connections on 127.0.0.1 one after the other, at most `count`:
// `session` gets a function that writes (false once the peer has gone), one that reads (at most `n` bytes, ""
// at the end, on an error or after 5 s of silence) and the connection's number.
class tcp_server {
public:
    using writer = std::function<bool(const std::string&)>;
    using reader = std::function<std::string(size_t n)>;
    tcp_server(std::function<void(writer, reader, int)> session, int count = 1);
    ~tcp_server();
    int port() const { return port_; }

private:
    int listener = -1;
    int port_ = 0;
    std::thread thread;
};

// Reads from `read` until `text` holds `n` bytes (or the peer stops).
std::string read_exactly(const tcp_server::reader& read, size_t n);
// Reads until the text ends with `marker` (or the peer stops).
std::string read_until(const tcp_server::reader& read, const std::string& marker);

class tls_server {
public:
    // Serves one connection on `address` ("127.0.0.1" or "::1"): handshake,
    // then `session` with a function that writes and one that reads (at most
    // `n` bytes, "" at the end or on an error).
    using writer = std::function<void(const std::string&)>;
    using reader = std::function<std::string(size_t n)>;
    tls_server(const certificate& c, const char* address, std::function<void(writer, reader)> session);
    ~tls_server();
    int port() const { return port_; }
    bool listening() const { return listener >= 0; }
    // The handshake ended in an error on the server's side.
    bool handshake_failed() const { return failed; }

private:
    int listener = -1;
    int port_ = 0;
    bool failed = false;
    std::thread thread;
};

} // namespace net_test
