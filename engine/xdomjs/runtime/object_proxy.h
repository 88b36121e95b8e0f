#pragma once
// qjs::object_proxy: a script object, array or function held as an engine
// value. It keeps the script value alive and lets engine code and hosts read,
// change, call, walk and copy it on any thread: every operation runs on the
// context's thread (qjs::exec). A proxy whose context let go of it, or whose
// context is out of reach, answers empty results.
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/object_proxy.h"
#include "tool/string.h"
#include "tool/value.h"

namespace qjs {

class object_proxy : public tool::object_proxy {
public:
    // Joins the context's proxy list and holds a reference to the value.
    // note: on the context's thread.
    object_proxy(JSContext* ctx, JSValueConst v);
    ~object_proxy() override;
    // The last release on another thread hands the deletion to the
    // context's thread, which unlinks the proxy and releases the value there.
    void finalize() override;

    using tool::resource::class_name;
    // The value's text: an array gives its items joined by commas; "[object]"
    // when it has none.
    tool::ustring class_name() override;
    unsigned size() override;
    tool::value get_by_index(unsigned index) override;
    bool set_by_index(unsigned index, const tool::value& v) override;
    // The key's text names the property.
    tool::value get_by_key(const tool::value& key) override;
    bool set_by_key(const tool::value& key, const tool::value& v) override;
    // Script objects carry no user data.
    tool::value get_user_data() override { return tool::value(); }
    bool set_user_data(const tool::value&) override { return false; }
    // The same script value of the same context.
    bool equal(tool::object_proxy* other) override;
    // A function called with `self` as this; a thrown exception is reported
    // and answered as an error string. Undefined for other values.
    tool::value invoke(const tool::value& self, unsigned argc, const tool::value* argv) override;
    // Arrays by index (int keys), objects by own enumerable property (string
    // keys), until the visitor answers false; false for other values.
    bool visit(const visitor& v) override;
    // A plain copy: arrays as arrays, objects and functions as maps, nested
    // script objects copied too. False, `out` unchanged, when the proxy has
    // let go of its value or cannot reach it.
    bool isolate(tool::value& out);
    tool::value isolate() override;

    // Lets go of the value and leaves the context's list (the context is
    // going); every operation then answers empty.
    // note: on the context's thread.
    void free_reference() override;

    bool is_live() const { return cx.get() && JS_VALUE_GET_TAG(value) != JS_TAG_UNINITIALIZED; }
    JSContext* context_of() const { return cx.get(); }
    JSValueConst script_value() const { return value; }

private:
    template <typename R, typename F> R run(R empty, F&& body);

    hcontext cx;
    JSValue value;
};

// A script value carried through an engine record (a new window's
// parameters and start content) and taken out again: nothing when it was not
// a script value or its context let go of it.
tool::value carried(JSContext* ctx, JSValueConst v);
hvalue uncarried(const tool::value& v);

} // namespace qjs
