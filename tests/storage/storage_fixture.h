#pragma once
// Test doubles for the object database: a file kept in memory that models
// what survives a crash (only synced writes are sure to), and helpers that
// store, read and list records.
#include "storage/database.h"
#include "storage/exception.h"
#include "storage/file.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace storage_test {

// A fresh path in a folder of this process below the test's temporary folder.
inline std::string temp_db_path(const std::string& name)
{
    std::string dir = testing::TempDir() + "storage_db_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0777);
    std::string path = dir + "/" + name;
    unlink(path.c_str());
    return path;
}

// The disk behind memory_file; it outlives the database that used it.
struct memory_disk {
    std::vector<uint8_t> current;  // what reads see
    std::vector<uint8_t> durable;  // what the last sync made sure of
    struct write_op { size_t offset; std::vector<uint8_t> bytes; };
    std::vector<write_op> pending; // writes since the last sync
    std::vector<size_t> writes;    // offsets, in order
    std::string trace;             // "w<offset> " per write, "sync " per sync
    int reads = 0, syncs = 0;
    int ops = 0;                   // writes and syncs so far
    int crash_at = 0;              // the op that fails, and every later one; 0 = none
    bool crashed = false;
    int full_at = 0;               // the op that fails alone, as on a full disk; 0 = none
    size_t room = SIZE_MAX;        // a write that would grow the disk beyond this fails as on a full disk
    int lost_at = 0;               // the op that, if a sync, fails (EIO) and loses the writes since the last sync

    // The error of the next write or sync (of a write ending at end), or 0.
    int fail_next(size_t end = 0)
    {
        if (crashed)
            return EIO;
        ops++;
        if (crash_at != 0 && ops >= crash_at) {
            crashed = true;
            return EIO;
        }
        if (ops == full_at || (end > current.size() && end > room))
            return ENOSPC;
        return 0;
    }
    // The disk after a power loss: the synced state plus those of the
    // pending writes that keep(i) selects.
    template <class Keep> std::vector<uint8_t> after_crash(Keep keep) const
    {
        std::vector<uint8_t> image = durable;
        for (size_t i = 0; i < pending.size(); i++) {
            if (!keep(i))
                continue;
            const write_op& w = pending[i];
            if (image.size() < w.offset + w.bytes.size())
                image.resize(w.offset + w.bytes.size());
            memcpy(image.data() + w.offset, w.bytes.data(), w.bytes.size());
        }
        return image;
    }
};

class memory_file : public dbFile {
public:
    explicit memory_file(std::shared_ptr<memory_disk> disk) : disk(std::move(disk)) {}
    int write(size_t offset, const void* buffer, size_t size) override
    {
        if (int rc = disk->fail_next(offset + size))
            return rc;
        disk->writes.push_back(offset);
        disk->trace += "w" + std::to_string(offset) + " ";
        if (disk->current.size() < offset + size)
            disk->current.resize(offset + size);
        memcpy(disk->current.data() + offset, buffer, size);
        const uint8_t* p = static_cast<const uint8_t*>(buffer);
        disk->pending.push_back({ offset, std::vector<uint8_t>(p, p + size) });
        return 0;
    }
    int read(size_t offset, void* buffer, size_t size) override
    {
        disk->reads++;
        size_t have = offset < disk->current.size() ? std::min(size, disk->current.size() - offset) : 0;
        if (have)
            memcpy(buffer, disk->current.data() + offset, have);
        return have == size ? 0 : -1;
    }
    int flush() override
    {
        if (int rc = disk->fail_next())
            return rc;
        if (disk->ops == disk->lost_at) {
            // As the system may: the pages it could not write are dropped,
            // and a later sync reports nothing of them.
            disk->current = disk->durable;
            disk->pending.clear();
            return EIO;
        }
        disk->syncs++;
        disk->trace += "sync ";
        disk->durable = disk->current;
        disk->pending.clear();
        return 0;
    }
    int close() override { return 0; }
    int setSize(size_t) override { return 0; }
    int syncFolder() override { return 0; }

    std::shared_ptr<memory_disk> disk;
};

inline std::shared_ptr<memory_disk> disk_with(std::vector<uint8_t> image)
{
    auto d = std::make_shared<memory_disk>();
    d->current = d->durable = std::move(image);
    return d;
}

// A file image from text: "size N", then lines "offset count hex", each
// writing the 32 bytes of hex count times from offset on; the rest is zeros.
inline std::vector<uint8_t> image_from_lines(const char* text)
{
    std::istringstream in(text);
    std::string word, hex;
    size_t size = 0, offset, count;
    in >> word >> size;
    std::vector<uint8_t> bytes(size);
    while (in >> offset >> count >> hex)
        for (size_t k = 0; k < count; k++)
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.at(offset + 32 * k + i / 2) = uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
}

// A stored object record of the given total size (at least 8), filled from seed.
inline std::vector<uint8_t> make_record(size_t size, uint32_t seed)
{
    std::vector<uint8_t> r(size);
    uint32_t head[2] = { dbFirstUserId + 7, uint32_t(size) };
    memcpy(r.data(), head, 8);
    for (size_t i = 8; i < size; i++)
        r[i] = uint8_t(seed * 31 + i * 7);
    return r;
}

inline oid_t store(dbDatabase& db, const std::vector<uint8_t>& record)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    return db.allocateObject(record.data());
}

// Rewrites a record of the same size, copy-on-write.
inline void update(dbDatabase& db, oid_t oid, const std::vector<uint8_t>& record)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    dbPutTie tie;
    memcpy(db.putObject(tie, oid), record.data(), record.size());
    tie.reset();
}

inline std::vector<uint8_t> load(dbDatabase& db, oid_t oid)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    uint32_t entry = db.getPos(oid);
    size_t size = db.recordSize(entry);
    dbGetTie tie;
    tie.set(db.pool, entry & ~dbFlagsMask, size);
    return std::vector<uint8_t>(tie.get(), tie.get() + size);
}

// Every stored record of the working state, and the root object (key 0).
inline std::map<oid_t, std::vector<uint8_t>> snapshot(dbDatabase& db)
{
    std::map<oid_t, std::vector<uint8_t>> all;
    all[0] = { uint8_t(db.getRoot()), uint8_t(db.getRoot() >> 8) };
    for (oid_t i = dbFirstUserId; i < db.currIndexSize; i++) {
        uint32_t entry;
        {
            std::lock_guard<std::mutex> lock(db.mutex);
            entry = db.getPos(i);
        }
        if ((entry & dbFreeFlag) || (entry & ~dbFlagsMask) == 0)
            continue;
        all[i] = load(db, i);
    }
    return all;
}

inline bool bit_set(dbDatabase& db, size_t quantum)
{
    uint32_t entry = db.getPos(oid_t(dbFirstBitmapId + quantum / (dbPageSize * 8)));
    uint8_t* page = db.pool.find(entry & ~dbFlagsMask);
    size_t q = quantum % (dbPageSize * 8);
    bool set = (page[q / 8] >> (q % 8)) & 1;
    db.pool.unfix(page);
    return set;
}

// Every live region (records, bitmap pages, both index copies, the header) is
// marked in the working bitmap and no two overlap. Returns the first fault.
inline std::string check_space(dbDatabase& db)
{
    std::lock_guard<std::mutex> lock(db.mutex);
    std::map<size_t, size_t> regions; // offset -> size
    auto add = [&](size_t pos, size_t size) { regions[pos] = size; };
    dbRoot& w = db.workingRoot();
    add(0, dbPageSize);
    add(w.index, 4 * size_t(w.indexSize));
    add(w.shadowIndex, 4 * size_t(w.shadowIndexSize));
    for (oid_t i = dbFirstBitmapId; i < db.currIndexSize; i++) {
        if (i >= w.bitmapEnd && i < dbFirstUserId)
            continue;
        uint32_t entry = db.getPos(i);
        if ((entry & dbFreeFlag) || (entry & ~dbFlagsMask) == 0)
            continue;
        add(entry & ~dbFlagsMask, db.recordSize(entry));
    }
    size_t end = 0;
    for (auto& [pos, size] : regions) {
        if (pos < end)
            return "overlap at " + std::to_string(pos);
        if (pos + size > w.size)
            return "beyond size at " + std::to_string(pos);
        for (size_t q = pos / db.quantum(); q < (pos + size + db.quantum() - 1) / db.quantum(); q++)
            if (!bit_set(db, q))
                return "unmarked region at " + std::to_string(pos);
        end = pos + size;
    }
    return "";
}

// Collects what the database reports.
struct error_log {
    static std::vector<std::pair<int, std::string>>& entries()
    {
        static std::vector<std::pair<int, std::string>> e;
        return e;
    }
    static void handler(int code, const char* message) { entries().emplace_back(code, message); }
    static std::string last() { return entries().empty() ? "" : std::to_string(entries().back().first) + " " + entries().back().second; }
};

} // namespace storage_test
