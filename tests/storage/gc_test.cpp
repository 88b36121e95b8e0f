#include "dybase_fixture.h"

namespace {

using namespace storage_test;

struct StorageGc : DybaseTest {};

TEST_F(StorageGc, FreesWhatNeitherTheCommitNorTheTransactionReaches)
{
    oid_t leaf = make("Leaf", { { "n", dbInt32, 1 } });
    oid_t holder = make("Holder", { { "ref", dbObjectRef, leaf } });
    oid_t root = make("Root", { { "holder", dbObjectRef, holder } });
    dybase_set_root_object(db, root);
    dybase_commit(db);
    dybase_gc(db);
    EXPECT_EQ(show(leaf), "Leaf{n=4:1,}");

    put(holder, "Holder", { { "ref", dbObjectRef, 0 } });
    dybase_gc(db); // the last commit still reaches the leaf
    EXPECT_FALSE(is_free(leaf));
    dybase_commit(db);
    dybase_gc(db);
    EXPECT_TRUE(is_free(leaf));
    EXPECT_EQ(show(leaf), "");
    dybase_commit(db);
    reopen();
    EXPECT_EQ(show(root), "Root{holder=0:" + std::to_string(holder) + ",}");
    EXPECT_EQ(show(holder), "Holder{ref=0:0,}");
    EXPECT_EQ(check_space(engine()), "");
}

TEST_F(StorageGc, NewObjectsAndClassDescriptorsSurvive)
{
    dybase_set_root_object(db, make("Root", {}));
    dybase_commit(db);
    oid_t loose = make("Loose", { { "x", dbInt32, 5 } });
    oid_t inner = make("Inner", {});
    oid_t outer = make("Outer", { { "inner", dbObjectRef, inner } }); // reached only from a new object
    size_t descriptors = 0;
    for (auto* d = engine().classDescriptors; d; d = d->next)
        descriptors++;
    dybase_gc(db);
    EXPECT_EQ(show(loose), "Loose{x=4:5,}");
    EXPECT_EQ(show(inner), "Inner{}");
    EXPECT_EQ(show(outer), "Outer{inner=0:" + std::to_string(inner) + ",}");
    dybase_commit(db);
    dybase_set_root_object(db, 0);
    dybase_commit(db);
    dybase_gc(db);
    dybase_commit(db);
    EXPECT_EQ(show(loose), "");
    size_t after = 0;
    for (auto* d = engine().classDescriptors; d; d = d->next)
        after++;
    EXPECT_EQ(after, descriptors);
    reopen();
    after = 0;
    for (auto* d = engine().classDescriptors; d; d = d->next)
        after++;
    EXPECT_EQ(after, descriptors);
}

TEST_F(StorageGc, IndexesKeepTheirObjectsOrAreDropped)
{
    oid_t kept = dybase_create_index(db, dbInt32, 1);
    oid_t lost = dybase_create_index(db, dbInt32, 1);
    std::vector<oid_t> keptObjects, lostObjects;
    for (int32_t k = 0; k < 1500; k++) { // several pages each
        keptObjects.push_back(make("Item", { { "k", dbInt32, uint32_t(k) } }));
        lostObjects.push_back(make("Item", { { "k", dbInt32, uint32_t(k) } }));
        dybase_insert_in_index(db, kept, &k, dbInt32, 0, keptObjects.back(), 0);
        dybase_insert_in_index(db, lost, &k, dbInt32, 0, lostObjects.back(), 0);
    }
    dybase_set_root_object(db, make("Root", { { "index", dbIndexRef, kept } }));
    dybase_commit(db);
    std::vector<oid_t> lostPages;
    {
        std::lock_guard<std::mutex> lock(engine().mutex);
        for (oid_t i = dbFirstUserId; i < engine().currIndexSize; i++)
            if (engine().getPos(i) & dbPageObjectFlag)
                lostPages.push_back(i);
    }
    dybase_gc(db);
    dybase_commit(db);
    for (oid_t oid : keptObjects)
        ASSERT_FALSE(is_free(oid));
    for (oid_t oid : lostObjects)
        ASSERT_TRUE(is_free(oid));
    EXPECT_TRUE(is_free(lost));
    size_t freedPages = 0;
    for (oid_t page : lostPages)
        freedPages += is_free(page);
    EXPECT_GT(freedPages, 2u);
    EXPECT_LT(freedPages, lostPages.size());
    EXPECT_EQ(all(kept).size(), 1500u);
    EXPECT_EQ(check_space(engine()), "");
}

TEST_F(StorageGc, LinkedAgainInTheTransactionSurvives)
{
    oid_t obj = make("Thing", { { "v", dbInt32, 42 } });
    oid_t root = make("Root", { { "thing", dbObjectRef, obj } });
    dybase_set_root_object(db, root);
    dybase_commit(db);
    put(root, "Root", { { "thing", dbObjectRef, 0 } });
    dybase_commit(db); // unreachable now
    put(root, "Root", { { "thing", dbObjectRef, obj } });
    dybase_gc(db);
    dybase_commit(db);
    reopen();
    EXPECT_EQ(show(obj), "Thing{v=4:42,}");
    dybase_gc(db);
    dybase_commit(db);
    EXPECT_EQ(show(obj), "Thing{v=4:42,}");

    // Unlinked and collected in one transaction, then linked again: the
    // object is still there for it.
    put(root, "Root", { { "thing", dbObjectRef, 0 } });
    dybase_gc(db);
    put(root, "Root", { { "thing", dbObjectRef, obj } });
    dybase_commit(db);
    EXPECT_EQ(show(obj), "Thing{v=4:42,}");
}

TEST_F(StorageGc, CollectsOncePerTransaction)
{
    oid_t obj = make("Thing", {});
    oid_t holder = make("Holder", {});
    dybase_set_root_object(db, make("Root", { { "holder", dbObjectRef, holder } }));
    dybase_commit(db);
    put(holder, "Holder", { { "thing", dbObjectRef, obj } }); // only this transaction reaches it
    dybase_gc(db);
    put(holder, "Holder", {});
    dybase_gc(db); // the second call in this transaction does nothing
    EXPECT_FALSE(is_free(obj));
    dybase_commit(db);
    dybase_gc(db);
    EXPECT_TRUE(is_free(obj));
    dybase_rollback(db); // the collection is undone with its transaction
    EXPECT_FALSE(is_free(obj));
    dybase_gc(db);
    EXPECT_TRUE(is_free(obj));
}

TEST_F(StorageGc, ThresholdCollectsAfterTheOperation)
{
    oid_t root = make("Root", {});
    dybase_set_root_object(db, root);
    std::vector<oid_t> garbage;
    for (int i = 0; i < 100; i++)
        garbage.push_back(make("Garbage", { { "i", dbInt32, uint32_t(i) } }));
    dybase_commit(db);
    dybase_set_gc_threshold(db, 1000);
    oid_t index = dybase_create_index(db, dbInt32, 0); // collects once it is made
    for (oid_t oid : garbage)
        EXPECT_TRUE(is_free(oid));
    put(root, "Root", { { "index", dbIndexRef, index } });
    dybase_commit(db);
    // Page splits allocate past the threshold inside index operations; the
    // collection runs after each operation, never under it.
    for (int32_t k = 0; k < 2000; k++) {
        ASSERT_TRUE(dybase_insert_in_index(db, index, &k, dbInt32, 0, root, 0));
        if (k % 500 == 0)
            dybase_commit(db);
    }
    dybase_commit(db);
    reopen();
    EXPECT_EQ(all(index).size(), 2000u);
    EXPECT_EQ(check_space(engine()), "");
}

TEST_F(StorageGc, DamageStopsTheCollectionBeforeTheSweep)
{
    oid_t garbage = make("Garbage", {});
    oid_t root = make("Root", { { "bad", dbObjectRef, 0x7FFFFFF0 } });
    dybase_set_root_object(db, root);
    dybase_commit(db);
    error_log::entries().clear();
    dybase_gc(db);
    EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
    EXPECT_FALSE(is_free(garbage));
}

} // namespace
