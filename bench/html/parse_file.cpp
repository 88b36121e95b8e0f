// Markup to tree as a whole process: reads a file (or generates about N
// bytes of the throughput benchmarks' markup), builds its document without a
// view, counts the nodes, releases the document and exits. Timed from
// outside against the libxml2 driver beside it (libxml_parse_file.c) on the
// same files.
//   parse_file FILE | parse_file --generate BYTES [--keep OUT.htm]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "generated_markup.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/tag.h"

namespace {
bool read_file(const char* path, std::string& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    out.resize(size > 0 ? size_t(size) : 0);
    bool ok = size >= 0 && std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

long long count_nodes(const html::node* n) {
    long long c = 1;
    if (n->is_element())
        for (const auto& k : static_cast<const html::element*>(n)->children) c += count_nodes(k.get());
    return c;
}
} // namespace

int main(int argc, char** argv) {
    std::string doc;
    if (argc >= 3 && !std::strcmp(argv[1], "--generate")) {
        doc = bench::generate_document(size_t(std::atoll(argv[2])));
        if (argc >= 5 && !std::strcmp(argv[3], "--keep")) {
            FILE* f = std::fopen(argv[4], "wb");
            if (!f) return 2;
            std::fwrite(doc.data(), 1, doc.size(), f);
            std::fclose(f);
            return 0;
        }
    } else if (argc != 2 || !read_file(argv[1], doc)) {
        std::fprintf(stderr, "usage: parse_file FILE | parse_file --generate BYTES [--keep OUT]\n");
        return 2;
    }
    html::init_symbols(true);
    tool::bytes data(reinterpret_cast<const unsigned char*>(doc.data()), doc.size());
    tool::handle<html::document> d = html::load_html(nullptr, data, tool::string("file.htm"));
    std::printf("%lld nodes\n", count_nodes(d));
    return 0;
}
