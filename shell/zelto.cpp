/*
 * Gives scripts the shell's passport and answers a window's load requests from the application
 * archive. The window and the window-less shell_object share one passport, and its getter and
 * method ignore the object they are called on, so both behave alike. Script calls run inside
 * guarded and pass their results through `out`. Load requests go through on_load_data, which
 * either leaves them to the engine, discards them or supplies the item's bytes.
 */
#include "shell/zelto.h"

#include <exception>

#include "shell/packed.h"
#include "shell/start.h"
#include "tool/wildcard.h"

namespace {

constexpr UINT value_int = 3;      // VALUE type of an integer
constexpr UINT string_error = 1;   // units of a string that carries an error

// An exception thrown below becomes an error value: scripts receive it as a
// thrown error.
template <class F> bool guarded(VALUE* out, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        tool::ustring text{tool::chars(e.what())};
        ostrel::api().ValueStringDataSet_api(out, text.c_str(), UINT(text.length()), string_error);
    }
    // True after an exception as well: the failure travels in `out` as an error string, not in the
    // return value.
    return true;
}

bool argv_getter(eom_asset_t*, VALUE* out) {
    return guarded(out, [&] {
        const OSTREL_API& api = ostrel::api();
        api.ValueClear_api(out);
        const auto& args = shell::argument_store();
        // Without elements the loop below would leave `out` merely cleared, so the empty array is
        // parsed from its two-character text.
        if (args.empty()) {
            api.ValueFromString_api(out, u"[]", 2, 0);
            return;
        }
        for (size_t i = 0; i < args.size(); ++i) {
            VALUE s;
            api.ValueInit_api(&s);
            api.ValueStringDataSet_api(&s, args[i].c_str(), UINT(args[i].length()), 0);
            api.ValueNthElementValueSet_api(out, INT(i), &s);
            api.ValueClear_api(&s);
        }
    });
}

// A null value, a non-zero answer from the engine or null characters all give an empty string, so
// callers cannot tell them from empty text.
tool::ustring text_of(const VALUE* v) {
    const OSTREL_CHAR* chars = nullptr;
    UINT length = 0;
    if (!v || ostrel::api().ValueStringData_api(v, &chars, &length) != 0 || !chars) return {};
    return tool::ustring(chars, length);
}

bool assemble_method(eom_asset_t*, UINT argc, VALUE* argv, VALUE* out) {
    return guarded(out, [&] {
        // argc is tested before each access, and a missing argument becomes an empty string. With
        // readable inputs but no third argument assembleExe answers -2, which the script gets as a
        // plain integer, not as a thrown error.
        tool::ustring exe = argc > 0 ? text_of(&argv[0]) : tool::ustring();
        tool::ustring archive = argc > 1 ? text_of(&argv[1]) : tool::ustring();
        tool::ustring output = argc > 2 ? text_of(&argv[2]) : tool::ustring();
        int r = shell::assembleExe(exe, archive, output);
        ostrel::api().ValueIntDataSet_api(out, r, value_int, 0);
    });
}

// The shell object outside any window, which scripts reach as the global
// "zelto" (window-less scripts have no window to ask). It lives as long as the
// process: its count never reaches zero.
class shell_object : public ostrel::om::asset<shell_object> {
public:
    // This first reference belongs to nobody who would release it, so balanced add and release
    // calls bring the count back to 1.
    shell_object() { count = 1; }
    eom_passport_t* passport() { return zelto::shell_passport(); }
    void asset_finalize() override {}
};

} // namespace

eom_asset_t* zelto::shell_asset() {
    static shell_object* object = new shell_object;
    return object;
}

eom_passport_t* zelto::shell_passport() {
    // The passport stores pointers to these tables, so they are static like it. They are filled on
    // the first call, when the engine's atom function is first needed.
    static const eom_property_def_t properties[] = {
        {0, ostrel::api().OstrelAtomValue_api("argv"), &argv_getter, nullptr},
    };
    static const eom_method_def_t methods[] = {
        {0, ostrel::api().OstrelAtomValue_api("assembleExe"), 4, &assemble_method},
    };
    // The 1 after each table is its number of entries and has to grow with the table.
    static eom_passport_t passport = {
        0, ostrel::api().OstrelAtomValue_api("zelto"), properties, 1, methods, 1, nullptr, nullptr, nullptr,
    };
    return &passport;
}

eom_passport_t* zelto::passport() { return shell_passport(); }

UINT zelto::on_load_data(OSTREL_LOAD_DATA* record) {
    if (!record || !record->uri) return OSTREL_LOAD_DEFAULT;
    tool::wchars uri(reinterpret_cast<const char16_t*>(record->uri));
    if (tool::wildcard_match(uri, u"res:*") == 0) return OSTREL_LOAD_DISCARD;
    if (tool::wildcard_match(uri, u"this://app/*") != 0) return OSTREL_LOAD_DEFAULT;
    shell::byte_span item = shell::app_url_item(uri);
    // A missing or empty item is discarded here, so the engine does not go looking for the URL
    // itself.
    if (!item.length) return OSTREL_LOAD_DISCARD;
    // The bytes are delivered under the URI as requested, before the handler returns. Narrowing
    // the length loses nothing, since app_archive_item received it as a UINT.
    ostrel::slot<ostrel::data_ready_fn>(ostrel::api().OstrelDataReady_api)(
        static_cast<HWINDOW>(record->hdr.hwnd), reinterpret_cast<const OSTREL_CHAR*>(record->uri), item.data,
        UINT(item.length));
    return OSTREL_LOAD_DEFAULT;
}
