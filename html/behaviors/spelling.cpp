#include "html/behaviors/spelling.h"

namespace html::behavior {

namespace {

// Language tags ignore case, dictionaries are named "en_US": the language
// goes lower case and a two-letter region upper case ("en-us" asks for "en-US").
tool::ustring canonical_tag(tool::wchars language) {
    tool::array<char16_t> tag(language);
    int subtag = 0, start = 0;
    for (int i = 0; i <= tag.size(); ++i) {
        if (i < tag.size() && tag[i] != u'-' && tag[i] != u'_') continue;
        for (int k = start; k < i; ++k) {
            char16_t& c = tag[k];
            const bool upper = subtag == 1 && i - start == 2;
            if (upper && c >= u'a' && c <= u'z') c = char16_t(c - 32);
            if (!upper && c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        }
        if (i < tag.size()) tag[i] = u'-';
        ++subtag;
        start = i + 1;
    }
    return tool::ustring(tag.items());
}

} // namespace

tool::spell_checker_factory* get_spell_checker_factory() {
    static const tool::handle<tool::spell_checker_factory> factory = tool::spell_checker_factory::create_factory();
    return factory.get();
}

tool::handle<tool::spell_checker> spell_checker_for(tool::wchars language) {
    tool::spell_checker_factory* f = get_spell_checker_factory();
    if (!f) return {};
    if (language.length)
        if (tool::handle<tool::spell_checker> c = f->create(canonical_tag(language).chars())) return c;
    // No language, or one without a dictionary (the "C" of LANG=C.UTF-8, a
    // common default): the English dictionary checks, when one is installed.
    if (tool::handle<tool::spell_checker> c = f->create(u"en-US")) return c;
    return f->create(u"en");
}

} // namespace html::behavior
