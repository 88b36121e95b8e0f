// The runtime features of documents: from their origin, capped by the
// document that holds them, fixed in their script context.
#include "html/dom/trust.h"
#include "html/dom/document.h"
#include "tool/environment.h"
#include "tool/url.h"

namespace html {

int (*script_features_hook)(const document* d) = nullptr;
thread_local int calling_features = -1;

bool is_network_url(tool::chars url) {
    tool::url u(url);
    return !u.hostname.is_empty() && u.port > 0;
}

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
    return d && than && d != than && (document_features(than) & ~document_features(d)) != 0;
}

void note_gesture(document* d) {
    if (!d) return;
    d->gesture_at = tool::get_msec_ticks();
    d->gesture_taken = false;
}

bool in_gesture(const document* d) {
    return d && d->gesture_at && tool::get_msec_ticks() - d->gesture_at < gesture_ms;
}

bool take_gesture(document* d) {
    if (!in_gesture(d) || d->gesture_taken) return false;
    d->gesture_taken = true;
    return true;
}

int element_features(const element* el) {
    document* d = el ? el->doc() : nullptr;
    return d ? document_features(d) : 0;
}

int door_features(const element* el) { return element_features(el) & calling_features; }

const char* feature_refusal(int mask) {
    if (mask & FEATURE_FILES) return "file I/O is disabled";
    if (mask & FEATURE_SOCKETS) return "network access is disabled";
    if (mask & FEATURE_SYSTEM) return "system access is disabled";
    return "local file access is disabled";
}

} // namespace html
