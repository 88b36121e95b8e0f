// The view hands out a text behavior's selection only while it has a focus
// element: a selection in a window where nothing has the focus (an
// inactive window) is not painted, and comes back with the focus.
#include "html/behaviors/families.h"
#include "html/behaviors/htmlarea.h"
#include "html/dom/bookmark.h"
#include "html/dom/text.h"
#include "html/view/view.h"
#include "page_fixture.h"

namespace focus_selection_test {

namespace {

using html::bookmark;
using html::recti;

struct focus_selection : paint_test::page {
    static void SetUpTestSuite() { html::behavior::init_htmlarea(); }
    void TearDown() override { w->stop(); }
    bookmark at(const char16_t* id, int offset) {
        return bookmark(static_cast<html::text*>(by_id(id)->children[0].get()), offset, false);
    }
    // Columns of the word's middle row painted in the selection's blue.
    int blue_columns(const recti& word) {
        tool::handle<raster::image> img = snapshot();
        int n = 0;
        for (int x = word.s.x; x < word.e.x; ++x) {
            const uint32_t p = img->pixel(x, (word.s.y + word.e.y) / 2);
            n += (p & 0xFF) > 0x80 && ((p >> 16) & 0xFF) < 0x80;
        }
        return n;
    }
};

TEST_F(focus_selection, a_selection_shows_only_while_the_view_has_a_focus_element) {
    load("<style>#a { font: 16px 'DejaVu Sans'; width: 360px; margin: 0; text-selection: #000 #00F } "
         "p { margin: 0 }</style><div id=a selectable><p id=p1>hello world</p></div>",
         400, 200);
    w->commit_update(false);
    auto* area = dynamic_cast<html::behavior::htmlarea_ctl*>(by_id(u"a")->behavior.get());
    ASSERT_TRUE(area);
    w->set_focus(by_id(u"a"), 0, false);
    area->select(*w, at(u"p1", 11), at(u"p1", 6));
    const recti word(at(u"p1", 6).get_caret_rect(*w).s, at(u"p1", 11).get_caret_rect(*w).e);
    EXPECT_GT(blue_columns(word), word.width() / 2);
    // The window goes inactive: the focus is cleared, the selection stays
    // in the area but is not shown.
    w->on_focus(false);
    ASSERT_EQ(w->focus_element.ptr(), nullptr);
    EXPECT_TRUE(area->caret.valid());
    EXPECT_EQ(blue_columns(word), 0);
    w->on_focus(true);
    EXPECT_GT(blue_columns(word), word.width() / 2);
}

} // namespace

} // namespace focus_selection_test
