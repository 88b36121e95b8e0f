// The thread's runtime: known atoms, interned names, globals and release,
// number literals with units, JSX entities.
#include <thread>
#include "engine/xdomjs/script_fixture.h"
#include "html/css/size_v.h"
#include "html/dom/document.h"

namespace xdomjs_test {
namespace {

std::string atom_text(JSContext* ctx, JSAtom a) {
    const char* s = JS_AtomToCString(ctx, a);
    std::string out = s ? s : "<none>";
    JS_FreeCString(ctx, s);
    return out;
}

using runtime = script_test;

TEST_F(runtime, one_per_thread_with_the_known_atoms_in_order) {
    qjs::hruntime& rt = qjs::hruntime::current();
    EXPECT_EQ(&rt, &qjs::hruntime::current());
    EXPECT_EQ(qjs::hruntime::get(rt.runtime), &rt);
    EXPECT_EQ(qjs::hruntime::get(JS_GetRuntime(ctx)), &rt);
    qjs::hruntime* other = nullptr;
    // The thread is joined before the comparison, and only the address is compared, because that
    // runtime belonged to a thread that has ended.
    std::thread([&] { other = &qjs::hruntime::current(); }).join();
    EXPECT_NE(other, &rt);

    for (unsigned i = 0; i < qjs::hruntime::known_atom_count; ++i)
        EXPECT_EQ(atom_text(ctx, rt.atoms[i]), qjs::hruntime::known_atom_names[i]) << i;
    // Two positions are pinned by number as well: the loop alone would still pass if atoms and
    // names shifted together.
    EXPECT_EQ(atom_text(ctx, rt.atoms[15]), "handleEvent");
    EXPECT_EQ(atom_text(ctx, rt.atoms[91]), "unknown");
    // 92..96 are symbols described by their whole name, not strings.
    qjs::hvalue sym(JS_AtomToValue(ctx, rt.atoms[qjs::hruntime::ATOM_SYMBOL_PROPS]));
    EXPECT_TRUE(JS_IsSymbol(sym.get()));
    qjs::hvalue desc(JS_GetPropertyStr(ctx, sym.get(), "description"));
    EXPECT_EQ(text(desc.get()), "Symbol.props");
    EXPECT_NE(rt.atoms[92], JS_NewAtom(ctx, "Symbol.states")); // a string atom is another atom
}

TEST_F(runtime, interned_names_are_one_atom_in_both_widths) {
    qjs::hruntime& rt = qjs::hruntime::current();
    uint32_t a = rt.symbol_of(tool::chars("abc"));
    EXPECT_NE(a, 0u);
    // Asking again for the same text, narrow or wide, must give the same number, so callers can
    // compare numbers instead of strings.
    EXPECT_EQ(rt.symbol_of(tool::chars("abc")), a);
    EXPECT_EQ(rt.symbol_of(tool::wchars(u"abc", 3)), a);
    EXPECT_EQ(rt.symbol_name_a(a), tool::string("abc"));
    EXPECT_EQ(rt.symbol_name_w(a), tool::ustring(u"abc"));
    EXPECT_NE(rt.symbol_of(tool::chars("")), 0u); // the empty text is a name too

    // 300 letters and a two-byte character make 302 bytes, which must come back whole.
    std::string long_name(300, 'n');
    long_name += "\xC3\xA9"; // é: the engine copies non-ASCII names into its buffer
    uint32_t l = rt.symbol_of(tool::chars(long_name.c_str(), long_name.size()));
    EXPECT_EQ(std::string(rt.symbol_name_a(l).c_str()), long_name);
    // An atom the runtime never made has no name (nothing is read out of range).
    EXPECT_EQ(rt.symbol_name_a(0x7FFFFF00u), tool::string());
    // Zero stands for no name, which is why even the empty text above must get a nonzero atom.
    EXPECT_EQ(rt.symbol_name_a(0), tool::string());
}

TEST_F(runtime, the_last_release_empties_globals_and_keeps_atoms) {
    qjs::hruntime& rt = qjs::hruntime::current();
    EXPECT_TRUE(rt.set_global_variable(tool::chars("g"), tool::value(1)));
    // Setting a name again replaces its value: one entry remains, holding 2.
    EXPECT_TRUE(rt.set_global_variable(tool::chars("g"), tool::value(2)));
    ASSERT_EQ(rt.globals.size(), 1);
    EXPECT_EQ(rt.globals.value(0), tool::value(2));
    // A script function held by the runtime, so the last release has more than globals to let go.
    rt.module_resolver = eval("(function(){})");
    uint32_t name = rt.symbol_of(tool::chars("kept"));
    uint32_t first_atom = rt.atoms[0];

    // The count starts at zero here: two references and one release leave 1, and nothing may be
    // dropped until the second release.
    rt.add_ref();
    rt.add_ref();
    rt.release(); // one view left
    EXPECT_EQ(rt.refcount, 1);
    EXPECT_EQ(rt.globals.size(), 1);
    rt.release();
    EXPECT_EQ(rt.refcount, 0);
    EXPECT_EQ(rt.globals.size(), 0);
    EXPECT_TRUE(rt.module_resolver.is_nothing());
    // Atom numbers outlive the last release, so a number kept from before still names the same
    // text.
    EXPECT_EQ(rt.symbol_of(tool::chars("kept")), name);
    EXPECT_EQ(rt.atoms[0], first_atom);
    EXPECT_NE(rt.runtime, nullptr);
}

TEST_F(runtime, number_literals_with_units) {
    // Gives the unit and the value in thousandths, so 1.5em reads as 1500. JS_GetOpaque answers
    // null for an object of another class, which becomes unit -1.
    auto length = [&](const char* src) {
        qjs::hvalue v = eval(src);
        auto* len = static_cast<html::size_v*>(JS_GetOpaque(v.get(), qjs::Length_class_id));
        return len ? std::pair<int, long long>(int(len->unit), len->payload) : std::pair<int, long long>(-1, 0);
    };
    static const struct {
        const char* src;
        int unit;
        long long thousandths;
    } lengths[] = {
        {"10px", 7, 10000}, {"1.5em", 1, 1500},     {"10pct", 3, 10000}, {"10pc", 12, 10000},
        {"10fr", 4, 10000}, {"10fx", 4, 10000},     {"2ppx", 23, 2000},  {"1vmax", 21, 1000},
        {"0.0005px", 7, 1}, {"1e10px", 7, INT32_MAX}, // saturated, not wrapped
    };
    // 0.0005px is half a thousandth and rounds up to 1. 10pct and 10pc must stay apart, as units 3
    // and 12, though one suffix begins like the other.
    for (const auto& c : lengths) {
        auto [unit, n] = length(c.src);
        EXPECT_EQ(unit, c.unit) << c.src;
        EXPECT_EQ(n, c.thousandths) << c.src;
    }

    static const struct {
        const char* src;
        uint32_t unit;
        int32_t ms;
    } durations[] = {
        {"250ms", 1, 250}, {"1.5s", 0, 1500}, {"0.4ms", 1, 0}, {"1e10ms", 1, INT32_MAX},
    };
    // The stored time is in whole milliseconds whatever the suffix: 1.5s keeps unit 0 but holds
    // 1500, and 0.4ms drops to 0.
    for (const auto& c : durations) {
        qjs::hvalue v = eval(c.src);
        auto* d = static_cast<qjs::duration*>(JS_GetOpaque(v.get(), qjs::Duration_class_id));
        ASSERT_NE(d, nullptr) << c.src;
        EXPECT_EQ(d->unit, c.unit) << c.src;
        EXPECT_EQ(d->milliseconds, c.ms) << c.src;
    }

    static const struct {
        const char* src;
        uint32_t unit;
        float radians;
    } angles[] = {
        {"90deg", 1, 1.5707964f}, {"1turn", 3, 6.2831855f}, {"2rad", 0, 2.0f}, {"100grad", 2, 1.5707962f},
    };
    // Angles are stored in radians beside the unit they were written in: 90deg is a quarter turn,
    // 1.5707964. EXPECT_FLOAT_EQ tolerates the last-digit difference of 100grad.
    for (const auto& c : angles) {
        qjs::hvalue v = eval(c.src);
        auto* a = static_cast<qjs::angle*>(JS_GetOpaque(v.get(), qjs::Angle_class_id));
        ASSERT_NE(a, nullptr) << c.src;
        EXPECT_EQ(a->unit, c.unit) << c.src;
        EXPECT_FLOAT_EQ(a->radians, c.radians) << c.src;
    }

    // An unknown suffix is left to the engine.
    qjs::hvalue bad = eval("10q");
    ASSERT_TRUE(JS_IsException(bad.raw()));
    // JS_GetException takes the pending error out of the context, so the eval below starts without
    // it.
    qjs::hvalue e(JS_GetException(ctx));
    EXPECT_NE(text(e.get()).find("invalid number literal"), std::string::npos) << text(e.get());
    EXPECT_EQ(text(eval("10n + 1n").get()), "11"); // big integers still read
}

TEST_F(runtime, jsx_entities) {
    tool::handle<html::document> doc = new html::document(tool::string("file:///app/index.htm"));
    doc->register_entity(tool::chars("brand"), tool::wchars(u"Ostrel", 6));
    // The holder gives up the old context before cx is replaced, then takes the new one. ctx must
    // follow, because the lookups below go through it.
    holder = nullptr;
    cx = new qjs::context(view.get(), doc.get());
    holder = cx->ctx;
    ctx = cx->ctx;

    auto entity = [&](const char* name) -> std::u16string {
        // The translator returns zero-terminated UTF-16, or null for an unknown name, shown here
        // as "<null>".
        const uint16_t* t = qjs::entity_translator(ctx, name);
        return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"<null>";
    };
    EXPECT_EQ(entity("amp"), u"&");
    EXPECT_EQ(entity("#x1F600"), u"\U0001F600");
    // 0x1F600 lies above 0xFFFF, so it is split into 0xD83D and 0xDE00.
    EXPECT_EQ(entity("#x1F600").size(), 2u); // a surrogate pair
    // This name is known only through the document's register_entity call, hence the context made
    // for that document.
    EXPECT_EQ(entity("brand"), u"Ostrel");
    EXPECT_EQ(entity("nosuchentity"), u"<null>");
}

} // namespace
} // namespace xdomjs_test
