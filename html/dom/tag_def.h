#pragma once
// One row of the tag table, for the code that fills the table: the table
// itself and the per-tag default styles.
#include "html/css/style_prop_list.h"
#include "html/dom/tag.h"

namespace html {

struct tag::tag_def {
    tool::string name; // lower case
    TAG_TYPE type = TAG_UNKNOWN;
    PMODEL_TYPE parsing_model = PMODEL_NORMAL;
    CMODEL_TYPE content_model = CMODEL_BLOCKS;
    tool::handle<style_prop_list> decls;
};

} // namespace html
