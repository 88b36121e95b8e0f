/*
 * Checks how computed styles are compared, hashed, copied and pooled, and how variable sets share
 * their items. Most style tests build one record with fresh() or with() and hold it against
 * another, through style::equal, the operators or hash(). Equality and hashing have to agree,
 * because the pool finds an existing record through them. Both styles and variable sets keep a
 * computed hash, so several tests read it, change something and read it again. The order of those
 * steps is part of what is tested.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "gool/font.h"
#include "gool/path_image.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "tool/pool.h"

namespace style_test {

using html::style;
using html::size_v;

namespace {

// A font that has no glyphs; only its identity matters here.
struct no_font : gool::font {
    bool has_glyph_for(unsigned) const override { return false; }
    unsigned glyph_index(unsigned) const override { return 0; }
};

// Uses the plain constructor, not style::create(), which marks its result private. The handle owns
// the new record.
tool::handle<style> fresh() { return tool::handle<style>(new style()); }

// A style that only the given field change sets apart from a fresh one.
tool::handle<style> with(const std::function<void(style&)>& change) {
    // The change runs before with() returns, so a lambda passed in may capture locals of the
    // caller.
    tool::handle<style> s = fresh();
    change(*s);
    return s;
}

} // namespace

TEST(style, markers_read_as_the_field_default) {
    // The flag tells whether the changed style must still equal an untouched one. Neighbouring
    // rows mark the border: opacity 255 equals unset while 254 does not, and iteration counts 1
    // and -2 equal unset while -3 does not. Inherit is no general marker: it reads as the default
    // for font-weight but sets a width apart. The font cache, the two flags and the transitions
    // take no part in the comparison, yet an empty handler list does.
    static const struct {
        const char* what;
        std::function<void(style&)> change;
        bool equal;
    } cases[] = {
        {"font-weight code 0", [](style& s) { s.font_weight = 0; }, true},
        {"font-weight inherit", [](style& s) { s.font_weight = html::code_v(html::code_v::inherit_code); }, true},
        {"font-weight 400", [](style& s) { s.font_weight = 400; }, false},
        {"opacity 255", [](style& s) { s.opacity = 255u; }, true},
        {"opacity 254", [](style& s) { s.opacity = 254u; }, false},
        {"iteration count 1", [](style& s) { s.animation_iteration_count.n = 1; }, true},
        {"iteration count -2", [](style& s) { s.animation_iteration_count.n = -2; }, true},
        {"iteration count infinite", [](style& s) { s.animation_iteration_count.n = -3; }, false},
        {"miter limit 0", [](style& s) { s.stroke_miterlimit = 0.0f; }, true},
        {"miter limit 4", [](style& s) { s.stroke_miterlimit = 4.0f; }, false},
        {"delay 0", [](style& s) { s.animation_delay = 0u; }, true},
        {"colour set", [](style& s) { s.color = gool::color_v::literal(1, 2, 3); }, false},
        {"length inherit", [](style& s) { s.width = size_v(tool::value::INHERIT, size_v::KEYWORD); }, false},
        {"margin side", [](style& s) { s.margin[2] = size_v(5000, size_v::PX); }, false},
        {"image layer repeat", [](style& s) { s.background.repeat.word = html::image_repeat_ev::REPEAT; }, false},
        {"image layer unset repeat", [](style& s) { s.background.repeat.word = 0; }, true},
        {"flow code 0", [](style& s) { s.flow.code = 0; }, true},
        {"border shape", [](style& s) { s.border_shape = new gool::path_image(tool::string("M0 0")); }, false},
        {"dependency flags", [](style& s) { s.dependency_flags = 4; }, false},
        {"variables", [](style& s) { s.variables.set(7, tool::value(1)); }, false},
        {"declared attributes", [](style& s) { s.declared_attributes.set(7, tool::value(1)); }, false},
        {"font cache", [](style& s) { s.font = new no_font(); }, true},
        {"private flag", [](style& s) { s.private_flag = 1; }, true},
        {"refreshed flag", [](style& s) { s.refreshed_flag = 1; }, true},
        {"transitions", [](style& s) { s.transitions = new html::transition_def(); }, true},
        {"empty handler list", [](style& s) { s.handlers = new html::handler_list_v::items(); }, false},
    };
    for (const auto& c : cases) {
        // Both records are new for every row, so no hash cached by an earlier row can leak in.
        tool::handle<style> a = fresh(), b = with(c.change);
        EXPECT_EQ(style::equal(a, b), c.equal) << c.what;
        EXPECT_EQ(*a != *b, !c.equal) << c.what;
        // Hashes are compared for equal styles alone. Unequal styles may collide, so nothing is
        // asserted about theirs.
        if (c.equal) EXPECT_EQ(a->hash(), b->hash()) << c.what;
    }
}

TEST(style, a_nan_limit_never_equals) {
    // Both sides hold the same NaN, and the result is still false because a NaN is unequal even to
    // itself. Such a style can match only by being the same object, which the last check covers.
    tool::handle<style> a = with([](style& s) { s.stroke_miterlimit = std::nanf(""); });
    tool::handle<style> b = with([](style& s) { s.stroke_miterlimit = std::nanf(""); });
    EXPECT_FALSE(style::equal(a, b));
    EXPECT_TRUE(style::equal(a, a)); // the same record
}

TEST(style, equal_shapes_and_transforms_compare_by_content) {
    auto shaped = [](const char* path) {
        // A new path_image is allocated on every call, so two shaped() styles never share a
        // pointer and can be equal only through the path text.
        return with([path](style& s) { s.border_shape = new gool::path_image(tool::string(path)); });
    };
    EXPECT_TRUE(style::equal(shaped("M0 0"), shaped("M0 0")));
    EXPECT_EQ(shaped("M0 0")->hash(), shaped("M0 0")->hash());

    // Builds a list with a single rotation step. Lists and steps are separate allocations, so
    // equality has to go down to the angle: 1 matches 1 and differs from 2.
    auto rotated = [](float a) {
        return with([a](style& s) {
            s.transforms = new html::transforms();
            auto* r = new html::x_rotation();
            r->angle = a;
            s.transforms->steps.push(tool::handle<html::transform_t>(r));
        });
    };
    EXPECT_TRUE(style::equal(rotated(1), rotated(1)));
    EXPECT_FALSE(style::equal(rotated(1), rotated(2)));
    // An identity list is not the same as no list in a computed style.
    EXPECT_FALSE(style::equal(rotated(0), fresh()));
}

TEST(style, border_shape_hash_of_empty_text) {
    // Pins the exact hash of a default-constructed image, so a change to the hash function shows
    // up here even when equal shapes still hash alike.
    EXPECT_EQ(html::border_shape_hash(gool::path_image()), 0x9856074Fu);
}

TEST(style, hash_is_cached_until_recomputed) {
    tool::handle<style> s = fresh();
    // The first call computes the hash and stores it in hash_cache, where later calls find it.
    unsigned h = s->hash();
    EXPECT_EQ(s->hash_cache, h);
    s->z_index = 5; // changing a field does not clear the cache
    EXPECT_EQ(s->hash(), h);
    // Zero means not computed yet. Code that writes a field after hash() has run must reset the
    // cache like this, or the style goes on answering with the hash of its old contents; here that
    // would be the one from before z_index became 5.
    s->hash_cache = 0;
    EXPECT_NE(s->hash(), h);
}

// A whole set merged into an empty one takes the hash its source keeps for
// its heirs: it must equal the hash of the same items set one by one, and
// follow every later change of the source and of the heir.
TEST(style_vars, an_inherited_set_hashes_as_one_built_item_by_item) {
    html::style_vars parent;
    parent.set(1, tool::value(1));
    parent.set(2, tool::value(u"two"));
    parent.set(3, tool::value(3));
    // Walks the source backwards because merging into an empty set reverses the items: 1, 2, 3
    // become 3, 2, 1. The set built here thus gets its items in the heir's order.
    auto afresh = [](const html::style_vars& from) {
        html::style_vars s;
        // The test reads i and then lowers it, so the body sees size - 1 down to 0 and does not
        // run for an empty set.
        for (int i = from.size(); i-- > 0;) s.set(from.items()[size_t(i)].name, from.items()[size_t(i)].val);
        return s;
    };
    // The second round repeats the checks after the parent's item 2 has become 22. A hash the
    // parent kept for its heirs in round 0 would be stale now and fail the comparison.
    for (int round = 0; round < 2; ++round) {
        html::style_vars heir;
        heir.merge(parent);
        html::style_vars built = afresh(parent);
        EXPECT_EQ(heir.hash(), built.hash()) << round;
        EXPECT_TRUE(heir == built) << round;
        html::style_vars own;
        own.set(2, tool::value(5));
        // The heir is no longer empty and its hash has been read, so this merge has to replace
        // item 2 and also drop the known hash.
        heir.merge(own);
        built.set(2, tool::value(5));
        EXPECT_EQ(heir.hash(), built.hash()) << "merged onto, round " << round;
        parent.set(2, tool::value(22)); // the next heir sees the change
    }
}

// Copies and heirs share their items until one of them changes: a change
// to any of them, made in any order, reaches no other, and the heir of an heir
// holds the items in the first order again.
TEST(style_vars, shared_items_change_apart) {
    // Spells the item names in stored order, one character per name, so it works for names 0 to 9
    // only.
    auto names = [](const html::style_vars& s) {
        std::string out;
        for (const html::style_vars::item& it : s.items()) out += char('0' + it.name);
        return out;
    };
    // Gives -1 for a missing name, so the values stored in this test stay positive.
    auto value_of = [](const html::style_vars& s, unsigned name) {
        tool::value v;
        return s.get(name, v) ? v.get_int() : -1;
    };
    html::style_vars parent;
    for (unsigned n = 1; n <= 3; ++n) parent.set(n, tool::value(int(n)));
    // The copy keeps the parent's order, while a merge into an empty set reverses it. Two merges
    // in a row give 1, 2, 3 again, which is why grand equals parent and hashes the same.
    html::style_vars heir, grand, copy(parent);
    heir.merge(parent);
    grand.merge(heir);
    EXPECT_EQ(names(heir), "321");
    EXPECT_EQ(names(grand), "123");
    EXPECT_TRUE(grand == parent);
    EXPECT_EQ(grand.hash(), parent.hash());

    // set() returns whether it changed anything: a new name or a new value gives true, and storing
    // 1 over 1 gives false. These writes happen while the items are still shared, so every writer
    // has to part from the others first.
    EXPECT_TRUE(heir.set(2, tool::value(20)));
    EXPECT_TRUE(parent.set(4, tool::value(4)));
    EXPECT_FALSE(copy.set(1, tool::value(1)));
    EXPECT_TRUE(copy.set(1, tool::value(10)));
    EXPECT_EQ(names(parent), "1234");
    EXPECT_EQ(names(heir), "321");
    EXPECT_EQ(names(grand), "123");
    EXPECT_EQ(names(copy), "123");
    EXPECT_EQ(value_of(parent, 1), 1);
    EXPECT_EQ(value_of(parent, 2), 2);
    EXPECT_EQ(value_of(heir, 2), 20);
    EXPECT_EQ(value_of(grand, 2), 2);
    // Name 4 was added to the parent after grand had taken its items, so grand does not know it.
    EXPECT_EQ(value_of(grand, 4), -1);
    EXPECT_EQ(value_of(copy, 1), 10);

    // A later heir sees the changed parent; the earlier ones keep theirs.
    html::style_vars later, later_grand;
    // The parent now has four items, so its heir reads 4, 3, 2, 1 and the heir of that heir 1, 2,
    // 3, 4.
    later.merge(parent);
    later_grand.merge(later);
    EXPECT_EQ(names(later), "4321");
    EXPECT_TRUE(later_grand == parent);
    EXPECT_FALSE(html::style_vars::differs(later_grand, parent));
    EXPECT_TRUE(html::style_vars::differs(later_grand, grand));

    // Merging onto a shared set changes only the target.
    html::style_vars own;
    own.set(5, tool::value(5));
    own.set(3, tool::value(30));
    later.merge(own);
    // Name 3 exists already and gets its new value in place; name 5 is new and goes to the end. So
    // 4321 becomes 43215.
    EXPECT_EQ(names(later), "43215");
    EXPECT_EQ(value_of(later, 3), 30);
    EXPECT_EQ(value_of(later_grand, 3), 3);
    EXPECT_EQ(names(parent), "1234");
    parent.clear();
    // Clearing the parent must not free or empty items that another set still uses.
    EXPECT_EQ(names(later_grand), "1234");
}

TEST(style, copies) {
    tool::handle<style> src = style::create();
    EXPECT_EQ(src->private_flag, 1);
    src->refreshed_flag = 1;
    src->z_index = 3;
    src->declared_attributes.set(1, tool::value(1));
    src->variables.set(2, tool::value(2));
    src->effect = new html::animated_effect();
    src->font = new no_font();
    // Fills both hash caches before copying, so that the checks below can tell a cache that was
    // carried over from one that was dropped.
    src->hash();
    src->variables.hash();

    tool::handle<style> copy(new style(*src));
    // A copy-constructed style starts as an unmarked record: flags, cached hashes, font and
    // declared attributes are left behind. The variables and plain fields come along, and the
    // effect is the same shared object, not a clone.
    EXPECT_EQ(copy->private_flag, 0);
    EXPECT_EQ(copy->refreshed_flag, 0);
    EXPECT_EQ(copy->hash_cache, 0u);
    EXPECT_TRUE(copy->font.is_null());
    EXPECT_TRUE(copy->declared_attributes.is_empty());
    EXPECT_EQ(copy->variables.size(), 1);
    EXPECT_EQ(copy->variables.hash_cache, 0u);
    EXPECT_EQ(copy->effect.get(), src->effect.get());
    EXPECT_EQ(copy->z_index.raw(), 3);

    // Assignment keeps the target's flags, font and effect.
    tool::handle<style> target = style::create();
    // These handles keep the target's own objects alive, so the pointer checks after the
    // assignment compare against live objects.
    tool::handle<html::animated_effect> own(new html::animated_effect());
    tool::handle<gool::font> own_font(new no_font());
    target->effect = own;
    target->font = own_font;
    *target = *src;
    EXPECT_EQ(target->private_flag, 1);
    EXPECT_EQ(target->refreshed_flag, 0);
    EXPECT_EQ(target->effect.get(), own.get());
    EXPECT_EQ(target->font.get(), own_font.get());
    // Unlike copy construction, assignment takes over the cached hash and the declared attributes.
    EXPECT_EQ(target->hash_cache, src->hash_cache);
    EXPECT_EQ(target->declared_attributes.size(), 1);
    EXPECT_EQ(target->z_index.raw(), 3);

    // create(from) assigns and marks private.
    tool::handle<style> made = style::create(src);
    EXPECT_EQ(made->private_flag, 1);
    // The effect is null because assignment does not carry it over and the newly created style had
    // none.
    EXPECT_TRUE(made->effect.is_null());
    EXPECT_EQ(made->declared_attributes.size(), 1);
}

TEST(style_pool, interning_shares_one_pooled_copy) {
    tool::handle_pool<style> pool(128);
    tool::handle<style> s = style::create();
    s->display = 3;
    // With true, intern() adds the style when no equal one is pooled and returns its index; the
    // second call finds that entry. The pool stores a copy, which is why the pointer differs and
    // the private flag is 0.
    int i = pool.intern(s.get(), true);
    EXPECT_EQ(pool.intern(s.get(), true), i);
    EXPECT_EQ(pool.size(), 1);
    EXPECT_NE(pool[i].get(), s.get());
    EXPECT_EQ(pool[i]->private_flag, 0);
    EXPECT_EQ(pool.insertions(), 1u);

    tool::handle<style> other = fresh();
    // With false it is a pure lookup: a miss gives -1 and leaves both the size and the insertion
    // count alone.
    EXPECT_EQ(pool.intern(other.get(), false), -1);
    EXPECT_EQ(pool.insertions(), 1u);
    EXPECT_EQ(pool.size(), 1);
}

TEST(style_pool, the_101st_insertion_collects_first) {
    tool::handle_pool<style> pool(128);
    std::vector<tool::handle<style>> kept;
    for (int n = 0; n < 100; ++n) {
        tool::handle<style> s = with([n](style& r) { r.z_index = n; });
        int i = pool.intern(s.get(), true);
        ASSERT_EQ(i, n);
        // Handles are kept for the even entries only, so once the loop ends the odd ones are held
        // by nothing but the pool.
        if (n % 2 == 0) kept.push_back(pool[i]);
    }
    EXPECT_EQ(pool.size(), 100);
    tool::handle<style> last = with([](style& r) { r.z_index = 1000; });
    // The collection drops the 50 odd entries and closes the gaps before the new style is added,
    // so it lands at index 50 and the size is 51, not 101.
    EXPECT_EQ(pool.intern(last.get(), true), 50);
    ASSERT_EQ(pool.size(), 51);
    // Survivors keep their order: entry k now holds z_index 2k.
    for (int k = 0; k < 50; ++k) EXPECT_EQ(pool[k]->z_index.raw(), 2 * k);
    // kept[10] has z_index 20 and used to sit at index 20. An index is therefore valid only until
    // the next insertion that collects; a handle lasts longer.
    EXPECT_EQ(pool.intern(kept[10].get(), false), 10);
}

} // namespace style_test
