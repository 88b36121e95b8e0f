// The runtime features of documents: from their origin, capped by the
// document that holds them, fixed in their script context.
#include "html/dom/trust.h"
#include "html/dom/document.h"
#include "tool/environment.h"
#include "tool/url.h"

namespace html {

int (*script_features_hook)(const document* d) = nullptr;
// -1 has all bits set, so the mask in door_features changes nothing while no script is calling.
thread_local int calling_features = -1;

bool is_network_url(tool::chars url) {
    tool::url u(url);
    return !u.hostname.is_empty() && u.port > 0;
}

tool::string url_origin(tool::chars text) {
    tool::url u;
    if (!u.parse(text) || u.hostname.is_empty() || u.protocol.is_empty()) return tool::string("null");
    tool::string r = u.protocol + "://";
    if (u.hostname.index_of(':') >= 0) r += tool::string("[") + u.hostname + "]";
    else r += u.hostname;
    if (u.port > 0 && u.port != u.default_port) r += tool::string().format(":%d", u.port);
    return r;
}

tool::string document_origin(const document* d) {
    if (!d || (document_features(d) & LOCAL_ORIGIN)) return tool::string("local");
    return d->origin.is_empty() ? url_origin(d->url.chars()) : d->origin;
}

tool::ustring window_caption(const document* d, tool::wchars title) {
    if (!d || (document_features(d) & LOCAL_ORIGIN)) return tool::ustring(title);
    const tool::string origin = document_origin(d);
    tool::ustring caption(origin == "null" ? tool::chars("web page") : origin.chars());
    if (title.length) {
        caption += u" \u2014 ";
        caption += title;
    }
    return caption;
}

tool::string reach_unit(int features, const document* d) {
    tool::string origin = document_origin(d);
    tool::string unit;
    // The document's address joins the key, so two documents with opaque origins do not share a
    // unit.
    if (origin == "null") unit.format("%x null %p", unsigned(features), static_cast<const void*>(d));
    else unit.format("%x %s", unsigned(features), origin.c_str());
    return unit;
}

bool may_reach(int from_features, const document* from, const document* to) {
    if (!to || from == to) return true;
    const int to_features = document_features(to);
    // One missing bit is enough to refuse: from 3 to 8 leaves 8 & ~3 = 8.
    if (to_features & ~from_features) return false;
    if (!from || (from_features & LOCAL_ORIGIN)) return true;
    // The key holds the features as well, so documents of one origin but different features stay
    // apart, even when the caller has more.
    return reach_unit(from_features, from) == reach_unit(to_features, to);
}

bool may_reach(const document* from, const document* to) {
    return may_reach(document_features(from), from, to);
}

bool shows_child(const element* el, const node* child) {
    return !child->is_document() || may_reach(el->doc(), static_cast<const document*>(child));
}

bool may_read_source(const document* d, tool::chars url) {
    if (!d || (document_features(d) & LOCAL_ORIGIN) || url.starts_with(tool::chars("data:"))) return true;
    tool::string origin = url_origin(url);
    // "null" is ruled out first, because two opaque origins would compare equal as strings.
    return origin != "null" && origin == document_origin(d);
}

// Each step only clears bits, so a cap cannot be regained later. Asking the holder through
// document_features leads back here when the holder has no script context, which caps nested
// frames by the whole chain. The holder != d test keeps a document from asking itself without end.
int origin_features(const document* d) {
    int features = is_network_url(d->url.chars()) ? 0 : runtime_features | LOCAL_ORIGIN;
    // A navigation gives no more than the document that started it had.
    features &= d->features_cap;
    // A frame's document: its frame element belongs to the holder.
    if (element* host = d->parent.ptr())
        if (document* holder = host->doc(); holder && holder != d) features &= document_features(holder);
    return features;
}

int document_features(const document* d) {
    if (!d) return runtime_features | LOCAL_ORIGIN;
    if (script_features_hook)
        if (int f = script_features_hook(d); f >= 0) return f;
    return origin_features(d);
}

bool of_lower_trust(const document* d, const document* than) {
    // Tests for a missing bit, not for fewer bits: with features 1 and 2, each document is of
    // lower trust than the other.
    return d && than && d != than && (document_features(than) & ~document_features(d)) != 0;
}

bool may_wait_for_loads(const document* d) { return (document_features(d) & LOCAL_ORIGIN) != 0; }

void note_gesture(document* d) {
    if (!d) return;
    d->gesture_at = tool::get_msec_ticks();
    // A new press makes the gesture available again, even if the one before was taken.
    d->gesture_taken = false;
}

bool in_gesture(const document* d) {
    // A zero time means no press was noted. The limit is exclusive: at exactly 5000 ms the gesture
    // is over.
    return d && d->gesture_at && tool::get_msec_ticks() - d->gesture_at < gesture_ms;
}

bool take_gesture(document* d) {
    if (!in_gesture(d) || d->gesture_taken) return false;
    d->gesture_taken = true;
    return true;
}

int element_features(const element* el) {
    document* d = el ? el->doc() : nullptr;
    // No document gives no features here, whereas document_features(nullptr) gives the host's.
    return d ? document_features(d) : 0;
}

int door_features(const element* el) { return element_features(el) & calling_features; }

// The first match wins, so a mask of 3 names files, not the network.
const char* feature_refusal(int mask) {
    if (mask & FEATURE_FILES) return "file I/O is disabled";
    if (mask & FEATURE_SOCKETS) return "network access is disabled";
    if (mask & FEATURE_SYSTEM) return "system access is disabled";
    return "local file access is disabled";
}

} // namespace html
