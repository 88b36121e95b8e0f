#pragma once
// html::pump: the network side of a view (the view derives from it). It keeps
// the view's requests that are on the way and the HTTP client through which
// they travel.
//
// Around it: the process-wide user agent and the "multipart/form-data" composer.
#include <functional>
#include "tool/array.h"
#include "tool/mutex.h"
#include "tool/net/http_request.h"
#include "tool/string.h"
#include "tool/weak.h"

namespace tool::async {
enum class waiting : bool;
}

namespace html {

class request;
class pump;

// An HTTP client: sends the request and reports through its completion calls.
using inet_client = tool::net::http_client;

class pump : public tool::weakable {
public:
    virtual ~pump();

    // Runs `f` on the view's thread: later, or before returning with waiting::yes.
    virtual void post_function(std::function<void()> f, tool::async::waiting w) = 0;
    // A completed request arrives on the view's thread.
    virtual void dispatch_request(tool::handle<request> rq) = 0;

    // Sends through the HTTP client, with the user agent as its "User-Agent"
    // header unless it names one; without a client the request fails at once
    // with 0xFFFFFFFF. False when it failed.
    bool send(request* rq);
    // The client, made on first need: the engine's own when
    // use_internal_http_client is set, else the system's.
    inet_client* open_internet();
    inet_client* open_internet_internal();
    inet_client* open_internet_system();

    // Engine option 18: the engine's own HTTP/1.1 client instead of the system's.
    static bool use_internal_http_client;
    // Engine option 15; kept for hosts that set it, read by nothing.
    static uint32_t max_http_data_length;
    // Both clients live in the network library, which builds above this one
    // and installs their makers (tool::net::init).
    static constexpr auto& internal_client_maker = tool::net::internal_client_maker;
    static constexpr auto& system_client_maker = tool::net::system_client_maker;

    // Cancels every live request (each reaches dispatch_request at once),
    // lets the client go and marks the pump inactive.
    void stop();

    // "Ostrel.JS/<version> (<platform>;<OS version>;<language>)" until replaced.
    static tool::string get_user_agent();
    static void set_user_agent(tool::chars ua);

    // Writes a "multipart/form-data" body into the request's data; the
    // closing line is written when the composer goes.
    class multipart_composer {
    public:
        explicit multipart_composer(request* rq);
        ~multipart_composer();
        void add(tool::chars name, tool::wchars text);
        void add(tool::chars name, tool::bytes data, tool::chars file_name, tool::chars mime_type);

        request* rq; // not owned
        tool::string boundary;
    };

    bool active = true;
    tool::mutex guard; // held while stop runs (and while a popup is shown)
    tool::array<tool::weak_handle<request>> requests; // started, not yet ended
    tool::handle<inet_client> client;
};

// Records the content type (null: empty) as the request's MIME type, takes its
// charset, and answers whether it suits the request's kind; an empty type suits all.
bool verify_content_type(request* rq, const char* content_type);

} // namespace html
