// Tables changed by the rich text editor's table commands, laid out with
// real fonts: after a command every cell stands where it stands in the same
// table loaded as it is, and after undo where it stood before.
#include <string>
#include "editor_page.h"
#include "html/behaviors/richtext.h"

namespace richtext_tables_layout_test {

namespace {

using html::element;
using html::behavior::richtext_ctl;

// The tables page of the rich text sample, a name made longer.
const char* const STYLE = "<style>#e { font: 13px 'DejaVu Sans'; height: 250px; overflow: auto }"
                          " table { border-collapse: collapse }"
                          " td, th { border: 1px solid #888; padding: 2px 8px; min-width: 40px; height: 18px }</style>";
const char* const HEAD = "<thead><tr><th>Name</th><th>Size</th><th>Kind</th></tr></thead>";

struct richtext_tables_layout : paint_test::editor_page<richtext_ctl> {
    // The table's row groups in the editor.
    void open(const std::string& groups) {
        load(std::string(STYLE) + "<div id=e><table id=t>" + HEAD + groups + "</table></div>", 600, 300);
        attach(new richtext_ctl());
    }
    // Every cell as "x,y wxh" from the table's corner, in document order,
    // once the window is painted.
    std::string cell_boxes() {
        w->commit_update(false);
        snapshot();
        element* t = by_id(u"t");
        const html::recti tb = t->border_box(*w, element::TO_VIEW);
        std::string out;
        for (element* g = t->first_element(); g; g = g->next_sibling_element())
            for (element* r = g->first_element(); r; r = r->next_sibling_element())
                for (element* c = r->first_element(); c; c = c->next_sibling_element()) {
                    const html::recti b = c->border_box(*w, element::TO_VIEW);
                    out += std::to_string(b.s.x - tb.s.x) + "," + std::to_string(b.s.y - tb.s.y) + " " +
                           std::to_string(b.width()) + "x" + std::to_string(b.height()) + "; ";
                }
        return out;
    }
};

// Taking cells out of a row drops the styles that its other cells matched
// by place: the table measures those cells all the same, and its columns
// widen for the merged cell's text.
TEST_F(richtext_tables_layout, merged_cells_stand_as_in_the_table_loaded_as_the_merge_left_it) {
    open("<tbody><tr><td colspan=2 rowspan=2>notes.txt2 KBphoto of the garden.png310 KB</td><td>text</td></tr>"
         "<tr><td rowspan=2>image</td></tr><tr><td>icon.png</td><td>4 KB</td></tr></tbody>");
    const std::string merged = cell_boxes();
    open("<tbody><tr><td id=a>notes.txt</td><td>2 KB</td><td>text</td></tr>"
         "<tr><td>photo of the garden.png</td><td id=b>310 KB</td><td rowspan=2>image</td></tr>"
         "<tr><td>icon.png</td><td>4 KB</td></tr></tbody>");
    const std::string before = cell_boxes();
    ed->select(*w, by_id(u"b")->start_caret_pos(*w), by_id(u"a")->start_caret_pos(*w));
    ASSERT_TRUE(command(u"edit:merge-table-cells"));
    EXPECT_EQ(cell_boxes(), merged);
    ASSERT_TRUE(ed->undo(*w));
    EXPECT_EQ(cell_boxes(), before);
}

} // namespace

} // namespace richtext_tables_layout_test
