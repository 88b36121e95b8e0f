#include <gtest/gtest.h>
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/key_tables.h"
#include "platform/desktop/backend.h"

namespace key_tables_test {

TEST(key_tables, native_codes_name_physical_keys) {
    osx::install_key_tables();
    static const struct {
        int native, engine;
    } cases[] = {
        {9, 256},   // Escape
        {36, 257},  // Enter
        {38, 65},   // A
        {94, 161},  // the ISO extra key
        {104, 335}, // NumpadEnter
        {135, 348}, // the menu key
        {67, 290},  // F1
        {133, 343}, // MetaLeft
        {14, 53},   // Digit5
        {19, 48},   // Digit0
        {125, 336}, // the keypad's equals key
        {198, 309}, // F20
        {0, -1},    {78, -1}, {199, -1}, {511, -1}, // unlisted
    };
    for (const auto& c : cases) EXPECT_EQ(html::event_key::keycodes[c.native], c.engine) << c.native;
}

TEST(key_tables, key_state_follows_the_back_end_key_events) {
    EXPECT_FALSE(html::event::get_key_state(50));
    desktop::set_key_down(50, true);
    EXPECT_TRUE(html::event::get_key_state(50));
    EXPECT_TRUE(html::event::get_key_state(0x10000 | 50)); // only the low 16 bits count
    desktop::set_key_down(50, false);
    EXPECT_FALSE(html::event::get_key_state(50));
    desktop::set_key_down(600, true); // outside the table: ignored
    EXPECT_FALSE(html::event::get_key_state(600));
}

} // namespace key_tables_test
