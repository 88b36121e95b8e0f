/*
 * Checks the process and platform helpers: feature flags, the user's language, paths, standard
 * folders, launching a document, and cutting text into lines or pieces. Several tests change state
 * that the whole process shares, such as runtime_features, PATH, LC_ALL and the cached language,
 * and undo or reset it before they end. Files are made only inside a temp_dir.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include "tool/environment.h"
#include "tool/test_files.h"

namespace environment_test {

using namespace tool;

using test::temp_dir;

namespace {
std::string s(const ustring& v) { return test::text(v.chars()); }
} // namespace

TEST(environment, runtime_features) {
    int saved = runtime_features;
    runtime_features = 0;
    for (int mask : {1, 2, 8}) EXPECT_EQ(can_use_feature(mask), 0) << mask;
    runtime_features = 15;
    // The answer is 1 and not the masked bits, so mask 8 gives 1 too.
    for (int mask : {1, 2, 8}) EXPECT_EQ(can_use_feature(mask), 1) << mask;
    runtime_features = 2;
    // One shared bit is enough: mask 3 passes with only bit 2 set.
    EXPECT_EQ(can_use_feature(3), 1);
    EXPECT_EQ(can_use_feature(8), 0);
    runtime_features = saved;
}

TEST(environment, language_is_cached_until_reset) {
    ustring lang, country;
    ASSERT_TRUE(environment::set_used_lang_country(ustring(u"pt"), ustring(u"BR")));
    EXPECT_TRUE(environment::used_lang_country(lang, country));
    EXPECT_EQ(s(lang), "pt");
    EXPECT_EQ(s(country), "BR");

    setenv("LC_ALL", "de_AT.UTF-8@euro", 1);
    // Two empty strings drop the cached pair, so the next query reads the environment again.
    // Without this the answer would still be pt and BR.
    environment::set_used_lang_country(ustring(), ustring());
    EXPECT_TRUE(environment::used_lang_country(lang, country));
    EXPECT_EQ(s(lang), "de");
    EXPECT_EQ(s(country), "AT");
    setenv("LC_ALL", "C", 1);
    environment::set_used_lang_country(ustring(), ustring());
    EXPECT_TRUE(environment::used_lang_country(lang, country));
    // The "C" locale names no language, and English without a country stands in for it.
    EXPECT_EQ(s(lang), "en");
    EXPECT_EQ(s(country), "");
    unsetenv("LC_ALL");
    // Drops the cached "en", which later tests would otherwise get.
    environment::set_used_lang_country(ustring(), ustring());
}

TEST(environment, paths) {
    EXPECT_EQ(s(get_home_dir(ustring(u"/tmp/x"))), "/tmp/x");
    std::string self = s(get_self_path());
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
    // With no folder given, the home is the folder of the running program, with its final slash.
    EXPECT_EQ(s(get_home_dir(ustring())), self.substr(0, self.rfind('/') + 1));
    EXPECT_EQ(std::string(get_home("a/b.htm").c_str()), self.substr(0, self.rfind('/') + 1) + "a/b.htm");

    temp_dir t;
    mkdir((t.path + "/sub").c_str(), 0700);
    // The temporary folder may itself lie behind a symbolic link, so the expected text starts from
    // its resolved form.
    std::string canonical = s(real_path(ustring(chars(t.path.c_str()))));
    EXPECT_EQ(s(real_path(ustring(chars((t.path + "/sub/../sub/").c_str())))), canonical + "/sub/");
    // A path that does not exist comes back as given, with its ".." still in place.
    EXPECT_EQ(s(real_path(ustring(u"/no/such/../file"))), "/no/such/../file");

    EXPECT_TRUE(path_is_relative(u""));
    EXPECT_TRUE(path_is_relative(u"a/b"));
    EXPECT_FALSE(path_is_relative(u"/a"));
}

TEST(environment, split_path) {
    // The drive starts non-empty to show that it is cleared.
    ustring drive(u"x"), folder, name, ext;
    split_path(u"/a/b.c.txt", drive, folder, name, ext);
    EXPECT_EQ(s(drive), "");
    EXPECT_EQ(s(folder), "/a/");
    EXPECT_EQ(s(name), "b.c");
    EXPECT_EQ(s(ext), "txt");

    ustring f2(u"keep"), n2(u"keep"), e2(u"keep");
    split_path(u"file.txt", drive, f2, n2, e2);
    // Without a separator nothing is split, and these three outputs keep what they held.
    EXPECT_EQ(s(f2) + s(n2) + s(e2), "keepkeepkeep");
    // A backslash separates folders as well, even on Linux.
    split_path(u"a\\b", drive, f2, n2, e2);
    EXPECT_EQ(s(f2), "a\\");
    EXPECT_EQ(s(n2), "b");
}

TEST(environment, standard_dirs) {
    // Several spellings share one id, and 0 means the name is unknown.
    static const struct { const char* name; int id; } cases[] = {
        {"applications", 1}, {"appdata", 2}, {"appData", 2}, {"USER_APPDATA", 2}, {"home", 3},
        {"USER_HOME", 3}, {"desktop", 4}, {"downloads", 5}, {"DOWNLOADS", 5}, {"documents", 6},
        {"USER_DOCUMENTS", 6}, {"music", 7}, {"videos", 8}, {"pictures", 9}, {"root", 10},
        // names match exactly
        {"Desktop", 0}, {"Documents", 0}, {"user_documents", 0}, {"APPDATA", 0}, {"Videos", 0},
        {"desk", 0}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_standard_dir(chars(c.name)), c.id) << c.name;
}

TEST(environment, launch_passes_the_text_as_one_argument) {
    // A stand-in opener on PATH records the arguments it was given.
    temp_dir t;
    std::string out = t.path + "/args";
    {
        std::ofstream f(t.path + "/xdg-open");
        // The script writes to a temporary name and then renames it, so the loop below never reads
        // a half-written file. Each argument gets its own brackets, which makes a split visible.
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << out << ".tmp'\nmv '" << out
          << ".tmp' '" << out << "'\n";
    }
    chmod((t.path + "/xdg-open").c_str(), 0700);
    std::string saved = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (t.path + ":" + saved).c_str(), 1);
    bool started = launch(ustring(u"/tmp/a b\"; touch x; \".htm"));
    // PATH is put back before the ASSERT, which would leave the test on failure.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(started);
    std::string got;
    // The opener may still be running when launch returns, so the file is polled for up to 500
    // times 10 ms, about five seconds.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        std::ifstream f(out);
        std::stringstream ss;
        ss << f.rdbuf();
        got = ss.str();
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One pair of brackets means one argument: the quote and semicolons arrived as plain text and
    // no shell acted on them.
    EXPECT_EQ(got, "[/tmp/a b\"; touch x; \".htm]");

    // PATH now holds only the temporary folder, and the opener is removed from it, so launch has
    // nothing to start and must say so.
    setenv("PATH", t.path.c_str(), 1);
    unlink((t.path + "/xdg-open").c_str());
    EXPECT_FALSE(launch(ustring(u"x")));
    setenv("PATH", saved.c_str(), 1);
}

TEST(environment, filename_match) {
    EXPECT_EQ(filename_match("a.png", "*.png"), 1);
    EXPECT_EQ(filename_match("a.png.bak", "*.png"), 0);
    EXPECT_EQ(filename_match("A.PNG", "*.png"), 0);
    // The # stands for a digit, and in the next check the star matches no characters at all.
    EXPECT_EQ(filename_match("img7.png", "img#.png"), 1);
    EXPECT_EQ(filename_match(".png", "*.png"), 1);
}

TEST(environment, chopline) {
    // Each call moves text past the line it returns. CR LF counts as one break, and a last line
    // needs none.
    wchars text(u"a\r\nb"), line;
    ASSERT_TRUE(chopline(text, line));
    EXPECT_TRUE(line == wchars(u"a"));
    ASSERT_TRUE(chopline(text, line));
    EXPECT_TRUE(line == wchars(u"b"));
    EXPECT_FALSE(chopline(text, line));

    text = wchars(u"a\n\n");
    ASSERT_TRUE(chopline(text, line));
    ASSERT_TRUE(chopline(text, line));
    EXPECT_EQ(line.length, 0u);
    // A final break ends the line before it and does not open another, so "a\n\n" holds two lines.
    EXPECT_FALSE(chopline(text, line));

    // end tells a line finished by its break from one cut by the limit or by the end of the text.
    // "abcdef" with limit 4 gives "abcd", then "ef" with end set.
    bool end = false;
    text = wchars(u"abcdef\nx");
    ASSERT_TRUE(chopline(text, line, end, 4));
    EXPECT_TRUE(line == wchars(u"abcd"));
    EXPECT_TRUE(text == wchars(u"ef\nx"));
    ASSERT_TRUE(chopline(text, line, end, 4));
    EXPECT_TRUE(line == wchars(u"ef"));
    EXPECT_TRUE(end);
    ASSERT_TRUE(chopline(text, line, end, 4));
    EXPECT_FALSE(end);
    // a zero limit still makes progress
    text = wchars(u"ab");
    ASSERT_TRUE(chopline(text, line, end, 0));
    // One character is taken even so, or a caller's loop would never finish.
    EXPECT_EQ(text.length, 1u);
}

TEST(environment, choptext) {
    wchars text(u"Hello. World"), piece;
    // The first 8 characters are "Hello. W", and the cut moves back to just after the full stop.
    // With no stop in reach, the next piece is cut at the limit.
    ASSERT_TRUE(choptext(text, piece, 8));
    EXPECT_TRUE(piece == wchars(u"Hello."));
    EXPECT_TRUE(text == wchars(u" World"));
    ASSERT_TRUE(choptext(text, piece, 4));
    EXPECT_TRUE(piece == wchars(u" Wor"));
    text = wchars(u".abc");
    // A full stop in first place is no cutting point, so the piece runs to its limit of 3.
    ASSERT_TRUE(choptext(text, piece, 3));
    EXPECT_TRUE(piece == wchars(u".ab"));
    ASSERT_TRUE(choptext(text, piece, 0));
    EXPECT_EQ(piece.length, 1u);
    text = wchars();
    EXPECT_FALSE(choptext(text, piece, 5));
}

TEST(environment, ticks_move_forward) {
    long long a = get_ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    long long b = get_ticks();
    // Ticks are milliseconds; the bound is below the 20 slept to allow for a coarse clock.
    EXPECT_GE(b - a, 15);
    EXPECT_STREQ(environment::platform_name(), "Linux");
}

} // namespace environment_test
