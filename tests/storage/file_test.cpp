/*
 * Checks file access at two levels: the file classes by themselves, then whole databases laid over
 * several segment files. The lower tests write through a file object, close it and compare the raw
 * bytes that each segment received. The upper ones write a description file, open it by putting
 * "@" before its name, and check the reported message or the record read back. Segment files are
 * removed before use, because leftover contents would change the sizes and bytes compared.
 */
#include "storage/database.h"
#include "storage/file.h"
#include "storage_fixture.h"
#include <climits>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace file_test {

namespace {

std::string temp_path(const std::string& name)
{
    // The process id keeps test runs going on at the same time apart. The result of mkdir is
    // ignored because the directory exists after the first call.
    std::string dir = testing::TempDir() + "storage_file_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0777);
    return dir + "/" + name;
}

std::string file_bytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const std::string& path, const std::string& text)
{
    // The temporary stream is destroyed at the end of the statement, so the text is written and
    // the file closed before the caller opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(StorageFile, ErrorTextsAndShortReads)
{
    char text[64];
    dbFile::errorText(0, text, sizeof text);
    EXPECT_STREQ(text, "No error");
    dbFile::errorText(-1, text, sizeof text);
    EXPECT_STREQ(text, "Transfer less bytes than specified");
    // The size counts the terminator: 9 leaves room for the 8 letters of "Transfer".
    dbFile::errorText(-1, text, 9);
    EXPECT_STREQ(text, "Transfer");

    std::string path = temp_path("short");
    unlink(path.c_str());
    // With the mask at 0 the permission bits of the new file are exactly those that open asked
    // for; the old mask is put back once the file exists.
    mode_t old = umask(0);
    dbFile f;
    ASSERT_EQ(f.open(path.c_str(), 0), 0);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    ASSERT_EQ(f.write(0, "0123456789", 10), 0);
    char buf[16];
    EXPECT_EQ(f.read(4, buf, 6), 0);
    EXPECT_EQ(std::string(buf, 6), "456789");
    // Only 6 of the 10 bytes lie beyond offset 4, so asking for 16 is a short read and gives -1,
    // the code whose text is checked above.
    EXPECT_EQ(f.read(4, buf, 16), -1);
    EXPECT_EQ(f.flush(), 0);
    EXPECT_EQ(f.close(), 0);
    dbFile missing;
    // The directory "no" does not exist, so open fails and returns the system's error number
    // itself.
    EXPECT_EQ(missing.open(temp_path("no/such").c_str(), dbFile::read_only), ENOENT);
}

TEST(StorageFile, ConcatenatedSegments)
{
    std::string a = temp_path("seg_a"), b = temp_path("seg_b");
    unlink(a.c_str());
    unlink(b.c_str());
    // The first segment holds one 4096-byte page. The second has size 0, which leaves it
    // everything after that, and its data starts 512 bytes into the file.
    dbMultiFile::dbSegment segs[] = { { a.c_str(), 1, 0 }, { b.c_str(), 0, 512 } };
    dbMultiFile f;
    ASSERT_EQ(f.open(2, segs, 0), 0);
    std::string data(8192, 'a');
    for (size_t i = 4096; i < 8192; i++)
        data[i] = 'b';
    ASSERT_EQ(f.write(0, data.data(), data.size()), 0);
    std::string back(8192, 0);
    ASSERT_EQ(f.read(0, back.data(), back.size()), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(file_bytes(a), std::string(4096, 'a'));
    // The 512 bytes before the start offset were never written and read back as zeros.
    EXPECT_EQ(file_bytes(b), std::string(512, '\0') + std::string(4096, 'b'));
}

TEST(StorageFile, StripedSegments)
{
    std::string a = temp_path("raid_a"), b = temp_path("raid_b");
    unlink(a.c_str());
    unlink(b.c_str());
    dbMultiFile::dbSegment segs[] = { { a.c_str(), 0, 0 }, { b.c_str(), 0, 0 } };
    // Blocks of 65536 bytes go to the segments in turn: block 0 to the first, 1 to the second, 2
    // to the first again.
    dbRaidFile f(65536);
    ASSERT_EQ(f.open(2, segs, 0), 0);
    std::string data(196608, 0);
    // Every block is filled with its own letter, A, B or C, so a block in the wrong place shows up
    // in the comparison.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = char('A' + i / 65536);
    ASSERT_EQ(f.write(0, data.data(), data.size()), 0);
    EXPECT_EQ(f.close(), 0);
    std::string fa = file_bytes(a), fb = file_bytes(b);
    ASSERT_EQ(fa.size(), 131072u);
    ASSERT_EQ(fb.size(), 65536u);
    EXPECT_EQ(fb, std::string(65536, 'B'));             // 65536 .. 131071 at the start of file 2
    EXPECT_EQ(fa.substr(65536), std::string(65536, 'C')); // 131072 .. 196607 at 65536 of file 1
}

TEST(StorageFile, DescriptionFiles)
{
    std::string desc = temp_path("db.desc");
    std::string s1 = temp_path("d1"), s2 = temp_path("d2");
    std::string many;
    // 65 lines are one segment more than is accepted.
    for (int i = 0; i < 65; i++)
        many += s1 + std::to_string(i) + " 1\n";
    // A number too long for its range is still a number, never a file name.
    const std::string huge(40, '7');
    static const struct { std::string text; const char* error; } cases[] = {
        { s1 + " 1\n" + s2 + "\n" + s2 + "x\n", "Segment size was not specified" },
        { s1 + " 0\n" + s2 + "\n", "Invalid segment size" },
        { s1 + " -3\n" + s2 + "\n", "Invalid segment size" },
        { s1 + "\n" + s2 + " 10\n", "segment size should not be specified for raid" },
        { s1 + "\n.RaidBlockSize 65536\n", "segment size should not be specified for raid" },
        { many, "Too much segments" },
        { "  \n", "File should have at least one segment" },
        { s1 + "[-5] 2\n", "Invalid segment offset" },
        { s1 + "\n" + huge + "\n" + s2 + "\n", "Invalid segment size" },
        { s1 + " " + huge + "\n" + s2 + "\n", "Invalid segment size" },
        { s1 + " 1\n.RaidBlockSize " + huge + "\n" + s2 + "\n", "Invalid segment size" },
        { std::string(PATH_MAX + 1, 'n') + " 1\n", "Segment file name is too long" },
    };
    for (auto& c : cases) {
        write_text(desc, c.text);
        const char* error = nullptr;
        EXPECT_EQ(dbOpenDescribedFile(desc.c_str(), 0, &error), nullptr);
        // A null message is turned into "" so that a case with no message fails with its text
        // printed.
        EXPECT_STREQ(error ? error : "", c.error) << c.text.substr(0, 80);
    }
    // The forty digits, taken as a file name, would be a relative path, so the check looks in the
    // current directory.
    EXPECT_NE(access(huge.c_str(), F_OK), 0) << "a segment file was created";
    unlink(huge.c_str());
    const char* error = nullptr;
    EXPECT_EQ(dbOpenDescribedFile(temp_path("absent.desc").c_str(), 0, &error), nullptr);
    EXPECT_STREQ(error, "Failed to open database configuration file");

    // Through the database, with the start offset in brackets and striping.
    storage_test::error_log::entries().clear();
    dbDatabase db(dbDatabase::dbAllAccess, storage_test::error_log::handler);
    // The same failure as above now has to reach the error handler, which logs it with its code 2
    // in front.
    EXPECT_FALSE(db.open(("@" + temp_path("absent.desc")).c_str()));
    EXPECT_EQ(storage_test::error_log::last(), "2 Failed to open database configuration file");
    unlink(s1.c_str());
    unlink(s2.c_str());
    write_text(desc, ".RaidBlockSize 65536\n" + s1 + "[4096]\n" + s2 + "\n");
    ASSERT_TRUE(db.open(("@" + desc).c_str()));
    oid_t oid = storage_test::store(db, storage_test::make_record(100000, 3));
    db.setRoot(oid);
    db.close();
    // The bracketed offset moves the start of the data to byte 4096 of the first segment, so the
    // bytes before it stay zero.
    EXPECT_EQ(file_bytes(s1).substr(0, 4096), std::string(4096, '\0'));
    EXPECT_GT(file_bytes(s2).size(), 0u);
    // The second open starts from the files alone, so the record must be put together again from
    // both segments.
    ASSERT_TRUE(db.open(("@" + desc).c_str()));
    EXPECT_EQ(storage_test::load(db, db.getRoot()), storage_test::make_record(100000, 3));
    db.close();
}

// A database over several files is new only when every one of them is
// empty: an emptied first segment beside segments that hold data is damage,
// refused with the other segments left as they are.
TEST(StorageFile, EmptiedSegmentIsNotANewDatabase)
{
    std::string desc = temp_path("emptied.desc");
    std::string s1 = temp_path("e1"), s2 = temp_path("e2");
    // The first layout fills four pages of the first segment before going on to the second; the
    // other alternates blocks of 8192 bytes. Both must leave data in the second segment for the
    // check to mean something.
    for (const std::string& layout : { s1 + " 4\n" + s2 + "\n", ".RaidBlockSize 8192\n" + s1 + "\n" + s2 + "\n" }) {
        unlink(s1.c_str());
        unlink(s2.c_str());
        write_text(desc, layout);
        {
            dbDatabase db;
            ASSERT_TRUE(db.open(("@" + desc).c_str()));
            db.setRoot(storage_test::store(db, storage_test::make_record(20000, 4)));
            db.close();
        }
        std::string kept = file_bytes(s2);
        ASSERT_GT(kept.size(), 0u);
        // Emptying the first segment takes the database header with it, while the second keeps its
        // data.
        write_text(s1, "");
        storage_test::error_log::entries().clear();
        dbDatabase db(dbDatabase::dbAllAccess, storage_test::error_log::handler);
        EXPECT_FALSE(db.open(("@" + desc).c_str())) << layout;
        EXPECT_EQ(storage_test::error_log::last(), "2 Header of database file is corrupted");
        // The refused open must not have written a new header into the emptied segment either.
        EXPECT_TRUE(file_bytes(s1).empty());
        EXPECT_TRUE(file_bytes(s2) == kept) << "the segment holding data was written";
    }
}

} // namespace

} // namespace file_test
