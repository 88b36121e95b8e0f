#pragma once
// The objects a running calc() expression reaches the world through:
// csss::calc_env, the environment of one evaluation (constants, media
// variables, the element's attributes and states, named functions, length
// conversion), and csss::element_1, the element reference that "parent",
// "child", "next" and "previous" return. element::eval_calc runs an
// expression in a calc_env.
#include "tool/object.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace html {
class view;
class element;
class pixels;
} // namespace html

namespace html::csss {

// Cleared when the evaluation that owns it ends: an element reference kept
// past its evaluation then acts as a reference to no element.
struct alive_token : public tool::resource {
    bool alive = true;
};

// What every expression environment of the style side holds.
class exec_env {
public:
    exec_env(html::view* v, html::element* el);
    virtual ~exec_env();
    exec_env(const exec_env&) = delete;
    exec_env& operator=(const exec_env&) = delete;
    // A style constant of the document, else a media variable.
    virtual bool get_var(tool::wchars name, tool::value& out);

    html::view* view;                       // not counted
    tool::handle<html::element> element;
};

// The environment of one calc() evaluation. It lives on the stack of
// eval_calc: the machine counts it like any object, but the count reaching
// zero deletes nothing.
class calc_env : public exec_env, public tool::object {
public:
    calc_env(html::view* v, html::element* el, bool horizontal, html::pixels* converter);
    ~calc_env() override; // ends the references handed out

    bool get_var(tool::wchars name, tool::value& out) override;
    void finalize() override {}
    bool is_alive() override { return !element.is_null(); }
    // The element being styled cannot be changed by its own calc().
    bool set_attr(tool::wchars name, const tool::value& v) override { return false; }
    bool get_style_attr(tool::wchars name, tool::value& out) override { return false; }
    bool set_style_attr(tool::wchars name, const tool::value& v) override { return false; }
    bool set_state(tool::wchars name, const tool::value& v) override { return false; }
    // The attribute as a number with its unit, else as the most specific
    // value its text spells; undefined when absent.
    bool get_attr(tool::wchars name, tool::value& out) override;
    // "value", "index" (from 1) or a state flag name.
    bool get_state(tool::wchars name, tool::value& out) override;
    bool call(tool::wchars name, unsigned argc, const tool::value* argv, tool::value& out) override;
    // A length in pixels of the same box and axis as the length computed.
    bool to_pixels(const tool::value& length, int& px) override;

    bool horizontal;          // the length is a width
    html::pixels* converter;  // the converter that asked
    tool::handle<alive_token> alive;

private:
    bool call_var(unsigned argc, const tool::value* argv, tool::value& out);
    bool call_method(tool::wchars name, unsigned argc, const tool::value* argv, tool::value& out);
    tool::value reference(html::element* el);
};

// An element reference handed to an expression. Without an element, or
// once its evaluation ended, every operation reports true and does nothing.
class element_1 : public tool::object {
public:
    element_1(calc_env* env, html::element* el);
    ~element_1() override;

    bool get_attr(tool::wchars name, tool::value& out) override;
    bool set_attr(tool::wchars name, const tool::value& v) override;
    bool get_style_attr(tool::wchars name, tool::value& out) override;
    bool set_style_attr(tool::wchars name, const tool::value& v) override;
    bool get_state(tool::wchars name, tool::value& out) override;
    bool set_state(tool::wchars name, const tool::value& v) override;
    bool call(tool::wchars name, unsigned argc, const tool::value* argv, tool::value& out) override { return true; }
    void enumerate(tool::enumerator& e) override;
    bool is_alive() override;
    unsigned type_code() override { return 0xAFED0001u; }
    bool native_object(void*& out) override;

    calc_env* env; // not counted: valid while `alive` holds
    tool::handle<html::element> element;
    tool::handle<alive_token> alive;

private:
    html::element* live() const;
};

// The state word bits an expression may read: 0-35 and 54-58.
constexpr uint64_t READABLE_STATES = 0x7C0000FFFFFFFFFull;

} // namespace html::csss
