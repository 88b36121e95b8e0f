// sar-pack FOLDER OUTPUT [INCLUDE [EXCLUDE]]
// Packs every file under FOLDER into the resource archive OUTPUT. INCLUDE and
// EXCLUDE are wildcard masks separated by ";" ("*.css;*.htm"); names are
// relative to FOLDER with "/" between segments.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include "tool/sar.h"

// Answers 2 for wrong usage, 1 when reading, packing or writing fails, and 0 once OUTPUT is in
// place.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: sar-pack FOLDER OUTPUT [INCLUDE [EXCLUDE]]\n");
        return 2;
    }
    struct stat st;
    if (::stat(argv[1], &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "sar-pack: %s is not a folder\n", argv[1]);
        return 1;
    }
    tool::ustring folder(argv[1]), include(argc > 3 ? argv[3] : ""), exclude(argc > 4 ? argv[4] : "");
    // The archive is built beside OUTPUT under another name, so a failed run leaves an earlier
    // OUTPUT as it was.
    std::string tmp = std::string(argv[2]) + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "sar-pack: cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
        return 1;
    }
    bool write_ok = true;
    tool::handle<tool::sar> archive(new tool::sar);
    bool packed = archive->pack(folder, include, exclude, [&](tool::bytes piece) -> unsigned {
        // The full length is answered even after a short write; write_ok carries the failure to
        // the check after the loop of pieces.
        if (piece.length && std::fwrite(piece.start, 1, piece.length, f) != piece.length) write_ok = false;
        return unsigned(piece.length);
    });
    // Buffered data may reach the disk only here, so a full disk can first show up as a failed
    // close.
    if (std::fclose(f) != 0) write_ok = false;
    if (!packed || !write_ok) {
        if (!write_ok) std::fprintf(stderr, "sar-pack: cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
        std::remove(tmp.c_str());
        return 1;
    }
    // On POSIX this replaces an existing OUTPUT in one step.
    if (std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "sar-pack: cannot write %s: %s\n", argv[2], std::strerror(errno));
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
