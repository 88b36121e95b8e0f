#pragma once
// qjs::script_frame_animator: the animation frames of one document's script
// context. It is an element animation of the document, stepped by the view
// every 16 ms while callbacks keep arriving: a step runs the callbacks
// requested before it (in request order, all with the same clock value);
// a step that finds none ends it and it detaches from its context, so the
// next request attaches a new one.
#include "engine/xdomjs/runtime/hvalue.h"
#include "html/paint/animation.h"
#include "tool/array.h"

namespace qjs {

class context;

class script_frame_animator : public html::animation {
public:
    explicit script_frame_animator(context* owner) : owner(owner) {}

    const char* name() const override { return "script-frame-animator"; }
    // A busy animator survives the view's clearing of finite animations.
    bool is_finite(html::view&, html::element*) override { return pending.is_empty(); }
    uint32_t start(html::view&, html::element*, const html::style*, const html::style*) override {
        return step_ms;
    }
    uint32_t step(html::view& v, html::element* el, uint32_t now) override;
    // Empties both lists and leaves the context.
    void stop(html::view& v, html::element* el) override;

    tool::chars class_name() const override { return tool::chars("script_animator"); }
    const void* type_id() const override { return marker(); }
    bool is_of_type(const void* m) const override {
        return m == marker() || html::animation::is_of_type(m);
    }
    static const void* marker() {
        static const char m = 0;
        return &m;
    }

    // One callback waiting for its step, with the key its request answered.
    struct frame_request {
        hvalue fn;
        int64_t key;
    };
    static constexpr uint32_t step_ms = 16;

    tool::array<frame_request> pending; // requested, not yet run, in request order
    tool::array<frame_request> running; // of the step in progress
    context* owner;                     // null once the context let go
    // Lets go of the context and of every callback (the context is going).
    void leave();
};

} // namespace qjs
