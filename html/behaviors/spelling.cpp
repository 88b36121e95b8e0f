#include "html/behaviors/spelling.h"

namespace html::behavior {

tool::spell_checker_factory* get_spell_checker_factory() {
    static const tool::handle<tool::spell_checker_factory> factory = tool::spell_checker_factory::create_factory();
    return factory.get();
}

tool::handle<tool::spell_checker> spell_checker_for(tool::wchars language) {
    tool::spell_checker_factory* f = get_spell_checker_factory();
    return f && language.length ? f->create(language) : tool::handle<tool::spell_checker>();
}

} // namespace html::behavior
