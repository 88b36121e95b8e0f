// Native menus from markup on the headless desktop: the menu model a page's
// "sys-menu-bar" builds, its keys, checks and states, and the clicks its
// items post back to their elements.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "html/behaviors/families.h"
#include "html/behaviors/menus.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/sys_menu.h"
#include "document_window.h"
#include "platform/desktop/menu.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "xgl/application.h"

namespace sys_menu_test {

namespace {

using desktop::menu_item;
namespace b = html::behavior;

std::string text(const tool::ustring& s) { return tool::string(s).c_str(); }

// The clicks (11) the document hears: the ids of their targets.
struct click_log : html::ctl {
    // The log is held by reference and has to outlive the handler; the fixture owns it. The
    // subscription limits the handler to behavior events.
    explicit click_log(std::vector<std::string>& log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        // Skips the sinking pass, so a click travelling down and back up is not logged on the way
        // down.
        if (!e.is_sinking() && e.event_code() == b::MENU_ITEM_CLICK && e.target)
            log.push_back(text(e.target->atts.get(html::ATTR_ID)));
        // Reports the event as not handled, so listening does not change what happens to it.
        return false;
    }
    std::vector<std::string>& log;
};

// Each item covers one case: a leading separator, padded text inside a span, a nested menu, a
// disabled item, and the checked attribute on a check box, a radio and a button. The splitter adds
// no menu item, while each hr adds a separator.
const char* const page = R"(<style>
  menu#bar { behavior: sys-menu-bar; display: none }
  menu#bar menu { behavior: sys-menu }
</style>
<menu id=bar>
  <hr>
  <li id=file>File
    <menu id=file-menu>
      <li id=new accesskey="^KeyN"><span>  New  </span></li>
      <splitter></splitter>
      <li id=open accesskey="KeyO">Open</li>
      <hr>
      <li id=recent>Recent
        <menu><li id=r1 accesskey="!F5">one.txt</li></menu>
      </li>
      <hr>
      <li id=quit accesskey="Digit1" disabled>Quit</li>
    </menu>
  </li>
  <li id=wrap type=checkbox checked>Wrap</li>
  <li id=ruler type=checkbox>Ruler</li>
  <li id=big type=radio checked>Big</li>
  <li id=plain type=button checked>Plain</li>
</menu>
<p>page</p>)";

// Holds a headless desktop, an application and one open view for each test. The native menu is
// read through the view's window, and clicks come back through the log.
class sys_menu : public ::testing::Test {
protected:
    static void SetUpTestSuite() { b::init_sys_menu(); }
    void SetUp() override {
        desk = new desktop::headless();
        desktop::use(desk.get());
        app = new xgl::application();
    }
    // The window is closed while view and application still exist, then the view is released. The
    // turns let the application work off what closing left pending before the desktop is
    // uninstalled.
    void TearDown() override {
        if (v && v->native_window()) v->native_window()->close(true);
        v = nullptr;
        for (int i = 0; i < 10; ++i) app->turn(0);
        desktop::use(nullptr);
    }
    // Attaches the click log before the bar is looked up, so no click is missed. The bar's
    // behavior is named in the style sheet, so its style is resolved here before a test looks at
    // the menu.
    void open(const std::string& markup = page) {
        v = osx_test::open_document(markup);
        ASSERT_TRUE(v);
        v->doc()->attach_behavior(*v, new click_log(log));
        ASSERT_TRUE(by_id(u"bar"));
        by_id(u"bar")->get_style(*v);
    }
    html::element* by_id(const char16_t* id) { return v->doc()->find_by_id(tool::wchars(id), true, false); }
    // The cast holds because SetUp installs the headless desktop, whose windows are of this type.
    // The result is a plain pointer, null once the bar has been taken away.
    desktop::menu* bar() { return static_cast<desktop::headless_window*>(v->native_window())->menu_bar.get(); }
    // The titles of a menu's items, "-" for a separator.
    static std::vector<std::string> titles(const desktop::menu* m) {
        std::vector<std::string> out;
        // A null menu ends the loop at once and gives an empty list.
        for (int i = 0; m && i < m->count(); ++i) out.push_back(m->item(i).separator ? "-" : text(m->item(i).title));
        return out;
    }
    std::vector<std::string> clicks() {
        // Menu clicks are posted, so they reach the log only when the view processes its queue.
        // Swapping the log out empties it, and each call reports only the clicks since the last
        // one.
        v->process_posted_things(false);
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    tool::handle<desktop::headless> desk;
    tool::handle<xgl::application> app;
    tool::handle<osx::view> v;
    std::vector<std::string> log;
};

using strings = std::vector<std::string>;

TEST(sys_menu_keys, access_keys_read_as_menu_keys) {
    struct row {
        const char16_t* accesskey;
        const char* key;
        unsigned modifiers;
    } rows[] = {
        {u"^KeyQ", "q", menu_item::control}, {u"KeyQ", "q", menu_item::control}, {u"!F5", "F5", 0},
        {u"Digit1", "1", menu_item::control}, {u"_KeyA", "a", menu_item::shift}, {u"", "", menu_item::control},
        {u"^", "", menu_item::control},       {u"F2", "F2", menu_item::control},
    };
    // Without a prefix, or with "^", the modifier is control; "!" means none and "_" means shift.
    // Letters lose "Key" and turn lower case, digits lose "Digit", and function keys keep their
    // name: "_KeyA" gives "a" with shift, "!F5" gives "F5" with no modifier.
    for (const row& r : rows) {
        b::menu_key k = b::crack_accesskey(tool::wchars(r.accesskey));
        EXPECT_EQ(text(k.key), r.key) << text(tool::ustring(r.accesskey));
        EXPECT_EQ(k.modifiers, r.modifiers) << text(tool::ustring(r.accesskey));
    }
}

TEST_F(sys_menu, the_bar_is_built_from_the_markup) {
    open();
    desktop::menu* m = bar();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->is_bar());
    EXPECT_EQ(v->menu_bar_element.ptr(), by_id(u"bar"));
    // A separator first in the bar stays first; the others keep their places.
    EXPECT_EQ(titles(m), (strings{"-", "File", "Wrap", "Ruler", "Big", "Plain"}));
    // Index 1, because the leading separator takes index 0 and counts as an item.
    const desktop::menu* file = m->item(1).submenu.get();
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->is_bar());
    // "New" has lost the spaces around it in the markup, and the splitter between New and Open
    // left no entry, so Open is at index 1 and Recent at 3.
    EXPECT_EQ(titles(file), (strings{"New", "Open", "-", "Recent", "-", "Quit"}));
    EXPECT_EQ(text(file->item(0).key), "n");
    EXPECT_EQ(file->item(0).modifiers, unsigned(menu_item::control));
    EXPECT_EQ(text(file->item(1).key), "o");
    EXPECT_TRUE(file->item(3).submenu);
    EXPECT_EQ(text(file->item(3).submenu->item(0).key), "F5");
    EXPECT_EQ(file->item(3).submenu->item(0).modifiers, 0u);
    EXPECT_EQ(text(file->item(5).key), "1");
    EXPECT_FALSE(file->item(5).enabled);
    EXPECT_TRUE(file->item(0).enabled);
    // Checks only for check boxes and radios, on while checked.
    EXPECT_EQ(m->item(2).check, menu_item::checked);
    EXPECT_EQ(m->item(3).check, menu_item::unchecked);
    EXPECT_EQ(m->item(4).check, menu_item::checked);
    EXPECT_TRUE(m->item(4).radio);
    // The button carries the checked attribute too, but its type gives it no check mark.
    EXPECT_EQ(m->item(5).check, menu_item::no_check);
}

TEST_F(sys_menu, chosen_items_click_their_own_elements) {
    open();
    desktop::menu* m = bar();
    ASSERT_TRUE(m);
    desktop::menu* file = m->item(1).submenu.get();
    ASSERT_TRUE(file);
    // activate returns whether the item could be chosen; the click itself is seen only after
    // clicks() has run the posted events.
    EXPECT_TRUE(file->activate(1));
    EXPECT_EQ(clicks(), strings{"open"});
    EXPECT_TRUE(file->item(3).submenu->activate(0));
    EXPECT_EQ(clicks(), strings{"r1"}); // the nested item, not its parent
    EXPECT_TRUE(m->activate(2));
    EXPECT_EQ(clicks(), strings{"wrap"});
    // A separator, an item with a submenu and a disabled item do nothing.
    EXPECT_FALSE(m->activate(0));
    EXPECT_FALSE(m->activate(1));
    EXPECT_FALSE(file->activate(5));
    EXPECT_EQ(clicks(), strings{});
}

TEST_F(sys_menu, validation_follows_the_elements) {
    open();
    desktop::menu* file = bar()->item(1).submenu.get();
    ASSERT_TRUE(file);
    html::element* quit = by_id(u"quit");
    html::element* open_item = by_id(u"open");
    // Saved now, while the element exists, so the view can be asked about the tag directly after
    // the removal.
    const int64_t gone_tag = file->item(0).tag;

    file->validate();
    EXPECT_FALSE(file->item(5).enabled) << "stays disabled while the element is";
    // The two states are flipped in opposite directions, so validation has to both disable and
    // enable. The menu itself is not rebuilt.
    open_item->state |= html::element::STATE_DISABLED;
    quit->state &= ~uint64_t(html::element::STATE_DISABLED);
    file->validate();
    EXPECT_FALSE(file->item(1).enabled);
    EXPECT_TRUE(file->item(5).enabled);

    // An item whose element is gone validates false and clicks nothing.
    html::element* item_new = by_id(u"new");
    // No content change is announced, so the menu still lists the item at index 0 and only its tag
    // has lost its element.
    item_new->parent_element()->remove_child(item_new);
    EXPECT_FALSE(v->is_menu_item_enabled(gone_tag));
    EXPECT_FALSE(v->on_menu_item_click(gone_tag));
    file->validate();
    EXPECT_FALSE(file->item(0).enabled);
    EXPECT_EQ(clicks(), strings{});
}

TEST_F(sys_menu, content_changes_rebuild_and_the_access_key_clicks_the_menu) {
    open();
    html::element* file_menu = by_id(u"file-menu");
    html::element* recent = by_id(u"recent");
    recent->parent_element()->remove_child(recent);
    // Removing the element alone does not update the menu here; this event, handed to the
    // submenu's element, makes it rebuild. With Recent gone, the separators on both sides of it
    // stand next to each other and both are kept.
    html::event_behavior change(file_menu, file_menu, html::CONTENT_CHANGED, 0);
    EXPECT_TRUE(file_menu->on(*v, change));
    EXPECT_EQ(titles(bar()->item(1).submenu.get()), (strings{"New", "Open", "-", "-", "Quit"}));

    html::element* bar_el = by_id(u"bar");
    // The default action on the bar clicks the bar element itself, not one of its items.
    html::event_behavior key(bar_el, bar_el, b::DEFAULT_ACTION, 0);
    EXPECT_TRUE(bar_el->on(*v, key));
    EXPECT_EQ(clicks(), strings{"bar"});
}

TEST_F(sys_menu, detaching_takes_the_bar_away) {
    open();
    html::element* bar_el = by_id(u"bar");
    ASSERT_TRUE(bar());
    // The extra handle keeps the menu object alive after the window lets go of it, so its items
    // can still be tried below.
    tool::handle<desktop::menu> kept(bar());
    // Detaching returns the behavior object; holding it allows the check that it dropped its own
    // menu as well.
    tool::handle<html::ctl> c = bar_el->detach_named_behavior(*v, "sys-menu-bar");
    ASSERT_TRUE(c);
    EXPECT_EQ(bar(), nullptr);
    EXPECT_EQ(v->menu_bar_element.ptr(), nullptr);
    EXPECT_EQ(static_cast<b::sys_menu_ctl*>(c.get())->menu.get(), nullptr);
    // Items of the bar that was taken away find nothing now.
    EXPECT_FALSE(kept->activate(2));
    EXPECT_EQ(clicks(), strings{});
}

} // namespace

} // namespace sys_menu_test
