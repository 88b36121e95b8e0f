/*
 * Checks how a face is picked from a family of memory fonts, and when an installed font joins its
 * family. The choice is tested on a family built by hand. Installing goes through an application
 * whose back-end hook counts its calls and answers as told, so a test can tell a face that was
 * never offered from one that was refused.
 */
#include <gtest/gtest.h>
#include "xgl/application.h"

namespace {

// Counts the back end's calls and answers as told.
class counting_application : public xgl::application {
public:
    bool construct_font_collection_for(memory_font_variant& v) override {
        ++constructed;
        return accept;
    }
    int constructed = 0;
    bool accept = true;
};

} // namespace

TEST(memory_fonts, the_best_face_weighs_italic_far_above_weight) {
    gool::application::memory_font_family family;
    for (auto [w, i] : {std::pair{400, false}, {700, false}, {400, true}, {600, false}}) {
        gool::application::memory_font_variant v;
        v.weight = w, v.italic = i;
        family.variants.push(v);
    }
    // Indices follow the order of pushing: 400, 700, 400 italic, 600. Weight 650 is 50 away from
    // both 700 and 600, so index 1 wins over 3. Italic 700 takes index 2, although its weight is
    // 300 off.
    static const struct {
        int weight;
        bool italic;
        int chosen;
    } cases[] = {
        {400, false, 0}, {650, false, 1}, // a tie goes to the earlier face
        {900, false, 1}, {100, true, 2},  {700, true, 2}, {620, false, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(osx::application::best_face(family, c.weight, c.italic), &family.variants[c.chosen])
            << c.weight << (c.italic ? " italic" : "");
    EXPECT_EQ(osx::application::best_face(gool::application::memory_font_family(), 400, false), nullptr);
}

TEST(memory_fonts, installing_keeps_one_face_per_style_and_only_what_the_back_end_takes) {
    tool::handle<counting_application> app = new counting_application();
    static const unsigned char bytes[] = "x";
    EXPECT_TRUE(app->install_font(u"Face", 400, false, tool::bytes(bytes, 1)));
    EXPECT_TRUE(app->install_font(u"Face", 400, false, tool::bytes(bytes, 1))); // already there
    EXPECT_EQ(app->constructed, 1);
    app->accept = false;
    EXPECT_FALSE(app->install_font(u"Face", 700, false, tool::bytes(bytes, 1)));
    // The refused face was offered to the back end, but the family below still has one variant.
    EXPECT_EQ(app->constructed, 2);
    ASSERT_TRUE(app->memory_family(u"Face"));
    EXPECT_EQ(app->memory_family(u"Face")->variants.size(), 1);
    EXPECT_FALSE(app->memory_family(u"face")); // names keep their case
}
