// Resolving CSS family lists to installed families, and the per-script
// fallback lists. Lists are split at "," and ";", each item trimmed; generic
// names match in any case; "!" ends a list with the last-resort family.
#include "platform/fonts/matcher.h"
#include "tool/utf8.h"
#include "xgl/application.h"

namespace xgl {

namespace {

bool is_c_space(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Narrows the view without copying, so the result lives as long as the caller's text. A blank item
// comes out empty.
tool::wchars trimmed(tool::wchars s) {
    while (s.length && is_c_space(s.start[0])) ++s.start, --s.length;
    while (s.length && is_c_space(s.start[s.length - 1])) --s.length;
    return s;
}

// Calls f(item) for each trimmed item until it answers true; answers that.
template <typename F> bool each_item(tool::wchars list, F&& f) {
    size_t from = 0;
    // The index runs one past the end so that the last item is delivered without a closing
    // separator. An empty list yields one empty item, and "a,,b" yields an empty one in the
    // middle.
    for (size_t i = 0; i <= list.length; ++i) {
        if (i < list.length && list[i] != ',' && list[i] != ';') continue;
        if (f(trimmed(tool::wchars(list.start + from, i - from)))) return true;
        from = i + 1;
    }
    return false;
}

bool is(tool::wchars s, const char16_t* text) { return s == tool::wchars(text); }

// The concrete list of a generic name; empty for any other name. cursive and
// fantasy take fontconfig's own alias first, asked when the name first comes
// (a match each, which most documents never need).
tool::wchars generic_list(tool::wchars name, unsigned& serif) {
    struct entry {
        const char16_t* name;
        tool::wchars list;
        unsigned serif;
    };
    // The serif flag travels with the list, so that the fallback after a generic name can stay in
    // the same style.
    static const entry table[] = {
        {u"serif", u"DejaVu Serif,Liberation Serif,Noto Serif", 1},
        {u"sans-serif", u"DejaVu Sans,Liberation Sans,Noto Sans", 0},
        {u"monospace", u"DejaVu Sans Mono,Liberation Mono,Noto Sans Mono", 0},
    };
    for (const entry& e : table)
        if (tool::equal_ignore_case(name, tool::wchars(e.name))) {
            serif = e.serif;
            return e.list;
        }
    if (tool::equal_ignore_case(name, tool::wchars(u"cursive"))) {
        // The string is static because the caller gets a view into it. The appended generic name
        // is resolved in turn when the alias itself is not usable.
        static const tool::ustring cursive = fonts::generic_family("cursive") + u",serif";
        serif = 0;
        return cursive.chars();
    }
    if (tool::equal_ignore_case(name, tool::wchars(u"fantasy"))) {
        static const tool::ustring fantasy = fonts::generic_family("fantasy") + u",sans-serif";
        serif = 0;
        return fantasy.chars();
    }
    // An empty list is the sign for "not a generic name". serif is left unset here, so callers
    // look at the length first.
    return {};
}

} // namespace

tool::wchars application::system_fontname() {
    // Only a name that was found is kept. While the lookup answers nothing, the literal below is
    // returned and the next call asks again.
    static tool::ustring name;
    if (name.is_empty()) name = fonts::generic_family("sans-serif");
    return name.is_empty() ? tool::wchars(u"DejaVu Sans") : name.chars();
}

bool application::has_memory_face(tool::wchars family) const {
    const memory_font_family* f = memory_family(family);
    // A family that is registered but has no variants counts as absent.
    return f && !f->variants.is_empty();
}

tool::ustring application::get_supported_font_family(tool::wchars families) {
    tool::ustring answer = system_fontname(); // also for an empty list and at "!"
    each_item(families, [&](tool::wchars item) {
        unsigned serif;
        if (is(item, u"!")) return true;
        if (tool::wchars list = generic_list(item, serif); list.length) {
            // A generic name ends the search: the inner call answers the system font when nothing
            // in its list is installed, so later items are not looked at.
            answer = get_supported_font_family(list);
            return true;
        }
        if (is(item, u"system")) return true;
        if (has_memory_face(item) || font_exists(item) || tool::equal_ignore_case(item, system_fontname())) {
            answer = item;
            return true;
        }
        return false;
    });
    return answer;
}

bool application::get_supported_font_family(tool::wchars families, const std::function<bool(tool::wchars)>& accept,
                                            tool::wchars language, gool::WRITING_SCRIPT script, unsigned character,
                                            unsigned serif) {
    // each_item only tells that the walk stopped, so the reason is kept here. go_on leads to the
    // script fallbacks below, while yes and no are final.
    enum { go_on, yes, no } outcome = go_on;
    each_item(families, [&](tool::wchars item) {
        // A prefix test, so "system-ui" matches as well as "system".
        if (item.length >= 6 && tool::wchars(item.start, 6) == tool::wchars(u"system")) {
            outcome = accept(system_fontname()) ? yes : go_on;
            return true; // refused: the rest of the list is skipped
        }
        if (is(item, u"!")) {
            // A refusal at "!" is final. This is what stops the recursion below, because the lists
            // from fallback_list end with "!".
            outcome = accept(system_fontname()) ? yes : no;
            return true;
        }
        unsigned generic_serif = 0;
        if (tool::wchars list = generic_list(item, generic_serif); list.length) {
            // The generic lists have no "!", so the inner call has gone through the script,
            // platform and all-family fallbacks itself. Its refusal is therefore final and the
            // search is not repeated here.
            bool r = get_supported_font_family(list, accept, language, script, character, generic_serif);
            outcome = r ? yes : no;
            return true;
        }
        // Memory faces are offered before installed ones. accept can see the same name again if it
        // refuses the first offer, so it must bear repeated calls.
        if (has_memory_face(item) && accept(item)) return outcome = yes, true;
        if (font_exists(item) && accept(item)) return outcome = yes, true;
        if (tool::equal_ignore_case(item, system_fontname()) && accept(item)) return outcome = yes, true;
        return false;
    });
    if (outcome != go_on) return outcome == yes;

    // An undefined serif flag, or one with all bits set, selects the sans lists.
    bool s = serif == serif_undefined || serif == 0xFFFFFFFFu ? false : serif != 0;
    if (get_supported_font_family(fallback_list(language, script, s), accept, language, script, character,
                                  unsigned(s)))
        return true;
    // The platform's suggestions for this language, script and character come after the fixed
    // list, and the walk over the font families is the last attempt.
    tool::array<tool::ustring> platform;
    if (platform_fallback_families(language, script, character, platform))
        for (const tool::ustring& name : platform)
            if (accept(name.chars())) return true;
    return each_font_family(accept, nullptr);
}

tool::wchars application::fallback_list(tool::wchars language, gool::WRITING_SCRIPT script, bool serif) {
    auto pick = [serif](const char16_t* s, const char16_t* sans) { return tool::wchars(serif ? s : sans); };
    // Japanese is told by the first two letters and Taiwan by the last two, both in lower case:
    // "zh-tw" selects the TC family, and "zh" falls to SC. A language shorter than two letters
    // matches neither.
    bool ja = language.length >= 2 && language[0] == 'j' && language[1] == 'a';
    bool tw = language.length >= 2 && language[language.length - 2] == 't' && language[language.length - 1] == 'w';
    switch (script) {
    case gool::WS_CYRILLIC: return pick(u"DejaVu Serif,Noto Serif,!", u"DejaVu Sans,Noto Sans,!");
    case gool::WS_HAN:
        if (ja) return pick(u"Noto Serif CJK JP,!", u"Noto Sans CJK JP,!");
        if (tw) return pick(u"Noto Serif CJK TC,!", u"Noto Sans CJK TC,!");
        return pick(u"Noto Serif CJK SC,!", u"Noto Sans CJK SC,!");
    case gool::WS_KANA: return pick(u"Noto Serif CJK JP,!", u"Noto Sans CJK JP,!");
    case gool::WS_ARABIC: return pick(u"Noto Naskh Arabic,Noto Sans Arabic,!", u"Noto Sans Arabic,!");
    case gool::WS_HEBREW: return pick(u"Noto Serif Hebrew,Noto Sans Hebrew,!", u"Noto Sans Hebrew,!");
    case gool::WS_HANGUL: return pick(u"Noto Serif CJK KR,!", u"Noto Sans CJK KR,!");
    // Scripts without a case of their own share the lists of Cyrillic.
    default: return pick(u"DejaVu Serif,Noto Serif,!", u"DejaVu Sans,Noto Sans,!");
    }
}

} // namespace xgl
