/*
 * Tests which objects a collection frees and which it must keep. An object stays if it can be
 * reached from the root as last committed or as changed in the current transaction, or if it is
 * new in this transaction or a new object refers to it. For that reason the tests commit after
 * cutting a reference and before expecting the object to be gone. A collection belongs to the
 * transaction it runs in: rollback undoes it, and a second call before the transaction ends does
 * nothing. Several tests finish with check_space, which returns an empty string when the space
 * accounts agree.
 */
#include "dybase_fixture.h"
#include <map>
#include <random>
#include <set>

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
    dybase_commit(db); // a collection that changed nothing still ends with its transaction

    // Storing the holder again cuts the only path to the leaf, but so far only in this
    // transaction.
    put(holder, "Holder", { { "ref", dbObjectRef, 0 } });
    dybase_gc(db); // the last commit still reaches the leaf
    EXPECT_FALSE(is_free(leaf));
    // After this commit neither state reaches the leaf, so the next collection may free it.
    dybase_commit(db);
    dybase_gc(db);
    EXPECT_TRUE(is_free(leaf));
    EXPECT_EQ(show(leaf), "");
    dybase_commit(db);
    // Reading the survivors through a newly opened database shows that the freeing also left the
    // file intact.
    reopen();
    EXPECT_EQ(show(root), "Root{holder=0:" + std::to_string(holder) + ",}");
    EXPECT_EQ(show(holder), "Holder{ref=0:0,}");
    EXPECT_EQ(check_space(engine()), "");
}

TEST_F(StorageGc, NewObjectsAndClassDescriptorsSurvive)
{
    dybase_set_root_object(db, make("Root", {}));
    oid_t unreached = make("Old", {}); // garbage at the commit
    oid_t gone = make("Gone", {});
    dybase_commit(db);
    dybase_deallocate_object(db, gone);
    // The identifier is freed in one transaction and used again in the next, so at the collection
    // the last commit still has it as free while the current state holds a new object.
    dybase_commit(db);
    oid_t loose = make("Loose", { { "x", dbInt32, 5 } });
    EXPECT_EQ(loose, gone); // an identifier of the last commit, used again
    oid_t inner = make("Inner", {});
    oid_t outer = make("Outer", { { "inner", dbObjectRef, inner }, { "old", dbObjectRef, unreached } });
    // Class descriptors are counted before anything is collected; no object refers to them, yet
    // their number must stay the same.
    size_t descriptors = 0;
    for (auto* d = engine().classDescriptors; d; d = d->next)
        descriptors++;
    dybase_gc(db);
    EXPECT_EQ(show(loose), "Loose{x=4:5,}");
    EXPECT_EQ(show(inner), "Inner{}");
    EXPECT_EQ(show(unreached), "Old{}"); // a new object refers to it
    EXPECT_EQ(show(outer), "Outer{inner=0:" + std::to_string(inner) + ",old=0:" + std::to_string(unreached) + ",}");
    dybase_commit(db);
    // With no root and nothing new after the commit, all objects made here become garbage at once.
    dybase_set_root_object(db, 0);
    dybase_commit(db);
    dybase_gc(db);
    dybase_commit(db);
    EXPECT_EQ(show(loose), "");
    size_t after = 0;
    for (auto* d = engine().classDescriptors; d; d = d->next)
        after++;
    EXPECT_EQ(after, descriptors);
    // The list is built anew on opening, so this count shows that the descriptors are also still
    // in the file.
    reopen();
    after = 0;
    for (auto* d = engine().classDescriptors; d; d = d->next)
        after++;
    EXPECT_EQ(after, descriptors);
}

TEST_F(StorageGc, IndexesKeepTheirObjectsOrAreDropped)
{
    // Both indexes get the same keys and objects of the same kind; the root will refer to only
    // one, and that is the only difference between them.
    oid_t kept = dybase_create_index(db, dbInt32, 1);
    oid_t lost = dybase_create_index(db, dbInt32, 1);
    std::vector<oid_t> keptObjects, lostObjects;
    for (int32_t k = 0; k < 1500; k++) { // several pages each
        keptObjects.push_back(make("Item", { { "k", dbInt32, uint32_t(k) } }));
        lostObjects.push_back(make("Item", { { "k", dbInt32, uint32_t(k) } }));
        dybase_insert_in_index(db, kept, &k, dbInt32, 0, keptObjects.back(), 0);
        dybase_insert_in_index(db, lost, &k, dbInt32, 0, lostObjects.back(), 0);
    }
    // The root names the index alone, so the collector has to go through its entries to find the
    // 1500 objects.
    dybase_set_root_object(db, make("Root", { { "index", dbIndexRef, kept } }));
    dybase_commit(db);
    // Despite the name, this list takes in the pages of both indexes. That is why some of them,
    // but not all, must be free after the collection.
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
    // The last commit does not reach the object, so only the root as stored in this transaction
    // keeps it alive.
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
    // The last commit still reaches the object, so this collection has to leave it alone although
    // the transaction has cut it.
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
    // With the reference gone a fresh collection would free the object, so its survival below
    // shows that the second call did not run.
    put(holder, "Holder", {});
    dybase_gc(db); // the second call in this transaction does nothing
    EXPECT_FALSE(is_free(obj));
    dybase_commit(db);
    dybase_gc(db);
    EXPECT_TRUE(is_free(obj));
    dybase_rollback(db); // the collection is undone with its transaction
    EXPECT_FALSE(is_free(obj));
    // The rollback ended the transaction, so a collection may run again and frees the object once
    // more.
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
    // The new index is not referred to by anything yet; it outlives this collection because it was
    // made in the current transaction.
    oid_t index = dybase_create_index(db, dbInt32, 0); // collects once it is made
    for (oid_t oid : garbage)
        EXPECT_TRUE(is_free(oid));
    put(root, "Root", { { "index", dbIndexRef, index } });
    dybase_commit(db);
    // Page splits allocate past the threshold inside index operations; the
    // collection runs after each operation, never under it.
    for (int32_t k = 0; k < 2000; k++) {
        ASSERT_TRUE(dybase_insert_in_index(db, index, &k, dbInt32, 0, root, 0));
        // A transaction collects at most once, so the commits in between give later inserts the
        // chance to set off further collections.
        if (k % 500 == 0)
            dybase_commit(db);
    }
    dybase_commit(db);
    reopen();
    EXPECT_EQ(all(index).size(), 2000u);
    EXPECT_EQ(check_space(engine()), "");
}

// Random graphs edited over many transactions, with collections at random
// moments: every object the model reaches after a commit reads back intact,
// and what was unreachable at a commit is gone after the next collection.
TEST_F(StorageGc, NeverFreesAReachableObject)
{
    // The fixed seed makes every run perform the same edits, so a failure can be repeated.
    std::mt19937 rng(7);
    std::map<oid_t, std::vector<uint32_t>> model; // object -> its three references
    auto store = [&](oid_t oid) {
        const std::vector<uint32_t>& r = model[oid];
        put(oid, "Node", { { "a", dbObjectRef, r[0] }, { "b", dbObjectRef, r[1] }, { "c", dbObjectRef, r[2] } });
    };
    auto reachable = [&] {
        std::set<oid_t> seen;
        std::vector<oid_t> todo = { dybase_get_root_object(db) };
        while (!todo.empty()) {
            oid_t o = todo.back();
            todo.pop_back();
            // Reference 0 means none, and an object already seen is not followed again, which ends
            // the walk on cyclic graphs.
            if (o == 0 || !seen.insert(o).second)
                continue;
            for (uint32_t r : model.at(o))
                todo.push_back(r);
        }
        return seen;
    };
    // Any object in the model may be linked again, even one just cut: it was reachable at the last
    // commit or is new in this transaction, so a collection during the edits cannot have freed it.
    auto pick = [&] {
        auto i = model.begin();
        std::advance(i, rng() % model.size());
        return i->first;
    };
    oid_t root = dybase_allocate_object(db);
    model[root] = { 0, 0, 0 };
    store(root);
    dybase_set_root_object(db, root);
    for (int transaction = 0; transaction < 60; transaction++) {
        std::vector<oid_t> cut; // objects whose references this transaction overwrote
        for (int edit = 0; edit < 20; edit++) {
            oid_t from = pick();
            uint32_t& slot = model[from][rng() % 3];
            if (slot != 0)
                cut.push_back(slot);
            if (rng() % 3 == 0) { // a new object in a random slot
                oid_t fresh = dybase_allocate_object(db);
                // The entry comes first because store takes the references from the model.
                model[fresh] = { 0, 0, 0 };
                store(fresh);
                model[from][rng() % 3] = fresh;
            } else if (!cut.empty() && rng() % 2 == 0) { // link again what an earlier edit cut
                slot = cut[rng() % cut.size()];
            } else { // relink to any known object, reachable or not, or cut
                slot = rng() % 4 == 0 ? 0 : pick();
            }
            store(from);
            // Collecting between edits lets a later edit of the same transaction link an object
            // that nothing reached when the collection ran.
            if (rng() % 10 == 0)
                dybase_gc(db);
        }
        if (rng() % 5 == 0) {
            dybase_rollback(db);
            reopen();
            // Back to the last commit: rebuild the model from the file.
            std::map<oid_t, std::vector<uint32_t>> back;
            for (auto& [oid, refs] : model) {
                std::string text = show(oid);
                // Objects made in the transaction that was rolled back cannot be loaded and drop
                // out of the model.
                if (text.empty())
                    continue;
                std::vector<uint32_t> r;
                // Each reference prints as "=0:" and its number, so "Node{a=0:5000,b=0:0,c=0:0,}"
                // gives 5000, 0 and 0; stoul stops at the comma.
                for (size_t at = 0; (at = text.find("=0:", at)) != std::string::npos; at += 3)
                    r.push_back(uint32_t(std::stoul(text.substr(at + 3))));
                back[oid] = r;
            }
            model = back;
            continue;
        }
        dybase_commit(db);
        // The reachable set is taken straight after the commit, so it describes exactly the graph
        // that the next collection must keep.
        std::set<oid_t> live = reachable();
        for (oid_t o : live) {
            const std::vector<uint32_t>& r = model.at(o);
            ASSERT_EQ(show(o), "Node{a=0:" + std::to_string(r[0]) + ",b=0:" + std::to_string(r[1]) + ",c=0:" + std::to_string(r[2]) + ",}");
        }
        dybase_gc(db);
        dybase_commit(db);
        for (auto i = model.begin(); i != model.end();) {
            if (live.count(i->first)) {
                ++i;
                continue;
            }
            // Once checked, a freed object leaves the model, because its identifier may be given
            // to a new one and must not be linked as the old.
            ASSERT_TRUE(is_free(i->first)) << i->first;
            i = model.erase(i);
        }
    }
    EXPECT_EQ(check_space(engine()), "");
}

TEST_F(StorageGc, DamageStopsTheCollectionBeforeTheSweep)
{
    oid_t garbage = make("Garbage", {});
    // The root refers to an identifier far beyond those in use, so following the reference fails.
    oid_t root = make("Root", { { "bad", dbObjectRef, 0x7FFFFFF0 } });
    dybase_set_root_object(db, root);
    dybase_commit(db);
    error_log::entries().clear();
    dybase_gc(db);
    EXPECT_EQ(error_log::last(), "4 Bad object descriptor");
    // The object is unreachable and would normally be freed; it remains because the marking was
    // incomplete and nothing may be freed on the strength of it.
    EXPECT_FALSE(is_free(garbage));
}

} // namespace
