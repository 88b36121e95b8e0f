#pragma once
// The database's view of its storage: one flat array of bytes addressed by
// 32-bit offsets, kept in one file (dbFile), in several concatenated files or
// raw areas (dbMultiFile) or striped over several files (dbRaidFile).
//
// Result codes of every operation: 0 success, -1 fewer bytes transferred than
// asked, any other value the operating system's error number.
#include <cstddef>
#include <cstdint>
#include <mutex>

class dbFile {
public:
    enum dbAttributes { read_only = 1, truncate = 2 };

    dbFile();
    virtual ~dbFile();
    virtual int flush();  // the operating system's file sync
    virtual int close();  // the descriptor stays open when closing fails
    virtual int setSize(size_t size);
    // Positioned transfers; each is one indivisible step under the file's mutex.
    virtual int write(size_t offset, const void* buffer, size_t size);
    virtual int read(size_t offset, void* buffer, size_t size);
    // Syncs the folders holding the file, so that a newly created file's name
    // is as durable as its content.
    virtual int syncFolder();
    // True when the file holds no byte at all: only such a file may become a
    // new database.
    virtual bool isEmpty();

    // Creates the file when missing (mode 0666 before the umask) unless read
    // only. A writable open holds an exclusive advisory lock on the file
    // until it is closed, and gives in_use when another process holds it,
    // in_use_here when another open of this process does.
    int open(const char* path, int attributes);
    static const int in_use;
    static const int in_use_here;
    // Who holds the file for writing, other than this open.
    enum class holder { none, this_process, other_process };
    virtual holder writer();
    const char* name() const { return path; } // null when not opened by path
    // Transfers at the current position, without the mutex.
    int write(const void* buffer, size_t size);
    int read(void* buffer, size_t size);

    static void* allocateBuffer(size_t size);
    static void deallocateBuffer(void* buffer, size_t size);
    // Copies at most length bytes (NUL included) of the text of a result code.
    static void errorText(int code, char* buffer, size_t length);

protected:
    int fd = -1;
    char* path = nullptr;
    std::mutex mutex;

private:
    // The file's identity, kept while this open holds it for writing.
    uint64_t device = 0, inode = 0;
    bool holding = false;
};

// The logical file is the concatenation of segments; everything beyond the
// earlier segments goes to the last one.
class dbMultiFile : public dbFile {
public:
    struct dbSegment {
        const char* name;   // owned by the caller
        uint32_t size;      // in pages; 0 = unbounded, only for the last segment
        uint32_t offs;      // start offset in bytes inside its own file
    };
    struct dbFileSegment : dbFile {
        uint64_t size = 0;  // in bytes
        uint64_t offs = 0;
    };

    ~dbMultiFile() override;
    int open(int count, const dbSegment* segments, int attributes);
    int flush() override;
    int close() override;
    int setSize(size_t size) override;
    int write(size_t offset, const void* buffer, size_t size) override;
    int read(size_t offset, void* buffer, size_t size) override;
    int syncFolder() override;
    holder writer() override;
    // Every segment is empty: one emptied segment beside others that hold
    // data is damage.
    bool isEmpty() override;

protected:
    // Moves size bytes between p and the segments (p is only read when writing).
    virtual int transfer(size_t offset, char* p, size_t size, bool writing);

    dbFileSegment* segment = nullptr;
    int nSegments = 0;
};

// Striping: logical offset x lies in segment (x / B) mod s at position
// offs + x mod B + B * (x / (B * s)).
class dbRaidFile : public dbMultiFile {
public:
    explicit dbRaidFile(size_t blockSize = 1 << 20) : raidBlockSize(blockSize) {}
    int setSize(size_t size) override;

protected:
    int transfer(size_t offset, char* p, size_t size, bool writing) override;

    size_t raidBlockSize;
};

// Opens the files listed by a description file (the database path less its
// leading "@"). Returns the opened file, or null with `error` set to the text
// to report with code 2.
dbFile* dbOpenDescribedFile(const char* descriptionPath, int attributes, const char** error);
