#pragma once
// "frame": the element hosts a nested document, its first child element. The
// document comes from "src", from links inside it that ask to navigate and
// from scripts; it is replaced (a "history" behavior above may keep the old
// one) and unloaded with the document that contains the frame. The frame's
// media variables override the view's for its document only.
#include "html/behaviors/buttons.h"
#include "html/behaviors/method_params.h"
#include "html/view/event.h"
#include "html/view/media_vars.h"
#include "tool/weak.h"

struct eom_passport_t;

namespace html {
class request;
}

namespace html::behavior {

// Behavior events between frames and history behaviors (no script names).
enum FRAME_EVENTS : int {
    HISTORY_PUSH = 153,
    HISTORY_DROP = 154,
    HISTORY_BACK = 155,
    HISTORY_FORWARD = 156,
    HISTORY_STATE_CHANGE = 157,
    OWNER_DOCUMENT_UNLOAD = 200,
};

// A frame's state, swapped with the frame's current one by the method
// EXCHANGE_FRAME_STATE: the caller gets the state the frame left.
struct frame_state_params : method_params {
    static constexpr uint32_t EXCHANGE_FRAME_STATE = 254;
    frame_state_params() : method_params(EXCHANGE_FRAME_STATE) {}
    tool::handle<document> doc;
    tool::handle<element> focus;
    int32_t scroll_x = 0, scroll_y = 0;
    int32_t width = 0, height = 0;
};

class frame_ctl : public ctl, public media_vars_provider {
public:
    frame_ctl();
    ~frame_ctl() override;
    using ctl::on;
    const char* behavior_name() const override;
    int get_type() const override { return 31; }
    bool is_atomic_box() const override { return false; }
    bool focusable(const element* el) const override;
    // Posts the first load of "src", so it starts after the attachment.
    bool attach(view& v, element* el) override;
    void on_attr_change(view& v, element* el, unsigned name) override;
    // Adopts document requests of the frame element; resolves "parent:" URLs
    // of the nested document against the containing document. Never serves.
    bool on_data_request(view& v, element* el, request* rq) override;
    // Loads the data of the pending request only (the latest one issued).
    bool on_data_arrived(view& v, element* el, request* rq) override;
    void on_size_changed(view& v, element* el) override;
    // Swaps the frame's document, scroll position and focus with a saved state.
    bool on_method_call(view& v, element* el, method_params& p) override;
    // "navigate" and the unload of the containing document.
    bool on(view& v, element* el, event_behavior& e) override;
    tool::dictionary<tool::string, tool::value>& media_vars() override { return vars; }

    // --- What scripts and hosts see (frame_script.cpp).
    eom_passport_t* asset_get_passport() override;
    // "loadDocument", "saveDocument", "clearDocument", "mediaVars".
    bool on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                          tool::value& retval) override;
    // Bytes load as HTML, text requests that URL; always true.
    bool set_value(view& v, element* el, const tool::value& val) override;
    // The document's URL (units 3); undefined without a document.
    bool get_value(view& v, element* el, tool::value& out) override;
    // Stores the pairs of a map or script object (after emptying the
    // dictionary when `clear`), then re-evaluates the document's media queries.
    void set_media_vars(view& v, element* el, const tool::value& map, bool clear, bool update_now);
    void update_media_vars(view& v, element* el, bool update_now);
    // The "content-style" setting resolved against the frame's document.
    tool::string content_style_url(element* el) const;

    // Script entries; false without a view.
    bool api_load_html(const tool::value& html, const tool::ustring& url);
    bool api_load_file(const tool::ustring& path);
    bool api_load_empty();
    // True, or the error "file I/O error".
    tool::value api_save_file(const tool::ustring& path);
    // EF BB BF, then the frame's content as UTF-8 HTML.
    tool::array<unsigned char> api_save_bytes();
    tool::value api_media_vars();
    bool api_set_media_vars(const tool::value& map);
    tool::ustring api_url();
    // Renames the document (nothing loads); false without a document.
    bool api_set_url(const tool::ustring& url);
    tool::value api_document();

    // Requests "src" resolved against the document; an empty one keeps the
    // current document. False without element or document. The page gets no
    // more than `cap`: the features of the script that set the address or
    // made the frame (-1: no script did).
    bool load_src_document(view& v, int cap);
    // Replaces the frame's document by the one parsed from the data; true
    // when a document was loaded, or when the old one refused to go. Data
    // not from a response (`from_text`) that the frame's document of lower
    // trust gives speaks for that document's origin, whatever its URL.
    bool load(view& v, element* el, const tool::string& url, tool::bytes data, const tool::string& encoding,
              bool from_text = true);
    // Announces the unload of the document and takes it out of the view.
    static bool unload(view& v, document* d);
    // The frame's document: its first child element when that is a document.
    static document* root(element* el);
    // The document a load into the element replaces: the frame's own, else
    // the one the element lies in.
    static document* replaced_document(element* el);
    // The nearest "history" element from el up, else the nearest frame.
    static element* get_history_root(view& v, element* el);

    tool::dictionary<tool::string, tool::value> vars;
    tool::handle<request> pending;
    // The features of the document (or script) that started the navigation
    // under way: the next document gets no more. -1: only its origin and
    // holder limit it.
    int navigation_cap = -1;
    tool::handle<request> loaded;
    bool debug = false;
    tool::weak_handle<element> self;

private:
    // The URL resolved against the document around the frame.
    tool::string outer_url(const tool::string& url) const;
    bool request_document(view& v, const tool::string& url);
    bool navigate(view& v, element* el, event_behavior& e);
    bool request_into(view& v, element* frame, const tool::string& url, element* initiator);
};

OSTREL_CTL_FACTORY(frame_ctl, frame_ctl_factory, "frame");

} // namespace html::behavior
