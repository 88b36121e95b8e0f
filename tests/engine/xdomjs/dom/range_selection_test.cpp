// Range (positions, nodes, character marks) and Selection over a fake
// editing behavior, through script.
#include <chrono>
#include <cstdio>
#include "engine/xdomjs/dom_fixture.h"
#include "html/behaviors/ctl.h"
#include "html/layout/text/selection_ctx.h"
#include "xgl/application.h"

namespace xdomjs_test {
namespace {

// An editing behavior reduced to its selection: `select` makes a range of
// a valid anchor other than the caret, else a caret, else nothing.
class fake_editor : public html::ctl, public html::selection_ctx {
public:
    const char* behavior_name() const override { return "fake-editor"; }
    // The behavior is its own selection context, so whoever asks the attached behavior for one
    // ends up in the select below.
    html::selection_ctx* get_selection_ctx() override { return this; }
    // The caret comes first here and the anchor second, the reverse of setBaseAndExtent in the
    // cases, which names the anchor first.
    bool select(html::view& v, const html::bookmark& caret_at, const html::bookmark& anchor_at) override {
        if (anchor_at.valid() && !(anchor_at == caret_at)) {
            // The anchor has to be placed first: the call with false starts a new selection there,
            // and the one with true then moves just the caret. Swapped, anchor and caret would
            // trade places, and a selection made backwards would report the wrong anchorOffset.
            set_caret_to(v, anchor_at, false);
            set_caret_to(v, caret_at, true);
        } else {
            // An anchor equal to the caret also comes here, which is why a collapse reads as
            // "Caret" and not as an empty "Range". An invalid caret is replaced by a default
            // bookmark, which leaves nothing selected.
            set_caret_to(v, caret_at.valid() ? caret_at : html::bookmark(), false);
        }
        // Clearing counts as success too, as the case for empty() expects. The false expected of
        // extend(null) therefore cannot come from here.
        return true;
    }
};

class range_test : public dom_test {
protected:
    void SetUp() override {
        // The ids listed after the markup are those the cases use as bare names; a, b and c are
        // reached through list.children. Siblings are written without whitespace between them,
        // since extra text nodes could shift the child offsets that the cases expect, such as 3
        // for the end of ed.
        load("<html><body><p id=t>Hello world</p>"
             "<ul id=list><li id=a>A</li><li id=b>B</li><li id=c>C</li></ul>"
             "<div id=ed><p id=e1>one</p><p id=e2>two</p><p id=e3>three</p></div></body></html>",
             {"t", "list", "ed", "e1", "e2", "e3"});
        // Text nodes have no id, so they show up by their text: list, c and the text in c give
        // "listcC".
        run("globalThis.ids = l => [...l].map(n => n.id || n.nodeValue).join(''); 0");
        // Laid out: marks, hit tests and the selected text read the text flow.
        win->on_size({400, 300});
        win->commit_update(false);
        // Repeated until run_idle returns false, so that no pending work is left when the cases
        // read positions.
        while (win->run_idle()) {
        }
        // Attached to ed alone: e1, e2 and e3 find this selection from inside it, while list,
        // which lies outside, is expected to have none.
        editor = new fake_editor();
        ASSERT_TRUE(by_id("ed")->attach_behavior(*win, editor.get()));
    }
    void TearDown() override {
        // Detaching needs both the window and the element, so it precedes the base TearDown; the
        // handle is dropped only afterwards because its pointer is passed here.
        by_id("ed")->detach_behavior(*win, editor.get());
        editor = nullptr;
        dom_test::TearDown();
    }
    tool::handle<fake_editor> editor;
};

// A position after a child reports that child's own index. setStart(list, 1) and
// setEndAfter(list.childNodes[1]) both read as list, 1, yet the range is not collapsed, so equal
// containers and offsets do not prove a collapsed range. A hugely negative offset is clamped to 0,
// and a null node is refused with false instead of an exception.
TEST_F(range_test, ends_are_set_around_and_inside_nodes) {
    static const script_case cases[] = {
        {"const r = new Range(); [r.collapsed, r.startContainer === document, r.startOffset, "
         "r.endContainer === document].join()",
         "false,true,0,true"},
        {"const r = new Range(); r.collapse(true); [r.collapsed, r.startContainer === document, "
         "r.startOffset === r.endOffset].join()",
         "true,true,true"},
        {"const r = new Range([list, 1], [t, 0]); r.collapse(); [r.collapsed, r.endContainer.id, r.endOffset].join()",
         "true,list,1"},
        {"const r = new Range(); r.setStart(list, 1); r.setEndAfter(list.childNodes[1]); "
         "[r.startContainer === r.endContainer, r.startOffset, r.endOffset, r.collapsed].join()",
         "true,1,1,false"},
        {"const r = new Range(); r.setStart(t, 0); r.setEnd(t, 0); r.collapsed", "true"},
        {"const r = new Range(); [r.setStartBefore(null), r.setStart(list, -2147483648), r.start[0].id, "
         "r.start[1]].join()",
         "false,true,list,0"},
        {"const r = new Range(); r.selectNode(list.children[1]); [r.start[0].id, r.start[1], r.end[1], "
         "r.collapsed, r.cloneRange().end[0].id, r.commonAncestorContainer.tag].join()",
         "list,1,1,false,list,body"},
        {"new Range([list, Symbol()])", "TypeError: int expected"},
        {"new Range([{}, 1])", "TypeError: Node was deleted"},
        {"Range()", "TypeError: must be called with new"},
    };
    check(cases);
}

// Swapped ends give the same list, in document order. The container itself is included, and the
// end offset is exclusive: 0 to 2 in list gives list, a and b but not c.
TEST_F(range_test, nodes_lists_what_lies_between_the_ends_in_either_order) {
    static const script_case cases[] = {
        {"document.createRange(list, 0, list, 2).nodes().filter(n => n.id).map(n => n.id).join()", "list,a,b"},
        {"document.createRange(list, 2, list, 0).nodes().filter(n => n.id).map(n => n.id).join()", "list,a,b"},
        {"const r = document.createRange(list.children[2]); [r.startContainer.id, ids(r.nodes())].join()",
         "c,listcC"},
        {"[document.createRange().nodes().length, document.createRange().startContainer].join()", "0,"},
    };
    check(cases);
}

TEST_F(range_test, marks_are_applied_read_and_cleared) {
    // The cases share one document and depend on their order: the second clears "b" and still
    // finds the "c" and "hl" left by the first. In the third, "w" covers 6 to 11 of "Hello world",
    // so a collapsed range at 8 grows to that run, answers "world" and starts at 6; an unknown
    // mark leaves it there.
    static const script_case cases[] = {
        {"const r = document.createRange(t.firstChild, 0, t.firstChild, 5); "
         "[r.applyMark('hl'), r.marks().join(), r.highlight(['b', 'c']), r.marks().sort().join()].join(';')",
         "true;hl;true;b,c,hl"},
        {"const r = document.createRange(t.firstChild, 0, t.firstChild, 5); [r.clearMark('b'), "
         "r.marks().sort().join(), r.clearHighlight(), r.marks().length].join(';')",
         "true;c,hl;true;0"},
        {"const r = document.createRange(t.firstChild, 6, t.firstChild, 11); r.applyMark('w'); "
         "const q = document.createRange(t.firstChild, 8, t.firstChild, 8); [q.setToMark('w'), q.startOffset, "
         "q.setToMark('nope'), q.startOffset].join()",
         "world,6,,6"},
        {"document.createRange(t.firstChild, 0, t.firstChild, 1).applyMark(5)", "TypeError: Array expected"},
        {"new Range([null, 0], [t.firstChild, 2]).applyMark('x')", "false"},
    };
    check(cases);
}

TEST_F(range_test, members_on_other_objects_answer_neutral_values) {
    // The getters are taken from their property descriptors so that they can run on a plain
    // object. Missing nodes join as empty text, hence "/0" for a start without a node at offset 0.
    static const script_case cases[] = {
        {"const P = Range.prototype, get = n => Object.getOwnPropertyDescriptor(P, n).get.call({}); "
         "[get('collapsed'), get('startContainer'), get('endOffset'), get('start').join('/'), "
         "P.nodes.call({}).length, P.setToMark.call({}, 'x'), P.cloneRange.call({})].join()",
         "false,,0,/0,0,,"},
    };
    check(cases);
}

// Points over text measured as a window measures it: without the raster
// application nothing is shaped, and no point finds a text position.
class range_from_point_test : public range_test {
protected:
    void SetUp() override {
        // Created before the base SetUp because that is where the page is laid out and its text
        // measured.
        raster_app = xgl::app_factory();
        range_test::SetUp();
    }
    void TearDown() override {
        range_test::TearDown();
        // Released last, after the base TearDown has finished with the window.
        raster_app = nullptr;
    }
    tool::handle<xgl::application> raster_app;
};

TEST_F(range_from_point_test, a_point_gives_the_text_position_under_it_and_none_outside_the_element) {
    // The offset at x 40 is only bounded, as it depends on the font's glyph widths. Beside the
    // line the answer is 10, the index of the last of the 11 characters, not the 11 that would
    // follow it. Four missing ranges join to three commas.
    static const script_case cases[] = {
        {"const r = t.rangeFromPoint(1, 5); [r.collapsed, r.startContainer === t.firstChild, r.startOffset].join()",
         "true,true,0"},
        {"const o = t.rangeFromPoint(40, 5).startOffset; o > 0 && o < 11", "true"},
        // Beside the line, inside the element: the line's last position.
        {"t.rangeFromPoint(300, 5).startOffset", "10"},
        {"[t.rangeFromPoint(-50, -50), t.rangeFromPoint(5, -3), t.rangeFromPoint(500, 5), t.rangeFromPoint(5, 500)].join()", ",,,"},
    };
    check(cases);
}

TEST_F(range_test, selection_reads_and_changes_the_editing_selection) {
    // Each case starts from the selection the previous one left: extend(null) still sees the 3,3
    // to which collapse(ed, 99) was clamped, and the later extend keeps the anchor set in e1 by
    // the case before it. With the anchor at 2 in e2 and the focus at 1 in e1, collapseToStart
    // goes to e1, 1, so start and end follow document order and not the direction of selection.
    static const script_case cases[] = {
        {"const s = ed.selection; [s.type, s.rangeCount, s.anchorNode, s.focusOffset, s.isCollapsed, "
         "s.commonAncestorContainer, s.collapseToStart()].join()",
         ",0,,0,true,,false"},
        {"const s = e1.selection; s.collapse(e1.firstChild, 1); const r = s.getRangeAt(0); "
         "[s.type, s.isCollapsed, s.rangeCount, s.focusOffset, r.collapsed, r.startOffset, "
         "s.focusNode === e1.firstChild].join()",
         "Caret,true,1,1,true,1,true"},
        {"const s = ed.selection; s.collapse(ed, 99); [s.focusNode === ed, s.focusOffset, s.anchorOffset].join()",
         "true,3,3"},
        {"const s = ed.selection; [s.extend(null), s.focusOffset, s.anchorOffset].join()", "false,3,3"},
        {"const s = ed.selection; [s.empty(), s.type, s.rangeCount, s.focusNode].join()", "true,,0,"},
        {"const s = ed.selection; s.setBaseAndExtent(e2.firstChild, 2, e1.firstChild, 1); "
         "[s.type, s.isCollapsed, s.anchorOffset, s.commonAncestorContainer.id, s.collapseToStart(), "
         "s.anchorNode === e1.firstChild, s.anchorOffset, s.focusOffset].join()",
         "Range,false,2,ed,true,true,1,1"},
        {"const s = ed.selection; s.setBaseAndExtent(e2.firstChild, 2, e1.firstChild, 1); s.collapseToEnd(); "
         "[s.focusNode === e2.firstChild, s.focusOffset, s.isCollapsed].join()",
         "true,2,true"},
        {"const s = ed.selection; s.setBaseAndExtent(e1.firstChild, 0, e1.firstChild, 3); "
         "[s.containsNode(e1.firstChild), s.containsNode(e2), s.containsNode(null)].join()",
         "true,false,false"},
        {"const s = ed.selection; s.extend(e2.firstChild, 1); [s.anchorNode === e1.firstChild, s.focusOffset, "
         "s.containsNode(e2, true), s.getRangeAt(0).end[1], s.getRangeAt(1).start[0]].join()",
         "true,1,true,1,"},
        {"const s = ed.selection; [s.selectElement(e3), s.containsNode(e3), s.selectElement(null)].join()",
         "true,true,false"},
        {"const s = ed.selection; [s.$('p'), s.$$('p').length, s.isInTableCell, s.isTableCellRange].join()",
         ",0,,"},
        {"[list.selection, Element.Selection === Selection, Object.prototype.toString.call(e2.selection)].join()",
         ",true,[object Selection]"},
        {"new Selection()", "TypeError: illegal constructor"},
        {"Selection.prototype.toString.call({})", "TypeError: Selection was deleted"},
        {"ed.selection.collapse(42)", "TypeError: Node was deleted"},
    };
    check(cases);
}

// The figure: the time of one applyMark over 10,000 characters, printed.
TEST_F(range_test, figures) {
    // The text is replaced before firstChild is read, so the range refers to the new node. It is
    // kept in a global because the timed loop uses it again.
    EXPECT_EQ(run("t.textContent = 'abcdefghij'.repeat(1000); globalThis.r = "
                  "document.createRange(t.firstChild, 0, t.firstChild, 10000); r.applyMark('m')"),
              "true");
    // Must equal the loop count written inside the script below, or the average is wrong.
    const int n = 20;
    auto t0 = std::chrono::steady_clock::now();
    // Alternating between two names means that most of the 20 calls apply a mark the text already
    // carries. The time also includes evaluating the script and the one marks() call.
    EXPECT_EQ(run("for (let i = 0; i < 20; ++i) r.applyMark('m' + (i % 2)); r.marks().sort().join()"), "m,m0,m1");
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
    // Printed without a limit to compare with, so a slow machine does not fail the test.
    std::printf("figures: applyMark over 10000 characters %.0f us\n", us);
}

} // namespace
} // namespace xdomjs_test
