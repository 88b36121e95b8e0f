// Packed files: the trailer's rules, and files written by assembleExe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "shell/packed.h"

namespace fs = std::filesystem;

namespace {

// Builds the eight bytes that end a packed file: the archive's length, then the marker, each least
// significant byte first. trailer(4) gives 04 00 00 00 ED AF 00 00.
std::string trailer(uint32_t length, uint32_t marker = 0xAFED) {
    std::string t(8, '\0');
    for (int i = 0; i < 4; ++i) {
        t[i] = char(length >> (8 * i));
        t[4 + i] = char(marker >> (8 * i));
    }
    return t;
}

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

tool::ustring u(const fs::path& p) { return tool::ustring(tool::chars(p.string().c_str())); }

} // namespace

TEST(shell_packed, trailer_rules) {
    static const struct {
        std::string file;
        // Without a valid trailer the whole file counts as executable, trailer bytes included: 3 +
        // 4 + 8 = 15 for the other marker. A valid trailer is cut off even when the archive is
        // empty, so "EXE" with trailer(0) gives 3, not 11.
        uint64_t executable, archive; // lengths
    } cases[] = {
        {"EXE" + std::string("ARCH") + trailer(4), 3, 4},
        {"EXE" + trailer(0), 3, 0},                       // an empty archive: not packed
        {"EXEARCH" + trailer(4, 0xAFEE), 15, 0},          // another marker
        {"EXE" + trailer(12), 11, 0},                     // the length word reaches before the file
        {"ARCH" + trailer(4), 0, 4},                      // no executable part at all
        {trailer(0xFFFFFFFF), 8, 0},
        {std::string("\xED\xAF\0\0", 4), 4, 0},           // shorter than a trailer
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        shell::packed_parts p = shell::split_packed(bytes(c.file), c.file.size());
        EXPECT_EQ(p.executable.length, c.executable) << c.file.size();
        EXPECT_EQ(p.archive.length, c.archive) << c.file.size();
        // The parts point into the caller's buffer, so the string must outlive them. An empty
        // archive has null data, not a pointer to its end.
        if (c.archive) EXPECT_EQ(p.archive.data, bytes(c.file) + c.executable);
        else EXPECT_EQ(p.archive.data, nullptr);
    }
}

TEST(shell_packed, assemble_writes_a_runnable_packed_copy) {
    fs::path dir = fs::temp_directory_path() / ("zelto_pack_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string exe(70000, '\0');
    // The step 7 is odd, so the pattern runs through all 256 byte values, zeros and line ends
    // included, before it repeats.
    for (size_t i = 0; i < exe.size(); ++i) exe[i] = char(i * 7 + 1);
    // The temporary stream closes at the end of the statement, so the bytes are on file before
    // anything reads them.
    std::ofstream(dir / "exe", std::ios::binary) << exe;
    ::chmod((dir / "exe").c_str(), 0750);
    std::ofstream(dir / "app.sar", std::ios::binary) << "ARCHIVE BYTES";

    // An input that cannot be read answers -1, and an output that cannot be written answers -2.
    EXPECT_EQ(shell::assembleExe(u(dir / "exe"), u(dir / "missing.sar"), u(dir / "out1")), -1);
    EXPECT_FALSE(fs::exists(dir / "out1"));
    EXPECT_EQ(shell::assembleExe(u(dir / "missing-exe"), u(dir / "app.sar"), u(dir / "out1")), -1);
    EXPECT_EQ(shell::assembleExe(u(dir / "exe"), u(dir / "app.sar"), u(dir / "no" / "out")), -2);
    // Writing over an input would truncate what is being copied.
    EXPECT_EQ(shell::assembleExe(u(dir / "exe"), u(dir / "app.sar"), u(dir / "exe")), -2);
    EXPECT_EQ(read_file(dir / "exe"), exe);

    ASSERT_EQ(shell::assembleExe(u(dir / "exe"), u(dir / "app.sar"), u(dir / "out")), 1);
    std::string out = read_file(dir / "out");
    // 70000 bytes of executable, 13 of archive and 8 of trailer make 70021.
    ASSERT_EQ(out.size(), exe.size() + 13 + 8);
    EXPECT_EQ(out.compare(0, exe.size(), exe), 0);
    struct stat st{};
    ASSERT_EQ(::stat((dir / "out").c_str(), &st), 0);
    // The mask drops the file type bits. The copy takes the executable's own mode, without which
    // it could not be started.
    EXPECT_EQ(st.st_mode & 07777, 0750u);

    shell::packed_executable reader;
    ASSERT_TRUE(reader.read(u(dir / "out").c_str()));
    EXPECT_EQ(reader.parts.executable.length, exe.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.parts.archive.data), reader.parts.archive.length),
              "ARCHIVE BYTES");
    // Packing a packed file again appends a second archive; the last one counts.
    reader.file.close();
    // The executable part is now all 70021 bytes of the first packed file, with its old archive
    // and trailer inside.
    ASSERT_EQ(shell::assembleExe(u(dir / "out"), u(dir / "exe"), u(dir / "out2")), 1);
    shell::packed_executable again;
    ASSERT_TRUE(again.read(u(dir / "out2").c_str()));
    EXPECT_EQ(again.parts.executable.length, out.size());
    EXPECT_EQ(again.parts.archive.length, exe.size());
    fs::remove_all(dir);
}
