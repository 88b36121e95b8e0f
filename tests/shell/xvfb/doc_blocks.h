#pragma once
// The complete programs of the guide (docs/*.md), for the tests that run
// them. A fenced block whose info string names a file after its language
// ("```html hello/index.htm") is part of a complete application: the blocks
// of one page are written into one folder at their paths, and every page and
// every script outside a page's folder is started.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace docs_test {

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

struct doc_block {
    std::string path, text;
};

inline std::vector<doc_block> complete_blocks(const std::string& markdown) {
    std::vector<doc_block> blocks;
    std::istringstream in(markdown);
    std::string line;
    bool open = false, in_other = false;
    static const std::regex fence(R"(^```(\w+)\s+(\S+)\s*$)");
    while (std::getline(in, line)) {
        std::smatch m;
        if (open) {
            if (line.rfind("```", 0) == 0) open = false;
            else blocks.back().text += line + "\n";
        } else if (in_other) {
            if (line.rfind("```", 0) == 0) in_other = false;
        } else if (std::regex_match(line, m, fence)) {
            blocks.push_back({m[2].str(), {}});
            open = true;
        } else if (line.rfind("```", 0) == 0) {
            in_other = true;
        }
    }
    return blocks;
}

// Writes the blocks of one page of the guide (its file name in docs/) under
// `dir`; answers how many.
inline int write_blocks(const char* docs_dir, const char* page, const std::filesystem::path& dir) {
    int n = 0;
    for (const doc_block& b : complete_blocks(read_file(std::filesystem::path(docs_dir) / page))) {
        write_file(dir / b.path, b.text);
        ++n;
    }
    return n;
}

} // namespace docs_test
