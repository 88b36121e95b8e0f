// GTK menus: the model of desktop/menu.h mirrored into a GtkMenu or a
// GtkMenuBar. Each menu owns an accelerator group that its items' keys go
// into; the window showing the bar attaches the groups of the whole tree.
#include <gtk/gtk.h>
#include "platform/desktop/menu.h"
#include "platform/gtk/gtk_window.h"
#include "tool/utf8.h"

namespace desktop {

namespace {

// Control with shift, for example, gives GDK_CONTROL_MASK | GDK_SHIFT_MASK; bits other than the
// three tested are dropped.
unsigned gdk_modifiers(unsigned m) {
    unsigned out = 0;
    if (m & menu_item::control) out |= GDK_CONTROL_MASK;
    if (m & menu_item::shift) out |= GDK_SHIFT_MASK;
    if (m & menu_item::alt) out |= GDK_MOD1_MASK;
    return out;
}

// Keeps the model's items and the GTK widgets in step: widgets[i] shows item(i), and the callbacks
// rely on that to get from a widget to its item. Signals carry a plain pointer to the menu, so
// handlers must be disconnected before it goes.
class gtk_menu : public menu {
public:
    gtk_menu(bool bar, const menu_owner& o) : menu(bar, o) {
        gtk_use_theme(); // a bar shows with the window's first frame
        shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
        // New widgets are floating; sinking gives the menu a reference of its own, so the shell
        // survives being detached from an item or a window.
        g_object_ref_sink(shell);
        accel = gtk_accel_group_new();
        // A menu is validated as it is about to show; a bar's own items
        // are validated before their keys act (can-activate-accel).
        if (!bar) g_signal_connect(shell, "show", G_CALLBACK(on_show), this);
    }
    ~gtk_menu() override {
        // The items go first: destroying the shell destroys its children too, and would leave
        // dangling pointers in the array.
        clear();
        g_signal_handlers_disconnect_by_data(shell, this);
        if (GTK_IS_MENU(shell) && gtk_menu_get_attach_widget(GTK_MENU(shell))) gtk_menu_detach(GTK_MENU(shell));
        gtk_widget_destroy(shell);
        g_object_unref(shell);
        g_object_unref(accel);
    }

    void clear() override {
        for (GtkWidget* w : widgets) {
            g_signal_handlers_disconnect_by_data(w, this);
            // A submenu belongs to its own behavior: it outlives the item.
            if (GTK_IS_MENU_ITEM(w) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(w)))
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), nullptr);
            gtk_widget_destroy(w);
        }
        widgets.clear();
        // The model goes last, since its items hold the submenus whose shells were just taken off.
        menu::clear();
    }

    void insert(int index, const menu_item& it) override {
        const int at = clamp(index, count());
        // Model, shell and array all take the same clamped position, which keeps their indices
        // equal.
        menu::insert(at, it);
        GtkWidget* w = make_widget(it);
        gtk_menu_shell_insert(GTK_MENU_SHELL(shell), w, at);
        gtk_widget_show(w);
        widgets.insert(at, w);
    }

    GtkWidget* make_widget(const menu_item& it) {
        if (it.separator) return gtk_separator_menu_item_new();
        tool::string title = tool::utf8(it.title.chars());
        GtkWidget* w = nullptr;
        if (it.check != menu_item::no_check) {
            w = gtk_check_menu_item_new_with_label(title.c_str());
            gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(w), it.radio);
            // Setting the mark can emit "activate", so it is done before the handlers are
            // connected below; otherwise building an item would choose it.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), it.check == menu_item::checked);
        } else
            w = gtk_menu_item_new_with_label(title.c_str());
        if (auto* sub = dynamic_cast<gtk_menu*>(it.submenu.get())) {
            GtkMenu* m = GTK_MENU(sub->shell);
            // A GtkMenu can be attached to one widget at a time, so it leaves its earlier item
            // first.
            if (gtk_menu_get_attach_widget(m)) gtk_menu_detach(m);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub->shell);
            // An item with a submenu ends here, with no accelerator and no activation handlers.
            return w;
        }
        gtk_widget_set_sensitive(w, it.enabled);
        if (!it.key.is_empty()) {
            tool::string name = tool::utf8(it.key.chars());
            // An unknown name gives GDK_KEY_VoidSymbol, and the item is then made without a key.
            // "F5" with control becomes Ctrl+F5, which acts only in a window that has this menu's
            // group attached.
            const guint keyval = gdk_keyval_from_name(name.c_str());
            if (keyval && keyval != GDK_KEY_VoidSymbol)
                gtk_widget_add_accelerator(w, "activate", accel, keyval, GdkModifierType(gdk_modifiers(it.modifiers)),
                                           GTK_ACCEL_VISIBLE);
        }
        g_signal_connect(w, "activate", G_CALLBACK(on_activate), this);
        g_signal_connect(w, "can-activate-accel", G_CALLBACK(on_can_activate), this);
        return w;
    }

    int index_of(GtkWidget* w) const {
        for (int i = 0; i < widgets.size(); ++i)
            if (widgets[i] == w) return i;
        return -1;
    }

    static void on_activate(GtkMenuItem* w, gtk_menu* self) {
        // Putting the mark back below emits "activate" again; this stops the nested call, so that
        // one click makes one choice.
        if (self->restoring) return;
        // The choice may drop the last other handle to this menu; this one keeps it alive until
        // the callback returns.
        tool::handle<menu> hold(self);
        const int i = self->index_of(GTK_WIDGET(w));
        if (i < 0) return;
        // A check item keeps the element's state: GTK toggled it already.
        const menu_item& it = self->item(i);
        // A click on an unchecked item arrives with the widget already active; it is set inactive
        // again here, and only the model changes what is shown.
        if (GTK_IS_CHECK_MENU_ITEM(w)) {
            self->restoring = true;
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), it.check == menu_item::checked);
            self->restoring = false;
        }
        self->choose(it.tag);
    }
    // Asks at the key press whether the item may be chosen, so a state shown earlier does not
    // decide. A widget that is no longer listed refuses the key.
    static gboolean on_can_activate(GtkWidget* w, guint, gtk_menu* self) {
        const int i = self->index_of(w);
        const bool on = i >= 0 && self->may_choose(self->item(i).tag);
        gtk_widget_set_sensitive(w, on);
        return on;
    }
    static void on_show(GtkWidget*, gtk_menu* self) { self->validate(); }

    // The index is not checked: the item's widget must already be in the array.
    void enabled_changed(int index) override { gtk_widget_set_sensitive(widgets[index], item(index).enabled); }

    GtkWidget* shell = nullptr;
    GtkAccelGroup* accel = nullptr;
    tool::array<GtkWidget*> widgets; // one per item, in order
    bool restoring = false;
};

} // namespace

tool::handle<menu> make_gtk_menu(bool bar, const menu_owner& owner) { return new gtk_menu(bar, owner); }

// The widget is borrowed and remains the menu's; a null menu or one of another class gives null.
void* gtk_menu_widget(menu* m) {
    auto* g = dynamic_cast<gtk_menu*>(m);
    return g ? g->shell : nullptr;
}

void gtk_menu_accel_groups(menu* m, tool::array<void*>& out) {
    auto* g = dynamic_cast<gtk_menu*>(m);
    if (!g) return;
    for (void* a : out)
        if (a == g->accel) return; // a menu reached twice
    // Added before descending, so a menu met again further down ends the recursion. A bar with two
    // plain submenus yields three groups, the bar's first; the pointers are borrowed from the
    // menus.
    out.push(g->accel);
    for (int i = 0; i < g->count(); ++i)
        if (g->item(i).submenu) gtk_menu_accel_groups(g->item(i).submenu.get(), out);
}

} // namespace desktop
