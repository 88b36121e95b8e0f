#pragma once
// Signals, the Reactor's reactive values: a source holds a value scripts
// read and set, a computed signal the result of a function of other
// signals, an effect a function run again when signals it read change.
// Dependents are other signals (observers), component hosts (an update
// request when the signal changes) and elements bound to the value.
//
// Dependencies are recorded only while an observer is installed in the
// context: during a computed signal's first computation and an effect's
// first run. Every table holds weak handles, so no dependent is kept alive
// by what it depends on.
#include "engine/xdomjs/runtime/class_table.h"
#include "engine/xdomjs/runtime/hvalue.h"
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/weak.h"

namespace html {
class element;
}

namespace qjs {

class xcontext;
class context;

class signal : public tool::resource_x<signal>, public tool::weakable {
public:
    // A new source holding the value / a computed signal computed once / an
    // effect run once and kept by the context until disposed.
    static tool::handle<signal> make_signal(xcontext& c, const hvalue& value);
    static tool::handle<signal> make_computed(xcontext& c, const hvalue& fn);
    static tool::handle<signal> make_effect(xcontext& c, const hvalue& fn);

    // Sets when different (SameValue); false when busy or unchanged.
    virtual bool set_value(xcontext& c, const hvalue& v) { return false; }
    // Sets and notifies even when the same; false when busy.
    virtual bool send(xcontext& c, const hvalue& v) { return false; }
    // The value, recording the reader (a build's collector, an observer).
    virtual hvalue get_value(xcontext& c);
    // A source answers its value, a computed signal recomputes, an effect runs.
    virtual hvalue exec(xcontext& c) { return value; }
    // Clears value, function, hosts and observers; value elements stay.
    virtual bool dispose(xcontext& c);
    virtual void attach_element(html::element* el);
    virtual void attach_element_value(html::element* el);
    void detach_element_value(html::element* el);
    // On an observer: it joins the observers of the signal it read.
    virtual void attach_signal(xcontext& c, signal* read);

    tool::array<tool::handle<html::element>> host_elements() const { return live(hosts); }
    tool::array<tool::handle<html::element>> value_elements() const { return live(value_els); }

    hvalue value;
    hvalue function;
    bool busy = false;
    bool disposed = false;

    using element_table = tool::hash_table<uint32_t, tool::weak_handle<html::element>>;
    using signal_table = tool::hash_table<unsigned long long, tool::weak_handle<signal>>;
    element_table hosts{32};
    element_table value_els{32};
    signal_table observers{32};

protected:
    // The value changes and every dependent hears of it.
    bool do_send(xcontext& c, const hvalue& v);

private:
    static tool::array<tool::handle<html::element>> live(const element_table& t);
};

class signal_source : public signal {
public:
    bool set_value(xcontext& c, const hvalue& v) override;
    bool send(xcontext& c, const hvalue& v) override;
};

class signal_computed : public signal_source {
public:
    bool set_value(xcontext&, const hvalue&) override { return false; }
    hvalue exec(xcontext& c) override;
};

class signal_effect : public signal {
public:
    hvalue exec(xcontext& c) override;
    bool dispose(xcontext& c) override;
};

// The script side: Signal objects (a new one each time a signal is handed
// to script), the Reactor members and the Element member signal.
extern JSClassID Signal_class_id;
void init_Signal_class(context& cx);
JSValue wrap_signal(JSContext* ctx, signal* s);
signal* signal_ptr_of(JSValueConst v);
JSValue make_signal_signal(xcontext& c, const hvalue& value);
JSValue make_signal_computed(xcontext& c, const hvalue& value);
JSValue make_signal_effect(xcontext& c, const hvalue& value);
tool::handle<signal> make_signal_for(xcontext& c, html::element* el, const hvalue& initial);
// Disposes every live effect of the context (it goes).
void dispose_effects(xcontext& c, tool::array<tool::handle<tool::resource>>& effects);

JSValue Reactor_signal(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue Reactor_computed(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue Reactor_effect(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv);
JSValue Element_signal(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

} // namespace qjs
