// Style bags: the order of rules, collecting them for an element, named and
// forced style sets, named styles, removing a sheet's styles, media changes.
#include <gtest/gtest.h>
#include <algorithm>
#include "../dom/parse_helpers.h"
#include "style_sheet_helpers.h"
#include "html/css/shadow_def.h"
#include "html/css/style_parser.h"
#include "html/dom/side_data.h"
#include "tool/eval/conduit.h"

using namespace html_test;

namespace {

// The rules of a sheet parsed into the bag under `key`, in the bag's order,
// written as their selectors.
std::string order(const html::style_bag& b) {
    // Selector texts end in a space in this output, so the expected strings show two spaces before
    // each bar: "p  | p ".
    std::string s;
    for (const auto& r : b.rules) {
        if (!s.empty()) s += " | ";
        tool::ustring t = r->selector_text;
        s += tool::string(t.chars()).c_str();
    }
    return s;
}

// Walks the tree depth first and adds an element before going into its children, which gives
// document order. The root itself is not tested, only what lies below it.
void collect(html::element* root, unsigned tag, std::vector<html::element*>& out) {
    for (const auto& n : root->children) {
        // Text nodes are passed over, which also makes the cast below valid.
        if (!n->is_element()) continue;
        auto* e = static_cast<html::element*>(n.get());
        if (e->tag == tag) out.push_back(e);
        collect(e, tag, out);
    }
}

// The nth element of the tag below root, in document order.
html::element* find(html::element* root, unsigned tag, int nth = 0) {
    // nth counts from zero and must not be negative. Past the last match the result is null, so
    // tests can assert on it.
    std::vector<html::element*> all;
    collect(root, tag, all);
    return nth < int(all.size()) ? all[size_t(nth)] : nullptr;
}

// Gives the element a computed style naming its style set.
void name_set(html::element* e, const char* name) {
    // The element's style is replaced as a whole; nothing of an earlier one is carried over.
    tool::handle<html::style> st(html::style::create());
    st->style_set = tool::string(name);
    e->style = st;
}

tool::handle<html::style_bag> add_set(html::style_bag& owner, const char* name,
                                      const char16_t* sheet, html::document* doc) {
    // The owner becomes the set's parent and also keeps the set under its name, so lookups by name
    // find it afterwards.
    tool::handle<html::style_bag> set(new html::style_bag(&owner));
    owner.named_sets(tool::string(name)) = set;
    html::style_parser p(tool::string("A"), tool::wchars(sheet), doc, tool::string("URL"), 1);
    // Passing the set as target sends the rules there and not into the document's bag.
    p.parse({}, false, set.get());
    return set;
}

} // namespace

// Rules compare by specificity first, then level, then origin key, then sequence number. The parts
// below take these one at a time, holding the earlier criteria equal.
TEST(style_bag, rules_sort_by_specificity_level_key_and_sequence) {
    sheet_fixture f;
    f.parse(u"p.x { color: red } p { color: blue } p { color: red }");
    EXPECT_EQ(order(f.bag()), "p  | p  | p.x ")
        << "equal rules keep their source order; the more specific sorts last";

    // Keys compare as unsigned bytes with a prefix first: the keys of late
    // sheets (0x7F and digits) sort after "~".
    sheet_fixture g;
    // The sheets are parsed in the reverse of their key order. If the sequence number were
    // compared before the key, the result would be a, b, c, d.
    g.parse(u"a { }", "\x7F"
                      "0000000000");
    g.parse(u"b { }", "~");
    g.parse(u"c { }", "B");
    g.parse(u"d { }", "");
    EXPECT_EQ(order(g.bag()), "d  | c  | b  | a ");

    // A lower level (a rule a derived set inherited) sorts first.
    html::style_def* c = g.bag().rules[1].get();
    // The level is changed on a rule already in the bag, which does not move it; reorder has to be
    // called. Rule c then goes from second to last, past b and a, although its key "B" is lower
    // than theirs.
    c->level = 1;
    g.bag().reorder();
    EXPECT_EQ(order(g.bag()), "d  | b  | a  | c ");

    // Ids, then conditions (attributes, states, nth tests), then types, over
    // whole chains; sorting again keeps the order.
    sheet_fixture h;
    h.parse(u"#i { } a b { } .c { } a { } a:hover { } #i.c { } li:first-child { } [x] b { } * { } "
            u"ul > li + li { } b.c.d { } a#i { }");
    // Ids outweigh conditions and conditions outweigh types, so .c sorts after "ul > li + li" with
    // its three types. a:hover, li:first-child and "[x] b" each count one condition and one type
    // and stay in source order.
    const char* sorted = "*  | a  | a b  | ul > li + li  | .c  | a:hover  | li:first-child  | [x] b  | "
                         "b.c.d  | #i  | a#i  | #i.c ";
    EXPECT_EQ(order(h.bag()), sorted);
    auto cmp = [](const tool::handle<html::style_def>& x, const tool::handle<html::style_def>& y) {
        return html::cmp_style_defs(x.get(), y.get());
    };
    // The comparison function must agree with the order the bag built, or code that uses it on its
    // own would disagree with the bag.
    EXPECT_TRUE(std::is_sorted(h.bag().rules.begin(), h.bag().rules.end(), cmp));
    h.bag().reorder();
    EXPECT_EQ(order(h.bag()), sorted);
}

// One call to rules_for sorts its matches into three places: plain rules into the list,
// pseudo-elements into flags, and marks into their own list.
TEST(style_bag, rules_for_pseudo_elements_and_marks) {
    sheet_fixture f;
    auto doc = parse("<p>x</p>", &f.view);
    doc->pview(&f.view);
    html::element* p = find(doc.get(), tag::P);
    ASSERT_TRUE(p);
    // The ::before element is built by hand and put under p, so that rules can be asked for it
    // directly.
    tool::handle<html::element> before(new html::element(tag::BEFORE));
    p->append(before.get(), nullptr);
    html::style_bag& b = *doc->get_style_bag();
    html::parse_style_sheet(
        tool::string("A"),
        tool::wchars(u"p::before { color: red } p::mark(hot) { color: blue } p { }"), doc.get(),
        tool::string("URL"), {});

    html::style_list l;
    // The return value counts the matches, 3 here, and not the entries pushed, of which there is
    // 1.
    EXPECT_EQ(b.rules_for(p, doc.get(), l), 3u);
    EXPECT_EQ(l.items.size(), 1) << "only the plain rule is pushed";
    EXPECT_EQ(l.pseudo_elements, 0x1000000u);
    EXPECT_EQ(l.char_mark_rules.size(), 1);

    html::style_list m;
    // Asked for the pseudo-element itself, the p::before rule is now pushed like a plain one and
    // sets no flag.
    EXPECT_EQ(b.rules_for(before.get(), doc.get(), m), 1u);
    ASSERT_EQ(m.items.size(), 1);
    EXPECT_EQ(m.pseudo_elements, 0u);
    EXPECT_EQ(apply(m, before.get(), false)->color.word, red());
    for (const auto& r : b.rules) {
        // The counter rises with each match. p::before matched for p and again for its
        // pseudo-element, hence 2; the other rules matched for p alone.
        int expected = r->pseudo_element == html::style_def::PSEUDO_BEFORE ? 2 : 1;
        EXPECT_EQ(r->use_counter, expected);
    }
}

// The index of rules by id, class, attribute and tag leaves out no rule that
// matches and keeps the bag's order, also after the rules change.
TEST(style_bag, rules_for_finds_what_a_full_pass_finds) {
    sheet_fixture f;
    auto doc = parse("<ul class=u><li id=a class='x y x' data-n=v>1</li><li class=z>2</li></ul>", &f.view);
    doc->pview(&f.view);
    html::style_bag& b = *doc->get_style_bag();
    // The selectors cover each kind of index entry, rules such as "*" that fit none of them, and
    // near misses: [data-n=w] names an attribute the element has, but with another value.
    html::parse_style_sheet(tool::string("A"),
                            tool::wchars(u"#a { } .x { } li.y { } .z { } [data-n] { } [data-n=w] { } "
                                         u"[title^=''] { } [title] { } li { } * { } ul li { } .u > li { } "
                                         u"#b { } span { } li:hover { }"),
                            doc.get(), tool::string("URL"), {});
    // Matches every rule in the bag's order and expects rules_for to give the same objects in the
    // same order. A rule missed, doubled or moved by the index fails the comparison.
    auto check = [&](const char* when) {
        for (int nth : {0, 1}) {
            html::element* li = find(doc.get(), tag::LI, nth);
            std::vector<html::style_prop_bag*> full;
            for (const auto& r : b.rules)
                if (r->match(li, doc.get())) full.push_back(r.get());
            html::style_list l;
            EXPECT_EQ(b.rules_for(li, doc.get(), l), unsigned(full.size())) << when << " li " << nth;
            std::vector<html::style_prop_bag*> got;
            for (const auto& it : l.items) got.push_back(it.bag.get());
            EXPECT_EQ(got, full) << when << " li " << nth;
        }
    };
    check("first pass");
    // The class attribute keeps x twice. A lookup for each word would find the .x rule twice, so
    // the index has to give it only once.
    EXPECT_EQ(find(doc.get(), tag::LI, 0)->atts.class_words.size(), 3) << "a class written twice";
    // Adding and removing sheets after a first lookup shows that the index is brought up to date
    // and does not answer from old rules.
    html::parse_style_sheet(tool::string("B"), tool::wchars(u"li.z { } .x.y { } #a { }"), doc.get(),
                            tool::string("URL"), {});
    check("after a sheet was added");
    // A style element carrying the sheet's id stands for sheet A; removing its styles leaves the
    // three rules of sheet B.
    tool::handle<html::element> style(new html::element(tag::STYLE));
    style->sequential_id(tool::string("A"));
    b.remove_styles(style.get());
    EXPECT_EQ(b.rules.size(), 3);
    check("after a sheet was removed");
}

// In a set's rules, :root is the outermost of the neighbouring ancestors that name the same set,
// and not the nearest one.
TEST(style_bag, style_sets_scope_at_the_outermost_sharing_ancestor) {
    sheet_fixture f;
    auto doc = parse("<div><div><div><p>x</p></div></div></div>", &f.view);
    html::element* outer = find(doc.get(), tag::DIV, 0);
    html::element* middle = find(doc.get(), tag::DIV, 1);
    html::element* inner = find(doc.get(), tag::DIV, 2);
    html::element* p = find(doc.get(), tag::P);
    html::style_bag& b = *doc->get_style_bag();
    name_set(outer, "O");
    name_set(middle, "I");
    name_set(inner, "I");
    // For I, :root is the middle div, so ":root > div > p" runs middle, inner, p and matches. For
    // O, :root is the outer div and the same selector would need p directly under the middle one,
    // so only O's plain "p" rule matches.
    add_set(b, "I", u":root > div > p { color: red }", doc.get());
    add_set(b, "O", u"p { color: blue } :root > div > p { color: blue }", doc.get());

    html::style_list l;
    EXPECT_TRUE(b.style_set_rules_for(p, l, tool::string("I")));
    // I scoped at the middle div matches ":root > div > p"; O (scoped at the
    // outer div) matches "p" only; the enclosing set comes after.
    ASSERT_EQ(l.items.size(), 2);
    EXPECT_EQ(apply(l, p, false)->color.word, blue());
    html::style_list only_inner;
    // The first entry alone gives red, which shows that I's rule comes first and that O's blue
    // wins by coming later.
    only_inner.push(l.items[0].bag.get(), 127);
    EXPECT_EQ(apply(only_inner, p, false)->color.word, red());

    html::style_list none;
    EXPECT_FALSE(b.style_set_rules_for(doc.get(), none, tool::string("I"))) << "no parent";
}

// A holder names a set and the sheet to load it from. The first failed lookup reports and returns
// 0; later ones return 1 and do no work, so a broken sheet costs one request and one message
// however many elements ask.
TEST(style_bag, forced_sets_report_once_and_are_not_retried) {
    sheet_fixture f;
    auto doc = parse("<div><p>x</p><p>y</p></div>", &f.view);
    doc->pview(&f.view);
    html::element* div = find(doc.get(), tag::DIV);
    html::element* p1 = find(doc.get(), tag::P, 0);
    html::element* p2 = find(doc.get(), tag::P, 1);
    f.view.files["sets.css"] = "q { color: red }"; // loads, but defines no set S

    tool::handle<html::style_set_holder> h(new html::style_set_holder());
    h->name = "S";
    h->url = "sets.css";
    h->owner = div;
    div->forced_set = h;
    html::style_bag& b = *doc->get_style_bag();
    html::style_list l;
    EXPECT_EQ(b.forced_style_set_rules_for(p1, doc.get(), h.get(), l), 0u);
    EXPECT_EQ(b.forced_style_set_rules_for(p2, doc.get(), h.get(), l), 1u)
        << "the empty set now stands";
    ASSERT_EQ(f.view.messages.size(), 1u);
    EXPECT_EQ(f.view.messages[0], (fake_view::message{2, 2, "@set S not found in sets.css\n"}));
    // The second paragraph caused no second fetch, although the set was not found.
    EXPECT_EQ(f.view.fetched.size(), 1u);

    // A sheet that cannot be loaded: reported once, never fetched again.
    div->forced_set = nullptr;
    tool::handle<html::style_set_holder> g(new html::style_set_holder());
    g->name = "T";
    g->url = "missing.css";
    // The failure is remembered on the holder, so the second element gets 1 without another
    // message. The request for the missing file counts in fetched, which makes two in all.
    EXPECT_EQ(b.forced_style_set_rules_for(p1, doc.get(), g.get(), l), 0u);
    EXPECT_EQ(b.forced_style_set_rules_for(p2, doc.get(), g.get(), l), 1u);
    ASSERT_EQ(f.view.messages.size(), 2u);
    EXPECT_EQ(f.view.messages[1],
              (fake_view::message{2, 2, "failed to load set T from missing.css\n"}));
    EXPECT_EQ(f.view.fetched.size(), 2u);

    // A holder found in the document's bag is cached and applies.
    add_set(b, "U", u"p { color: blue }", doc.get());
    // A holder without a URL is looked up by name in the document's bag, and the set found is
    // stored in the holder.
    tool::handle<html::style_set_holder> u(new html::style_set_holder());
    u->name = "U";
    html::style_list m;
    EXPECT_EQ(b.forced_style_set_rules_for(p1, doc.get(), u.get(), m), 1u);
    EXPECT_EQ(u->bag.get(), b.get_named_set("U"));
    EXPECT_EQ(apply(m, p1, false)->color.word, blue());
}

// An element replaces its holder only if that holder belongs to another element. Its own holder
// stays, and an element without one does not take over a holder handed to it.
TEST(style_bag, forced_style_set_holders_give_way_only_when_shared) {
    tool::handle<html::element> a(new html::element(tag::DIV)), b(new html::element(tag::DIV));
    tool::handle<html::style_bag> bag(new html::style_bag());
    // Given a bag and not a holder, the element makes a holder of its own and becomes its owner.
    a->forced_style_set(bag.get());
    const html::style_set_holder* own = a->forced_style_set();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->owner, a.get());
    b->forced_style_set(own);
    EXPECT_EQ(b->forced_style_set(), nullptr) << "an element without a holder takes none";
    b->forced_style_set(bag.get());
    tool::handle<html::style_set_holder> other(new html::style_set_holder());
    a->forced_style_set(other.get());
    EXPECT_EQ(a->forced_style_set(), own) << "a holder of its own stays";
    // The field is set directly because the setter would keep b's own holder. b now has a holder
    // owned by a, which is the shared case.
    b->forced_set = const_cast<html::style_set_holder*>(own);
    b->forced_style_set(other.get());
    EXPECT_EQ(b->forced_style_set(), other.get()) << "a shared holder gives way";
}

// Looks up a style by class name and state bits, without matching the element against a document
// tree.
TEST(style_bag, style_for_reads_the_first_class_and_the_states) {
    sheet_fixture f;
    f.parse(u".prev:hover { color: red } .a.next { color: blue } .prev { width: 5px }");
    tool::handle<html::element> e(new html::element(tag::DIV));
    auto hovered = f.bag().style_for(u"prev", html::element::STATE_HOVER, e.get());
    ASSERT_TRUE(hovered);
    EXPECT_EQ(hovered->color.word, red());
    // Both .prev rules apply when the hover state is given. Lengths are stored in thousandths, so
    // 5px is 5000.
    EXPECT_EQ(hovered->width, html::size_v(5000, html::size_v::PX));
    auto plain = f.bag().style_for(u"prev", 0, e.get());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->color.is_undefined()) << "the hover rule needs the state";
    EXPECT_FALSE(f.bag().style_for(u"next", 0, e.get()))
        << "a class in a later condition is not looked at";
    // Equal requests give the same style object, so the pointers can be compared.
    EXPECT_EQ(f.bag().style_for(u"prev", html::element::STATE_HOVER, e.get()).get(), hovered.get())
        << "interned";
}

// Removal goes by key prefix: id A takes the rules keyed A and AA with it, so a sheet's imports go
// too. B and BA do not start with A and stay. Constants follow the same rule.
TEST(style_bag, remove_styles_drops_one_sheets_rules_and_constants) {
    sheet_fixture f;
    f.parse(u"a { } b { }", "A");
    f.parse(u"c { }", "AA"); // an import of sheet A
    f.parse(u"d { } e { }", "B");
    f.bag().add_const(tool::string("x"), tool::value(1), tool::string("AA"));
    f.bag().add_const(tool::string("y"), tool::value(2), tool::string("BA"));
    tool::handle<html::element> style(new html::element(tag::STYLE));

    f.bag().remove_styles(style.get());
    EXPECT_EQ(f.bag().rules.size(), 5) << "an element without an id removes nothing";

    style->sequential_id(tool::string("A"));
    f.bag().remove_styles(style.get());
    EXPECT_EQ(order(f.bag()), "d  | e ");
    EXPECT_TRUE(f.bag().get_const("x").is_undefined());
    EXPECT_EQ(f.bag().get_const("y"), tool::value(2));
}

// The check compares each condition's answer with the one remembered and then stores the new one,
// so a change is reported once.
TEST(style_bag, media_changes_are_seen_once) {
    sheet_fixture f;
    f.parse(u"a { } b { }");
    tool::handle<tool::eval::conduit> c(new tool::eval::conduit());
    // The condition is an empty object attached by hand; what it evaluates to is decided by the
    // fake view's media_result.
    f.bag().rules[1]->media = c;
    html::document_context ctx(f.doc.get(), &f.view);
    f.view.media_result = false;
    EXPECT_FALSE(f.bag().check_media_expressions_change(ctx));
    f.view.media_result = true;
    EXPECT_TRUE(f.bag().check_media_expressions_change(ctx));
    EXPECT_FALSE(f.bag().check_media_expressions_change(ctx));

    // Named sets are asked too.
    tool::handle<html::style_bag> set = add_set(f.bag(), "S", u"q { }", f.doc.get());
    // The view still answers true, so the rule in the bag itself has not changed. The true result
    // below can come only from the new condition in the named set.
    tool::handle<tool::eval::conduit> d(new tool::eval::conduit());
    set->rules[0]->media = d;
    EXPECT_TRUE(f.bag().check_media_expressions_change(ctx));
    EXPECT_FALSE(f.bag().check_media_expressions_change(ctx));
}

// A name missing in a set is looked up in its parent. add_const returns false when the name is
// taken and leaves the old value, so the set still sees 1 and not 2.
TEST(style_bag, constants_come_from_the_parent_chain_and_the_first_stays) {
    tool::handle<html::style_bag> top(new html::style_bag());
    tool::handle<html::style_bag> set(new html::style_bag(top.get()));
    EXPECT_TRUE(top->add_const(tool::string("c"), tool::value(1), tool::string()));
    EXPECT_FALSE(top->add_const(tool::string("c"), tool::value(2), tool::string()));
    EXPECT_EQ(set->get_const("c"), tool::value(1));
    tool::value out;
    EXPECT_TRUE(set->resolve(u"c", out));
    // Neither the set nor its parent knows d, which resolve signals by returning false.
    EXPECT_FALSE(set->resolve(u"d", out));
}

// Adds eight items and looks up the earlier ones after each insertion, so items stored before the
// sixth must still be found once the index is in use.
TEST(style_records, transition_items_index_from_the_sixth_insertion) {
    html::transition_def t;
    for (unsigned id = 1; id <= 8; ++id) {
        // Keys are multiples of 7, from 7 to 56, so they differ from the property numbers and from
        // positions in the table. Key 3 lies between them and must stay unknown with and without
        // the index.
        t.items[id * 7].property = id;
        for (unsigned k = 1; k <= id; ++k) {
            html::transition_item it;
            ASSERT_TRUE(t.items.find(k * 7, it));
            EXPECT_EQ(it.property, k);
        }
        EXPECT_FALSE(t.items.exists(3));
    }
}
