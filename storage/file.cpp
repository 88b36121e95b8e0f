#include "storage/file.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sanitizer/asan_interface.h>
#include <string>
#include <unistd.h>
#include <vector>

dbFile::dbFile() = default;

dbFile::~dbFile()
{
    close();
    free(path);
}

const int dbFile::in_use = EWOULDBLOCK;
const int dbFile::in_use_here = EALREADY;

namespace {

// The files this process holds open for writing, by device and inode: the
// lock alone cannot tell a second open of this process from another
// process's.
struct held_files {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, uint64_t>> files;

    static held_files& all()
    {
        static held_files* one = new held_files; // note: lives to the end of the process
        return *one;
    }
    bool has(uint64_t device, uint64_t inode)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& f : files)
            if (f.first == device && f.second == inode)
                return true;
        return false;
    }
};

} // namespace

int dbFile::open(const char* name, int attributes)
{
    bool writing = !(attributes & read_only);
    int f = ::open(name, (writing ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0666);
    if (f < 0)
        return errno;
    // One writer at a time: a second one would take the first one's open
    // transaction for the remains of a crash and undo it under its feet. The
    // lock goes with the descriptor. File systems without locks keep working
    // as before.
    int rc = 0;
    struct stat st {};
    fstat(f, &st);
    device = uint64_t(st.st_dev);
    inode = uint64_t(st.st_ino);
    if (writing) {
        int locked;
        while ((locked = flock(f, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0 && errno == EWOULDBLOCK)
            rc = held_files::all().has(device, inode) ? in_use_here : in_use;
    }
    // Emptied only once the lock is held: the holder's data stays untouched.
    if (rc == 0 && writing && (attributes & truncate) && ftruncate(f, 0) != 0)
        rc = errno;
    if (rc != 0) {
        ::close(f);
        return rc;
    }
    fd = f;
    free(path);
    path = strdup(name);
    if (writing) {
        held_files& held = held_files::all();
        std::lock_guard<std::mutex> lock(held.mutex);
        held.files.emplace_back(device, inode);
        holding = true;
    }
    return 0;
}

dbFile::holder dbFile::writer()
{
    if (fd < 0)
        return holder::none;
    if (!holding && held_files::all().has(device, inode))
        return holder::this_process;
    int rc;
    while ((rc = flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0)
        return errno == EWOULDBLOCK ? holder::other_process : holder::none;
    flock(fd, LOCK_UN);
    return holder::none;
}

int dbFile::close()
{
    if (fd < 0)
        return 0;
    if (holding) {
        held_files& held = held_files::all();
        std::lock_guard<std::mutex> lock(held.mutex);
        auto& files = held.files;
        for (size_t i = 0; i < files.size(); i++)
            if (files[i].first == device && files[i].second == inode) {
                files.erase(files.begin() + ptrdiff_t(i));
                break;
            }
        holding = false;
    }
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    fd = -1; // note: after EINTR the descriptor is gone on Linux; closing again could hit another file
    return 0;
}

int dbFile::flush()
{
    return fsync(fd) == 0 ? 0 : errno;
}

int dbFile::setSize(size_t size)
{
    return ftruncate(fd, off_t(size)) == 0 ? 0 : -1;
}

int dbFile::syncFolder()
{
    if (!path)
        return 0;
    std::string folder(path);
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    int rc = fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    return rc;
}

bool dbFile::isEmpty()
{
    char first;
    return read(0, &first, 1) == -1;
}

// Transfers retry interrupted and partial calls; end of file before the last
// byte is a short transfer (-1). call(p, n, offset) is one system call.
template <class Call> static int transfer_all(Call call, char* p, size_t size, size_t offset)
{
    while (size > 0) {
        ssize_t n = call(p, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return -1;
        p += n, offset += size_t(n), size -= size_t(n);
    }
    return 0;
}

int dbFile::write(size_t offset, const void* buffer, size_t size)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto call = [this](char* p, size_t n, size_t at) { return pwrite(fd, p, n, off_t(at)); };
    return transfer_all(call, static_cast<char*>(const_cast<void*>(buffer)), size, offset);
}

int dbFile::read(size_t offset, void* buffer, size_t size)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto call = [this](char* p, size_t n, size_t at) { return pread(fd, p, n, off_t(at)); };
    return transfer_all(call, static_cast<char*>(buffer), size, offset);
}

int dbFile::write(const void* buffer, size_t size)
{
    auto call = [this](char* p, size_t n, size_t) { return ::write(fd, p, n); };
    return transfer_all(call, static_cast<char*>(const_cast<void*>(buffer)), size, 0);
}

int dbFile::read(void* buffer, size_t size)
{
    auto call = [this](char* p, size_t n, size_t) { return ::read(fd, p, n); };
    return transfer_all(call, static_cast<char*>(buffer), size, 0);
}

// A page cache of 2 MiB or more is mapped on huge page bounds and asks for
// huge pages: first touching it then costs one fault per 2 MiB instead of
// one per page, which on a virtual machine was a fifth of writing a new
// database. Smaller buffers come from the heap.
namespace {
constexpr size_t huge_page = size_t(2) << 20;

size_t mapped_size(size_t size) { return (size + huge_page - 1) & ~(huge_page - 1); }
} // namespace

void* dbFile::allocateBuffer(size_t size)
{
    if (size < huge_page)
        return malloc(size);
    size_t length = mapped_size(size);
    // Over-map by one huge page, then trim both ends to the aligned part.
    void* p = mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(p);
    uintptr_t aligned = (start + huge_page - 1) & ~uintptr_t(huge_page - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    if (size_t tail = start + length + huge_page - (aligned + length))
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE); // a hint: refused, pages stay small
    // The rounding beyond size is no one's: the address sanitizer reports a
    // touch there as it would past the end of a heap block.
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(aligned + size), length - size);
    return reinterpret_cast<void*>(aligned);
}

void dbFile::deallocateBuffer(void* buffer, size_t size)
{
    if (size < huge_page)
        free(buffer);
    else if (buffer) {
        ASAN_UNPOISON_MEMORY_REGION(buffer, mapped_size(size));
        munmap(buffer, mapped_size(size));
    }
}

void dbFile::errorText(int code, char* buffer, size_t length)
{
    if (length == 0)
        return;
    const char* text = code == 0 ? "No error" : code == -1 ? "Transfer less bytes than specified" : strerror(code);
    strncpy(buffer, text, length - 1);
    buffer[length - 1] = '\0';
}

// ---- concatenated segments

dbMultiFile::~dbMultiFile()
{
    close();
}

int dbMultiFile::open(int count, const dbSegment* segments, int attributes)
{
    segment = new dbFileSegment[count];
    nSegments = count;
    for (int i = count; --i >= 0;) {
        segment[i].size = uint64_t(segments[i].size) * 4096;
        segment[i].offs = segments[i].offs;
        int rc = segment[i].open(segments[i].name, attributes);
        if (rc != 0) {
            delete[] segment;
            segment = nullptr;
            nSegments = 0;
            return rc;
        }
    }
    return 0;
}

int dbMultiFile::flush()
{
    for (int i = nSegments; --i >= 0;)
        if (int rc = segment[i].flush())
            return rc;
    return 0;
}

int dbMultiFile::close()
{
    for (int i = nSegments; --i >= 0;)
        if (int rc = segment[i].close())
            return rc;
    delete[] segment;
    segment = nullptr;
    nSegments = 0;
    return 0;
}

dbFile::holder dbMultiFile::writer()
{
    for (int i = 0; i < nSegments; i++)
        if (holder h = segment[i].writer(); h != holder::none)
            return h;
    return holder::none;
}

int dbMultiFile::syncFolder()
{
    for (int i = 0; i < nSegments; i++)
        if (int rc = segment[i].syncFolder())
            return rc;
    return 0;
}

bool dbMultiFile::isEmpty()
{
    char first;
    for (int i = 0; i < nSegments; i++)
        if (segment[i].read(size_t(segment[i].offs), &first, 1) != -1)
            return false;
    return true;
}

int dbMultiFile::setSize(size_t) { return 0; }

static int move_bytes(dbFile& f, size_t at, char* p, size_t n, bool writing)
{
    return writing ? f.write(at, p, n) : f.read(at, p, n);
}

int dbMultiFile::transfer(size_t offset, char* p, size_t size, bool writing)
{
    int i = 0;
    while (i < nSegments - 1 && offset >= segment[i].size)
        offset -= segment[i++].size;
    while (size > 0) {
        size_t n = size;
        if (i < nSegments - 1 && offset + n > segment[i].size)
            n = size_t(segment[i].size - offset);
        if (int rc = move_bytes(segment[i], segment[i].offs + offset, p, n, writing))
            return rc;
        p += n;
        size -= n;
        offset = 0;
        i++;
    }
    return 0;
}

int dbMultiFile::write(size_t offset, const void* buffer, size_t size)
{
    return transfer(offset, static_cast<char*>(const_cast<void*>(buffer)), size, true);
}

int dbMultiFile::read(size_t offset, void* buffer, size_t size)
{
    return transfer(offset, static_cast<char*>(buffer), size, false);
}

// ---- striped segments

int dbRaidFile::setSize(size_t) { return 0; }

int dbRaidFile::transfer(size_t offset, char* p, size_t size, bool writing)
{
    size_t b = raidBlockSize, s = size_t(nSegments);
    while (size > 0) {
        size_t inBlock = offset % b;
        size_t n = b - inBlock < size ? b - inBlock : size;
        dbFileSegment& seg = segment[(offset / b) % s];
        if (int rc = move_bytes(seg, seg.offs + inBlock + b * (offset / (b * s)), p, n, writing))
            return rc;
        p += n;
        offset += n;
        size -= n;
    }
    return 0;
}

// ---- description files

namespace {

const int max_segments = 64;

// Whitespace-separated tokens of at most PATH_MAX bytes.
class description_reader {
public:
    explicit description_reader(FILE* f) : file(f) {}
    // false at the end; `too_long` set when a token exceeds the bound
    bool next(std::string& token)
    {
        token.clear();
        int c;
        while ((c = fgetc(file)) != EOF && isspace(c)) {}
        while (c != EOF && !isspace(c)) {
            if (token.size() >= PATH_MAX) {
                too_long = true;
                return false;
            }
            token.push_back(char(c));
            c = fgetc(file);
        }
        return !token.empty();
    }
    bool too_long = false;
private:
    FILE* file;
};

enum class number_token { none, fits, out_of_range };

// A token of an optional sign and decimal digits is a number; one that does
// not fit a long long is still a number, never a file name.
number_token parse_number(const std::string& s, long long& out)
{
    size_t digits = s.find_first_not_of("+-") == 1 ? 1 : 0;
    if (s.size() <= digits || s.find_first_not_of("0123456789", digits) != std::string::npos)
        return number_token::none;
    errno = 0;
    out = strtoll(s.c_str(), nullptr, 10);
    return errno == 0 ? number_token::fits : number_token::out_of_range;
}

struct described_segment {
    std::string name;
    bool has_size = false;
    long long size = 0;
    long long offs = 0;
};

} // namespace

dbFile* dbOpenDescribedFile(const char* descriptionPath, int attributes, const char** error)
{
    FILE* f = fopen(descriptionPath, "r");
    if (!f) {
        *error = "Failed to open database configuration file";
        return nullptr;
    }
    description_reader reader(f);
    std::vector<described_segment> segments;
    bool raid = false, first = true;
    long long blockSize = 1 << 20;
    const char* fault = nullptr;
    std::string token, lookahead;
    bool pending = reader.next(token);
    while (pending && !fault) {
        described_segment entry;
        entry.name = token;
        pending = reader.next(lookahead);
        number_token number = pending ? parse_number(lookahead, entry.size) : number_token::none;
        if (number == number_token::out_of_range) {
            fault = "Invalid segment size";
            break;
        }
        if (number == number_token::fits) {
            entry.has_size = true;
            pending = reader.next(token);
        } else
            token = lookahead;
        if (first && !entry.has_size)
            raid = true;
        first = false;
        if (entry.name == ".RaidBlockSize") {
            if (raid || !entry.has_size)
                fault = "segment size should not be specified for raid";
            else if (entry.size < 1 || entry.size > (1LL << 31))
                fault = "Invalid segment size";
            else
                raid = true, blockSize = entry.size;
            continue;
        }
        size_t bracket = entry.name.find('[');
        if (bracket != std::string::npos) {
            char* end;
            errno = 0;
            entry.offs = strtoll(entry.name.c_str() + bracket + 1, &end, 10);
            if (errno != 0 || entry.offs < 0 || entry.offs > UINT32_MAX)
                fault = "Invalid segment offset";
            entry.name.resize(bracket);
        }
        if (fault)
            break;
        if (raid && entry.has_size)
            fault = "segment size should not be specified for raid";
        else if (!raid && !segments.empty() && !segments.back().has_size)
            fault = "Segment size was not specified";
        else if (entry.has_size && (entry.size <= 0 || entry.size > (1LL << 20)))
            fault = "Invalid segment size";
        else if (segments.size() == max_segments)
            fault = "Too much segments";
        segments.push_back(entry);
    }
    if (reader.too_long && !fault)
        fault = "Segment file name is too long";
    fclose(f);
    if (!fault && segments.empty())
        fault = "File should have at least one segment";
    if (fault) {
        *error = fault;
        return nullptr;
    }
    if (segments.size() == 1)
        raid = false;
    std::vector<dbMultiFile::dbSegment> list;
    for (size_t i = 0; i < segments.size(); i++) {
        // Sizes given before a ".RaidBlockSize" entry are ignored by striping.
        uint32_t pages = !raid && segments[i].has_size ? uint32_t(segments[i].size) : 0;
        list.push_back({ segments[i].name.c_str(), pages, uint32_t(segments[i].offs) });
    }
    dbMultiFile* file = raid ? new dbRaidFile(size_t(blockSize)) : new dbMultiFile;
    if (int rc = file->open(int(list.size()), list.data(), attributes); rc != 0) {
        delete file;
        *error = rc == dbFile::in_use ? "A segment file of the database is open for writing in another process"
            : rc == dbFile::in_use_here ? "A segment file of the database is already open for writing in this process"
                                        : "Failed to create database file";
        return nullptr;
    }
    return file;
}
