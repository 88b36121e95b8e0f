// Audio: sounds that document scripts load (Audio.load) and play on the
// default output device. The device calls back on its own thread; the end
// of a sound comes back to the view's thread as a posted call, where the
// play promise settles.
#include <cstring>
#include <iterator>
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/object_proxy.h"
#include "engine/xdomjs/runtime/registration.h"
#include "html/dom/trust.h"
#include "html/view/request.h"
#include "platform/audio/audio.h"
#include "tool/mm_file.h"
#include "tool/url.h"

namespace qjs {

JSClassID Audio_class_id;

// The record behind a script Audio object. The script object holds one
// reference; a sound playing holds another (the context's `players` entry)
// until its play settles: at the end of the data, on stop, or when the
// context goes.
class xaudio : public tool::audio {
public:
    ~xaudio() override { halt(); } // no callback may reach a half-destroyed record

    // The device's thread.
    bool on_heartbit() override { return !orphaned.load(); }
    void on_stop() override {
        tool::handle<xaudio> self(this);
        uint32_t play = plays.load();
        if (html::view* v = playing_view.get())
            v->post_function([self, play] { self->end_play(play); }, tool::async::waiting::no);
    }
    bool stop() override {
        tool::handle<xaudio> hold(this);
        halt();
        settle(plays.load());
        return true;
    }

    // The view's thread: the play numbered `play` ended by itself.
    void end_play(uint32_t play) {
        if (play != plays.load() || !owner) return;
        halt();
        settle(play);
    }
    // Settles play number `play` once: resolves its promise with the Audio
    // object (when its context is still there) and lets go of the play's
    // reference. The caller holds a reference of its own.
    void settle(uint32_t play) {
        if (play != plays.load() || !owner) return;
        context* c = owner;
        owner = nullptr;
        playing_view = nullptr;
        tool::handle<object_proxy> resolve = std::move(resolve_fn),
                                   object = std::move(audio_object);
        if (resolve && object && resolve->is_live() && object->is_live()) {
            xcontext xc(resolve->context_of());
            JSValueConst arg = object->script_value();
            hvalue r(JS_Call(xc, resolve->script_value(), JS_UNDEFINED, 1, &arg));
            if (JS_IsException(r.raw())) xc.report_exception();
            xc.check_pending_job_status();
        }
        for (int i = 0; i < c->players.size(); ++i)
            if (c->players[i].get() == this) {
                c->players.remove(i); // the play's reference
                break;
            }
    }

    // The bytes to decode: the mapped file's or the request's.
    tool::bytes encoded() const {
        if (file.data) return tool::bytes(file.data, size_t(file.length));
        return tool::bytes(loaded.head(), size_t(loaded.size()));
    }

    tool::weak_handle<html::document> document;
    tool::array<unsigned char> loaded; // the bytes a request brought
    tool::mm_file file;                // the file a "file:" URL names
    // While a play is pending: its context, the view its end is posted to,
    // its promise's resolve function and the Audio object it resolves with.
    context* owner = nullptr;
    tool::handle<html::view> playing_view;
    tool::handle<object_proxy> resolve_fn, audio_object;
    std::atomic<uint32_t> plays{0}; // numbers the plays: a late end of an older one settles nothing
    std::atomic<bool> orphaned{false};
};

void context::stop_players() {
    while (!players.is_empty()) {
        tool::handle<tool::resource> last = players[players.size() - 1];
        auto* a = static_cast<xaudio*>(last.get());
        a->orphaned.store(true);
        a->stop();
        if (players.size() && players[players.size() - 1].get() == last.get())
            players.remove(players.size() - 1);
    }
}

namespace {

void finalize_audio(JSRuntime*, JSValue obj) {
    if (auto* a = static_cast<xaudio*>(JS_GetOpaque(obj, Audio_class_id))) a->release();
}

// The record of `this`, with a reference for the call.
tool::handle<xaudio> this_audio(JSValueConst self) {
    tool::handle<xaudio> a(static_cast<xaudio*>(JS_GetOpaque(self, Audio_class_id)));
    if (!a) throw om::type_error("Audio was deleted");
    return a;
}

JSValue wrap_audio(JSContext* ctx, xaudio* a) {
    JSValue obj = JS_NewObjectClass(ctx, int(Audio_class_id));
    if (JS_IsException(obj)) return obj;
    a->add_ref();
    JS_SetOpaque(obj, a);
    return obj;
}

// Calls resolve or reject with one argument (taken), as a posted call does.
void settle_with(const tool::handle<object_proxy>& fn, JSValue value) {
    if (!fn->is_live()) {
        hvalue::release(value);
        return;
    }
    xcontext xc(fn->context_of());
    hvalue v(value);
    JSValueConst a = v.get();
    hvalue r(JS_Call(xc, fn->script_value(), JS_UNDEFINED, 1, &a));
    if (JS_IsException(r.raw())) xc.report_exception();
    xc.check_pending_job_status();
}

// A new promise; its resolve and reject functions as proxies, which a
// context going away lets go of.
hvalue new_promise(JSContext* ctx, tool::handle<object_proxy>& resolve,
                   tool::handle<object_proxy>& reject) {
    JSValue funcs[2];
    hvalue promise(JS_NewPromiseCapability(ctx, funcs));
    if (JS_IsException(promise.raw())) throw exec_exception();
    resolve = new object_proxy(ctx, funcs[0]);
    reject = new object_proxy(ctx, funcs[1]);
    JS_FreeValue(ctx, funcs[0]);
    JS_FreeValue(ctx, funcs[1]);
    return promise;
}

// Resolves with a new Audio object for the record.
void resolve_with(const tool::handle<object_proxy>& resolve, xaudio* a) {
    if (!resolve->is_live()) return;
    settle_with(resolve, wrap_audio(resolve->context_of(), a));
}

JSValue audio_load(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::string url = argc > 0 ? conv<tool::string>::unwrap(ctx, argv[0]) : tool::string();
        xcontext c(ctx);
        html::view* v = c.pview();
        html::document* d = c.pdoc();
        if (!v || !d) throw om::type_error("no view");
        tool::handle<object_proxy> resolve, reject;
        hvalue promise = new_promise(ctx, resolve, reject);
        tool::weak_handle<html::document> doc(d);
        if (std::strncmp(url.c_str(), "file:", 5) == 0) {
            require_features(ctx, html::LOCAL_ORIGIN);
            tool::ustring path = tool::url::file_url_to_path(url.chars());
            v->post_function(
                [resolve, reject, doc, path] {
                    tool::handle<xaudio> a(new xaudio());
                    a->document = doc.ptr();
                    if (!a->file.open(path.c_str()))
                        settle_with(reject, JS_NewInt32(nullptr, 404));
                    else
                        resolve_with(resolve, a.get());
                },
                tool::async::waiting::no);
            return promise.tearoff();
        }
        tool::handle<html::request> rq(new html::request(url.chars(), 7));
        rq->element = d;
        rq->destination_view = v;
        rq->set_callback([resolve, reject, doc](html::request* r) {
            if (!r->succeeded) {
                settle_with(reject, JS_NewInt32(nullptr, int32_t(r->status)));
                return true;
            }
            tool::handle<xaudio> a(new xaudio());
            a->document = doc.ptr();
            a->loaded = std::move(r->data);
            resolve_with(resolve, a.get());
            return true;
        });
        v->request_data(rq);
        return promise.tearoff();
    });
}

JSValue audio_play(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return guarded(ctx, [&] {
        tool::handle<xaudio> a = this_audio(self);
        number_arg(ctx, argc, argv, 0); // converted, not used
        context* cx = context::inst(ctx);
        html::view* v = cx ? cx->pview() : nullptr;
        if (!v) throw om::type_error("no view");
        tool::handle<object_proxy> resolve, reject;
        hvalue promise = new_promise(ctx, resolve, reject);
        // A sound playing or paused stops first: its own promise settles.
        a->stop();
        tool::bytes data = a->encoded();
        tool::array<unsigned char> copy(data);
        // Set before the device starts: its first period may already end the sound.
        uint32_t play = a->plays.fetch_add(1) + 1;
        a->owner = cx;
        a->playing_view = v;
        a->resolve_fn = resolve;
        a->audio_object = new object_proxy(ctx, self);
        cx->players.push(tool::handle<tool::resource>(a.get()));
        if (int r = a->play(std::move(copy))) {
            a->resolve_fn = nullptr; // the promise rejects instead
            a->settle(play);
            settle_with(reject, JS_NewInt32(ctx, r));
        }
        return promise.tearoff();
    });
}

JSValue audio_stop(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] { return JS_NewBool(ctx, this_audio(self)->stop()); });
}
JSValue audio_pause(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] { return JS_NewBool(ctx, this_audio(self)->pause()); });
}
JSValue audio_resume(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] { return JS_NewBool(ctx, this_audio(self)->resume()); });
}

JSValue audio_get_progress(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        tool::handle<xaudio> a = this_audio(self);
        if (!a->total_frames) return JS_UNDEFINED;
        return JS_NewFloat64(ctx, double(float(a->frames_played.load()) / float(a->total_frames)));
    });
}
JSValue audio_set_progress(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        this_audio(self);
        conv<double>::unwrap(ctx, value); // converted, not used
        return JS_UNDEFINED;
    });
}

JSValue audio_get_volume(JSContext* ctx, JSValueConst self) {
    return guarded(ctx,
                   [&] { return JS_NewFloat64(ctx, double(this_audio(self)->master_volume())); });
}
JSValue audio_set_volume(JSContext* ctx, JSValueConst self, JSValueConst value) {
    return guarded(ctx, [&] {
        tool::handle<xaudio> a = this_audio(self);
        a->set_master_volume(float(conv<double>::unwrap(ctx, value)));
        return JS_UNDEFINED;
    });
}

// `new Audio()` makes nothing: Audio objects come from Audio.load.
JSValue construct_audio(JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }

member_table Audio_def() {
    static const JSCFunctionListEntry entries[] = {
        constant("[Symbol.toStringTag]", "Audio"),
        method("play", 1, audio_play),
        method("stop", 0, audio_stop),
        method("pause", 0, audio_pause),
        method("resume", 0, audio_resume),
        property("progress", audio_get_progress, audio_set_progress),
        property("volume", audio_get_volume, audio_set_volume),
    };
    return member_table(entries, std::size(entries));
}

member_table Audio_static_def() {
    static const JSCFunctionListEntry entries[] = {
        method("load", 1, audio_load),
    };
    return member_table(entries, std::size(entries));
}

} // namespace

void init_Audio_class(context& cx) {
    register_class(cx.ctx, class_def{"Audio", &Audio_class_id, finalize_audio, Audio_def(),
                                     Audio_static_def(), 0, construct_audio, JS_PROP_CONFIGURABLE});
}

} // namespace qjs
