/*
 * Checks what an icon lookup is keyed on, the file's path or its extension, and that lookups on a
 * headless desktop come back empty.
 */
#include <gtest/gtest.h>
#include <glib.h>
#include "gool/bitmap.h"
#include "tool/encodings.h"
#include "osx/file_icons.h"
#include "platform/desktop/backend.h"
#include "platform/headless/headless.h"

namespace file_icons_test {

TEST(file_icons, what_the_desktop_is_asked) {
    tool::ustring home = tool::ustring(tool::chars(g_get_home_dir()));
    // By file, a leading ~ becomes the home directory only when alone or before a slash, so ~user
    // stays. Otherwise the subject is what follows the last dot of the whole path: a.tar.gz gives
    // gz, and dir.d/name gives d/name.
    struct { const char16_t* path; bool by_file; tool::ustring subject; } table[] = {
        {u"~/x.txt", true, home + tool::wchars(u"/x.txt")},
        {u"~", true, home},
        {u"~user/x.txt", true, u"~user/x.txt"},
        {u"/tmp/a~b", true, u"/tmp/a~b"},
        {u"a.tar.gz", false, u"gz"},
        {u"README", false, u""},
        {u"dir.d/name", false, u"d/name"},
        {u"trailing.", false, u""},
    };
    for (auto& row : table)
        EXPECT_TRUE(osx::icon_subject(tool::ustring(row.path), row.by_file) == row.subject)
            << tool::u16::cvt(0, tool::wchars(row.path)).c_str();
}

TEST(file_icons, headless_and_missing_files_give_none) {
    desktop::use(new desktop::headless());
    EXPECT_FALSE(osx::osx_get_icon_for_path(u"/no/such/file.txt", gool::sizei(16, 16), true));
    EXPECT_FALSE(osx::osx_get_icon_for_path(u"a.txt", gool::sizei(16, 16), false)); // no icon theme
    EXPECT_FALSE(osx::osx_get_icon_for_path(u"/", gool::sizei(0, 16), true));
    desktop::use(nullptr);
}

} // namespace file_icons_test
