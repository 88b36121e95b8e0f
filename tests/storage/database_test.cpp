#include "storage/database.h"
#include "storage/hashtable.h"
#include "storage_fixture.h"
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace storage_test;


std::vector<uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

// What the disk's file holds once reopened: the root and its record.
std::pair<oid_t, std::vector<uint8_t>> reopened(const std::vector<uint8_t>& image)
{
    dbDatabase again;
    if (!again.open(new memory_file(disk_with(image))))
        return {};
    oid_t root = again.getRoot();
    return { root, load(again, root) };
}

// What a reopened disk image holds: its root and the records of ids.
std::pair<oid_t, std::vector<std::vector<uint8_t>>> reopened_all(const std::vector<uint8_t>& image, const std::vector<oid_t>& ids)
{
    dbDatabase again;
    if (!again.open(new memory_file(disk_with(image))))
        return {};
    std::pair<oid_t, std::vector<std::vector<uint8_t>>> held { again.getRoot(), {} };
    for (oid_t id : ids)
        held.second.push_back(load(again, id));
    return held;
}

struct StorageDatabase : testing::Test {
    void SetUp() override { error_log::entries().clear(); }
};

TEST_F(StorageDatabase, EmptyFileBecomesANewDatabase)
{
    std::string path = temp_db_path("new.db");
    close(::open(path.c_str(), O_CREAT | O_WRONLY, 0666));
    {
        dbDatabase db(dbDatabase::dbReadOnly, error_log::handler);
        EXPECT_FALSE(db.open(path.c_str()));
        EXPECT_EQ(error_log::last(), "2 Can not open uninitialized file in read only mode");
        dbDatabase quiet(dbDatabase::dbReadOnly);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(quiet.open(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error 2: Can not open uninitialized file in read only mode\n");
    }
    // Both formats: the compact one marks 8-byte quanta in the bitmap.
    for (bool compact : { false, true }) {
        SCOPED_TRACE(compact);
        unlink(path.c_str());
        dbDatabase db(dbDatabase::dbAllAccess, error_log::handler);
        db.createCompact = compact;
        ASSERT_TRUE(db.open(path.c_str()));
        db.close();
        std::vector<uint8_t> f = file_bytes(path);
        ASSERT_EQ(f.size(), 90112u);
        EXPECT_EQ(u32_at(f, 92), compact ? dbFormatCompact : 0u);
        EXPECT_EQ(u32_at(f, 0), 0u);  // curr
        EXPECT_EQ(u32_at(f, 4), 0u);  // dirty
        EXPECT_EQ(u32_at(f, 8), compact ? 2u : 1u); // initialized
        for (int r = 0; r < 2; r++) {
            size_t root = 12 + 40 * r;
            EXPECT_EQ(u32_at(f, root + 0), 90112u);
            EXPECT_EQ(u32_at(f, root + 4), r == 0 ? 4096u : 45056u);
            EXPECT_EQ(u32_at(f, root + 8), r == 0 ? 45056u : 4096u);
            EXPECT_EQ(u32_at(f, root + 20), 4099u); // indexUsed
            EXPECT_EQ(u32_at(f, root + 28), 4u);    // bitmapEnd
        }
        for (size_t index : { 4096u, 45056u }) {
            EXPECT_EQ(u32_at(f, index), 4u);
            EXPECT_EQ(u32_at(f, index + 12), 0x15001u);
            for (size_t i = 4; i <= 4098; i++)
                ASSERT_EQ(u32_at(f, index + 4 * i), 4u) << i;
        }
        size_t used = compact ? 1408 : 352;
        for (size_t i = 0; i < used; i++)
            ASSERT_EQ(f[86016 + i], 0xFF) << i;
        EXPECT_EQ(f[86016 + used], 0);
    }
}

TEST_F(StorageDatabase, DamagedHeadersAreRefusedAndLeftUntouched)
{
    std::string path = temp_db_path("damaged.db");
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(path.c_str()));
        db.setRoot(store(db, make_record(200, 1)));
        db.close();
    }
    std::vector<uint8_t> good = file_bytes(path);
    static const struct { size_t at; uint32_t value; const char* error; } cases[] = {
        { 12 + 20, 4098, "2 Header of database file is corrupted" },        // indexUsed of root[0]
        { 4, 2, "2 Header of database file is corrupted" },                 // dirty
        { 0, 2, "2 Database file was corrupted: invalid root index" },      // curr
        { 12 + 16, 5000, "2 Header of database file is corrupted" },        // shadowIndexSize
        { 12 + 28, 5000, "2 Header of database file is corrupted" },        // bitmapEnd
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bad = good;
        uint32_t curr = u32_at(good, 0);
        size_t at = c.at >= 12 ? c.at + 40 * curr : c.at;
        memcpy(bad.data() + at, &c.value, 4);
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bad.data()), bad.size());
        dbDatabase db(dbDatabase::dbAllAccess, error_log::handler);
        EXPECT_FALSE(db.open(path.c_str())) << c.at;
        EXPECT_EQ(error_log::last(), c.error);
        EXPECT_EQ(file_bytes(path), bad) << c.at;
    }
}

// Only a missing or empty file starts a new database: any other file that
// does not read as one is refused, read-only or writable, and left as it is.
TEST_F(StorageDatabase, DamagedFilesAreNeverMadeAnew)
{
    std::string path = temp_db_path("kept.db");
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(path.c_str()));
        for (uint32_t i = 0; i < 1500; i++)
            db.setRoot(store(db, make_record(200, i)));
        db.close();
    }
    std::vector<uint8_t> good = file_bytes(path);
    uint32_t size = u32_at(good, 12 + 40 * u32_at(good, 0));
    ASSERT_NE(size % 4096, 0u); // the committed size ends inside the last page
    ASSERT_EQ(good.size() % 4096, 0u);
    auto zeroed = [&](size_t n) {
        std::vector<uint8_t> b = good;
        memset(b.data(), 0, n);
        return b;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    static const char* const corrupted = "2 Header of database file is corrupted";
    static const char* const shorter = "2 Database file is shorter than its header says";
    const struct { std::vector<uint8_t> bytes; const char* error; } cases[] = {
        { zeroed(1024), corrupted },
        { zeroed(4096), corrupted },
        { std::vector<uint8_t>(100, 0), corrupted },
        { std::vector<uint8_t>(100, 'x'), "2 Database file was corrupted: invalid root index" },
        { std::vector<uint8_t>(4096, 0), corrupted },
        { cut(dbHeaderUsedBytes), shorter }, // a whole header, nothing after it
        { cut(good.size() - 4096), shorter },
        { cut(size), shorter },            // cut at the committed size, inside its last page
    };
    for (auto& c : cases) {
        for (auto access : { dbDatabase::dbAllAccess, dbDatabase::dbReadOnly }) {
            std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
            dbDatabase db(access, error_log::handler);
            EXPECT_FALSE(db.open(path.c_str())) << c.bytes.size();
            EXPECT_EQ(error_log::last(), c.error) << c.bytes.size();
            EXPECT_EQ(file_bytes(path), c.bytes) << c.bytes.size();
        }
    }
}

// A creation cut short at any write or sync leaves a file that the next open
// creates again.
TEST_F(StorageDatabase, CreationCutShortIsDoneAgain)
{
    auto probe = std::make_shared<memory_disk>();
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(new memory_file(probe)));
    }
    for (int k = 1; k <= probe->ops; k++) {
        auto disk = std::make_shared<memory_disk>();
        disk->crash_at = k;
        {
            dbDatabase db(dbDatabase::dbAllAccess, [](int, const char*) {});
            EXPECT_FALSE(db.open(new memory_file(disk))) << k;
        }
        for (bool keep : { false, true }) {
            auto recovered = disk_with(disk->after_crash([&](size_t) { return keep; }));
            dbDatabase db(dbDatabase::dbAllAccess, error_log::handler);
            ASSERT_TRUE(db.open(new memory_file(recovered))) << k << " " << error_log::last();
            oid_t oid = store(db, make_record(300, 5));
            db.setRoot(oid);
            db.close();
            ASSERT_TRUE(db.open(new memory_file(recovered)));
            EXPECT_EQ(load(db, db.getRoot()), make_record(300, 5));
            db.close();
        }
    }
}

// Positions and sizes in the index are checked before the allocator uses
// them: a damaged entry is reported, never followed out of bounds.
TEST_F(StorageDatabase, DamagedIndexEntriesAreReportedAtCommit)
{
    auto base = std::make_shared<memory_disk>();
    {
        dbDatabase db(dbDatabase::dbAllAccess, nullptr, 64, 0x80000, 4099);
        ASSERT_TRUE(db.open(new memory_file(base)));
        db.setRoot(store(db, make_record(100, 1)));
        db.close();
    }
    uint32_t curr = u32_at(base->current, 0);
    uint32_t committedIndex = u32_at(base->current, 12 + 40 * curr + 4);
    static const struct { oid_t oid; uint32_t entry; } cases[] = {
        { 28, 0xFFFFFFFB },   // a page past the end of the 4 GiB the bitmap can describe
        { 28, 0x00100001 },   // a page past the end of the file
        { 28, 0x00000021 },   // a page not on a page boundary
        { 28, 0x00000040 },   // a record inside the header page
        { 28, 0xFFFFFFE0 },   // a record past the end of the file
        { 2, 0x00004008 },    // a record off the 32-byte grid
    };
    for (auto& c : cases) {
        auto disk = disk_with(base->current);
        memcpy(disk->current.data() + committedIndex + 4 * c.oid, &c.entry, 4);
        error_log::entries().clear();
        dbDatabase db(dbDatabase::dbAllAccess, error_log::handler, 64);
        ASSERT_TRUE(db.open(new memory_file(disk)));
        store(db, make_record(5000, 2)); // copies a bitmap page: its index page changes
        EXPECT_THROW(db.commit(), dbException) << std::hex << c.entry;
        EXPECT_EQ(error_log::entries().at(0).first, 4) << std::hex << c.entry;
        EXPECT_TRUE(db.isFailed());
    }
}

TEST_F(StorageDatabase, DirtyMarkIsDurableBeforeTheFirstChange)
{
    auto disk = std::make_shared<memory_disk>();
    dbDatabase db;
    ASSERT_TRUE(db.open(new memory_file(disk)));
    // A new file: a header announcing the creation, sync, bitmap and both
    // index copies, sync, then the initialised header, sync.
    const char* creation = "w0 sync w86016 w4096 w45056 sync w0 sync ";
    EXPECT_EQ(disk->trace, creation);
    db.close();
    EXPECT_EQ(disk->trace, creation); // nothing changed, nothing written
    ASSERT_TRUE(db.open(new memory_file(disk)));
    EXPECT_EQ(u32_at(disk->durable, 4), 0u);
    int syncs = disk->syncs;
    oid_t oid = db.allocate();
    EXPECT_GE(oid, dbFirstUserId);
    EXPECT_EQ(u32_at(disk->durable, 4), 1u);
    EXPECT_GT(disk->syncs, syncs);
    db.close();
    EXPECT_EQ(u32_at(disk->durable, 4), 0u);
    // When the disk has no room for the mark, the change fails and nothing
    // else: the next one writes the mark.
    ASSERT_TRUE(db.open(new memory_file(disk)));
    disk->full_at = disk->ops + 1; // the header's write
    EXPECT_THROW(store(db, make_record(200, 3)), dbException);
    EXPECT_FALSE(db.isFailed());
    db.setRoot(store(db, make_record(200, 4)));
    EXPECT_EQ(u32_at(disk->durable, 4), 1u);
    db.close();
    EXPECT_EQ(reopened(disk->current).second, make_record(200, 4));
    // A sync of the mark that fails stops the database, which keeps its last commit.
    ASSERT_TRUE(db.open(new memory_file(disk)));
    disk->full_at = disk->ops + 2;
    EXPECT_THROW(store(db, make_record(200, 5)), dbException);
    EXPECT_TRUE(db.isFailed());
    db.close();
    EXPECT_EQ(reopened(disk->current).second, make_record(200, 4));
}

TEST_F(StorageDatabase, CommittedRecordsReadBackAfterReopen)
{
    std::string path = temp_db_path("records.db");
    std::map<oid_t, std::vector<uint8_t>> expected;
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(path.c_str()));
        uint32_t seed = 0;
        for (size_t size : { 8, 40, 4000, 4096, 4097, 9000, 70000, 1500000 }) {
            auto r = make_record(size, ++seed);
            expected[store(db, r)] = r;
        }
        db.commit();
        // Rewrites after the commit go to new space; the committed versions are released.
        auto first = expected.begin();
        first->second = make_record(first->second.size(), 99);
        update(db, first->first, first->second);
        db.setRoot(first->first);
        db.close();
    }
    dbDatabase db;
    ASSERT_TRUE(db.open(path.c_str()));
    for (auto& [oid, record] : expected)
        EXPECT_EQ(load(db, oid), record) << oid;
    EXPECT_EQ(db.getRoot(), expected.begin()->first);
    EXPECT_EQ(check_space(db), "");
    db.close();
}

TEST_F(StorageDatabase, RootChangeAloneIsCommitted)
{
    auto disk = std::make_shared<memory_disk>();
    dbDatabase db;
    ASSERT_TRUE(db.open(new memory_file(disk)));
    oid_t a = store(db, make_record(64, 1));
    db.commit();
    db.close();
    ASSERT_TRUE(db.open(new memory_file(disk)));
    db.setRoot(a);
    db.close();
    ASSERT_TRUE(db.open(new memory_file(disk)));
    EXPECT_EQ(db.getRoot(), a);
    db.close();
    // The same with a crash right after the commit instead of a clean close.
    ASSERT_TRUE(db.open(new memory_file(disk)));
    db.setRoot(0);
    db.commit();
    disk->crash_at = disk->ops + 1;
    EXPECT_THROW(db.close(), dbException);
    dbDatabase again;
    ASSERT_TRUE(again.open(new memory_file(disk_with(disk->durable))));
    EXPECT_EQ(again.getRoot(), 0u);
    again.close();
}

TEST_F(StorageDatabase, RollbackRestoresIdentifiersAndDescriptors)
{
    auto disk = std::make_shared<memory_disk>();
    dbDatabase db(dbDatabase::dbAllAccess, error_log::handler);
    ASSERT_TRUE(db.open(new memory_file(disk)));
    db.rollback(); // nothing to undo, no descriptors
    std::string text1("Point\0x\0y\0", 10), text2("Line\0a\0", 7);
    oid_t kept = store(db, make_record(48, 1));
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        db.findClassDescriptor(text1.data(), text1.size());
    }
    db.setRoot(kept);
    db.commit();
    auto before = snapshot(db);

    oid_t a = db.allocate(), b = db.allocate();
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        db.findClassDescriptor(text2.data(), text2.size());
    }
    update(db, kept, make_record(48, 2));
    db.freeObject(kept);
    db.rollback();
    EXPECT_EQ(snapshot(db), before);
    EXPECT_EQ(db.allocate(), a);
    EXPECT_EQ(db.allocate(), b);
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        EXPECT_EQ(hashtable_get(db.classSigHash, text2.data(), int(text2.size())), nullptr);
        ASSERT_NE(db.findClassDescriptor(text1.data(), text1.size()), nullptr);
        EXPECT_STREQ(db.classDescriptors->className, "Point");
        ASSERT_EQ(db.classDescriptors->nFields, 2);
        EXPECT_STREQ(db.classDescriptors->fields[1], "y");
        EXPECT_EQ(db.classDescriptors->next, nullptr);
    }
    // Freed identifiers come back last in, first out.
    db.freeObject(a);
    db.freeObject(b);
    EXPECT_EQ(db.allocate(), b);
    EXPECT_EQ(db.allocate(), a);
    db.commit();
    db.close();
    // Descriptors are loaded at open, newest first.
    ASSERT_TRUE(db.open(new memory_file(disk)));
    {
        std::lock_guard<std::mutex> lock(db.mutex);
        ASSERT_NE(db.classDescriptors, nullptr);
        EXPECT_STREQ(db.classDescriptors->className, "Point");
    }
    EXPECT_EQ(error_log::entries().size(), 0u);
    db.close();
}

TEST_F(StorageDatabase, IdentifierCommittedWithoutARecordOwnsNoSpace)
{
    auto disk = std::make_shared<memory_disk>();
    dbDatabase db;
    ASSERT_TRUE(db.open(new memory_file(disk)));
    oid_t bare = db.allocate();
    db.commit();
    {
        // Storing to it for the first time, as the object store does.
        std::lock_guard<std::mutex> lock(db.mutex);
        auto r = make_record(100, 5);
        offs_t pos = db.allocate(r.size(), 0);
        db.setPos(bare, pos | dbModifiedFlag);
        db.pool.put(pos, r.data(), r.size());
    }
    db.commit();
    EXPECT_EQ(check_space(db), ""); // the header page is still marked in use
    db.close();
}

// A database whose root a is committed, with b stored and made the root in
// the open transaction: a commit's worth of writes ahead.
struct pending_commit {
    std::shared_ptr<memory_disk> disk = std::make_shared<memory_disk>();
    std::unique_ptr<dbDatabase> db = std::make_unique<dbDatabase>(dbDatabase::dbAllAccess, error_log::handler);
    oid_t a = 0, b = 0;
    pending_commit()
    {
        EXPECT_TRUE(db->open(new memory_file(disk)));
        a = store(*db, make_record(100, 1));
        db->setRoot(a);
        db->commit();
        b = store(*db, make_record(5000, 2)); // copies a bitmap page: its index page changes
        db->setRoot(b);
    }
    int commit_ops()
    {
        int before = disk->ops;
        db->commit();
        return disk->ops - before;
    }
};

// The kinds of a commit's writes and syncs, in order: "w<offset>" or "sync".
std::vector<std::string> commit_op_kinds()
{
    pending_commit p;
    size_t from = p.disk->trace.size();
    p.commit_ops();
    std::vector<std::string> kinds;
    std::istringstream in(p.disk->trace.substr(from));
    for (std::string op; in >> op;)
        kinds.push_back(op);
    return kinds;
}

// Each write or sync of a commit in turn fails as on a full disk. Before the
// header that switches to the new state, a write is undone: the file keeps
// its last commit, the database goes on, and the same changes commit once
// there is room. A failed sync, and a failure at the switch, stop the
// database, and the file holds one whole state.
TEST_F(StorageDatabase, ACommitThatCannotWriteIsUndoneAndCommittedLater)
{
    const std::vector<std::string> kinds = commit_op_kinds();
    int ops = int(kinds.size());
    ASSERT_GT(ops, 3);
    for (int k = 1; k <= ops; k++) {
        pending_commit p;
        error_log::entries().clear();
        p.disk->full_at = p.disk->ops + k;
        EXPECT_THROW(p.db->commit(), dbException) << k;
        ASSERT_FALSE(error_log::entries().empty()) << k;
        EXPECT_NE(error_log::last().find(": No space left on device"), std::string::npos) << error_log::last();
        auto old = std::make_pair(p.a, make_record(100, 1)), changed = std::make_pair(p.b, make_record(5000, 2));
        if (k >= ops - 1) { // the switching header and its sync
            EXPECT_TRUE(p.db->isFailed()) << k;
            EXPECT_TRUE(p.db->isOutcomeUnknown()) << k;
            auto held = reopened(p.disk->current);
            EXPECT_TRUE(held == old || held == changed) << k;
            continue;
        }
        if (kinds[size_t(k - 1)] == "sync") {
            EXPECT_TRUE(p.db->isFailed()) << k;
            EXPECT_FALSE(p.db->isOutcomeUnknown()) << k;
            EXPECT_EQ(reopened(p.disk->current), old) << k;
            continue;
        }
        EXPECT_FALSE(p.db->isFailed()) << k;
        EXPECT_EQ(reopened(p.disk->current), old) << k;
        EXPECT_EQ(p.db->getRoot(), p.b) << k;
        EXPECT_EQ(load(*p.db, p.b), make_record(5000, 2)) << k;
        EXPECT_NO_THROW(p.db->commit()) << k;
        p.db->close();
        EXPECT_EQ(reopened(p.disk->current), changed) << k;
    }
}

// A disk that stays full: every try fails and is undone, the transaction
// still takes changes, and closing keeps the last commit.
TEST_F(StorageDatabase, ADiskThatStaysFullKeepsTheLastCommit)
{
    pending_commit p;
    p.disk->room = p.disk->current.size();
    for (int i = 0; i < 3; i++) {
        EXPECT_THROW(p.db->commit(), dbException);
        EXPECT_FALSE(p.db->isFailed());
        p.db->setRoot(store(*p.db, make_record(3000 + 100 * i, uint32_t(10 + i))));
    }
    EXPECT_THROW(p.db->close(), dbException);
    EXPECT_EQ(reopened(p.disk->current), std::make_pair(p.a, make_record(100, 1)));
}

// A transaction many times the page cache on a disk with no room to grow:
// the pages the cache writes out before the commit cannot be written. The
// transaction goes on, the file keeps its last commit, a commit made while
// the disk is full throws naming the cause and keeps the changes, and once
// there is room they commit whole; closed while still full, the file keeps
// its last commit.
TEST_F(StorageDatabase, PagesThatCannotBeWrittenOutWaitForTheCommit)
{
    enum class room_back { before_commit, after_a_failed_commit, never };
    for (room_back when : { room_back::before_commit, room_back::after_a_failed_commit, room_back::never }) {
        SCOPED_TRACE(int(when));
        error_log::entries().clear();
        auto disk = std::make_shared<memory_disk>();
        dbDatabase db(dbDatabase::dbAllAccess, error_log::handler, 16); // 64 KB of cache
        ASSERT_TRUE(db.open(new memory_file(disk)));
        oid_t a = store(db, make_record(100, 1));
        db.setRoot(a);
        db.commit();
        disk->room = disk->current.size();
        std::vector<oid_t> ids;
        std::vector<std::vector<uint8_t>> records;
        for (uint32_t i = 0; i < 150; i++) { // 450 KB
            records.push_back(make_record(3000, 100 + i));
            ids.push_back(store(db, records.back()));
        }
        db.setRoot(ids.back());
        ASSERT_FALSE(db.isFailed()) << error_log::last();
        EXPECT_GT(db.pool.waitingPages(), 50u);
        EXPECT_EQ(reopened(disk->current), std::make_pair(a, make_record(100, 1)));
        for (size_t i = 0; i < ids.size(); i++)
            ASSERT_EQ(load(db, ids[i]), records[i]) << i;
        if (when != room_back::before_commit) {
            EXPECT_THROW(db.commit(), dbException);
            EXPECT_FALSE(db.isFailed());
            EXPECT_NE(error_log::last().find("No space left on device"), std::string::npos) << error_log::last();
            EXPECT_EQ(reopened(disk->current), std::make_pair(a, make_record(100, 1)));
            EXPECT_EQ(load(db, ids[7]), records[7]);
        }
        if (when == room_back::never) {
            EXPECT_THROW(db.close(), dbException);
            EXPECT_EQ(reopened(disk->current), std::make_pair(a, make_record(100, 1)));
            continue;
        }
        disk->room = SIZE_MAX;
        EXPECT_NO_THROW(db.commit());
        EXPECT_EQ(db.pool.waitingPages(), 0u);
        db.close();
        EXPECT_EQ(reopened_all(disk->current, ids), std::make_pair(ids.back(), records));
    }
}

// Once the switching header may have been written, which state the file
// holds is unknown: the database stops and writes nothing more.
TEST_F(StorageDatabase, FailedWritesStopTheDatabase)
{
    int ops = pending_commit().commit_ops();
    pending_commit p;
    auto& db = *p.db;
    auto& disk = p.disk;
    disk->crash_at = disk->ops + ops; // the sync after the switching header fails
    EXPECT_THROW(db.commit(), dbException);
    EXPECT_TRUE(db.isFailed());
    disk->crash_at = 0;
    disk->crashed = false;
    size_t writes = disk->writes.size();
    EXPECT_EQ(db.allocate(), 0u);
    EXPECT_EQ(error_log::entries().back().first, 3);
    db.setRoot(0);
    db.commit();
    db.rollback();
    db.close();
    EXPECT_EQ(disk->writes.size(), writes); // nothing written after the failure
    auto held = reopened(disk->current);
    EXPECT_TRUE(held == std::make_pair(p.a, make_record(100, 1)) || held == std::make_pair(p.b, make_record(5000, 2)));
}

// A sync that fails may have lost the pages it was to make sure of, and a
// sync tried again would say they are written: after one the database
// stops, refuses every change with code 3 and writes nothing more. The file
// keeps its last commit, or, when the sync after the switching header
// failed, holds one of the two states, which only a new open tells.
TEST_F(StorageDatabase, AFailedSyncStopsTheDatabase)
{
    const std::vector<std::string> kinds = commit_op_kinds();
    int stops = 0;
    for (int k = 1; k <= int(kinds.size()); k++) {
        if (kinds[size_t(k - 1)] != "sync")
            continue;
        SCOPED_TRACE(k);
        ++stops;
        pending_commit p;
        error_log::entries().clear();
        p.disk->lost_at = p.disk->ops + k;
        EXPECT_THROW(p.db->commit(), dbException);
        EXPECT_NE(error_log::last().find("Input/output error"), std::string::npos) << error_log::last();
        ASSERT_TRUE(p.db->isFailed());
        const bool at_switch = k == int(kinds.size());
        EXPECT_EQ(p.db->isOutcomeUnknown(), at_switch);
        size_t writes = p.disk->writes.size();
        // Every later change is refused, the same commit tried again too.
        error_log::entries().clear();
        p.db->setRoot(p.a);
        EXPECT_EQ(p.db->allocate(), 0u);
        p.db->commit();
        ASSERT_EQ(error_log::entries().size(), 3u);
        for (const auto& e : error_log::entries())
            EXPECT_EQ(e.first, 3) << e.second;
        EXPECT_NE(error_log::last().find(at_switch ? "whether the file holds that commit" : "recover the last commit"),
            std::string::npos) << error_log::last();
        p.db->close();
        EXPECT_EQ(p.disk->writes.size(), writes);
        auto held = reopened(p.disk->current);
        auto last = std::make_pair(p.a, make_record(100, 1)), tried = std::make_pair(p.b, make_record(5000, 2));
        if (at_switch)
            EXPECT_TRUE(held == last || held == tried);
        else
            EXPECT_EQ(held, last);
    }
    EXPECT_GE(stops, 2); // the sync of the pages and the one after the switch
}

TEST_F(StorageDatabase, ReadOnlyRefusesADirtyFile)
{
    std::string path = temp_db_path("dirty.db");
    auto disk = std::make_shared<memory_disk>();
    {
        dbDatabase db;
        ASSERT_TRUE(db.open(new memory_file(disk)));
        store(db, make_record(64, 1));
        db.commit();
        disk->crash_at = disk->ops + 1; // never closed cleanly
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(disk->durable.data()), disk->durable.size());
    dbDatabase ro(dbDatabase::dbReadOnly, error_log::handler);
    EXPECT_FALSE(ro.open(path.c_str()));
    EXPECT_EQ(error_log::last(), "2 Can not open dirty file in read only mode: " + path
            + " was not closed after its last change; a writable open recovers it");
    dbDatabase rw;
    ASSERT_TRUE(rw.open(path.c_str()));
    rw.close();
    ASSERT_TRUE(ro.open(path.c_str()));
    EXPECT_EQ(ro.currIndexSize, dbFirstUserId + 1u);
    auto before = file_bytes(path);
    EXPECT_EQ(ro.allocate(), 0u);
    EXPECT_EQ(error_log::last(), "3 Database is opened read only");
    ro.close();
    EXPECT_EQ(file_bytes(path), before);
}

TEST_F(StorageDatabase, ClosedDatabaseReportsCodeOne)
{
    dbDatabase db(dbDatabase::dbAllAccess, error_log::handler);
    EXPECT_EQ(db.allocate(), 0u);
    EXPECT_EQ(error_log::last(), "1 Database not opened");
    db.commit();
    db.close();
    EXPECT_EQ(error_log::entries().size(), 3u);
}

TEST(StorageHashtable, PutGetRemove)
{
    hashtable* t = hashtable_create();
    int one = 1, two = 2;
    hashtable_put(t, "key", 3, &one);
    hashtable_put(t, "key", 3, &two);
    hashtable_put(t, "other", 5, &one);
    EXPECT_EQ(hashtable_get(t, "key", 3), &two);
    int count = 0;
    hashtable_each(t, [](const void*, int, void*, void* n) { ++*static_cast<int*>(n); return 0; }, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(hashtable_remove(t, "key", 3), &two);
    EXPECT_EQ(hashtable_get(t, "key", 3), nullptr);
    hashtable_free(t);
}

} // namespace
