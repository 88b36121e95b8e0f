#include "html/view/media_vars.h"
#include "tool/mutex.h"

namespace html {

tool::dictionary<tool::string, tool::value>& media_vars_provider::media_vars() {
    static tool::dictionary<tool::string, tool::value>* defaults = [] {
        tool::critical_section cs(tool::lock());
        return new tool::dictionary<tool::string, tool::value>();
    }();
    return *defaults;
}

} // namespace html
