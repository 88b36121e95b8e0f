// Zip and Zip.Item: opening archives from bytes and files, reading items,
// iterating, and mounting on the document or the view.
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include "engine/xdomjs/os_modules_fixture.h"
#include "engine/xdomjs/zip_archive.h"
#include "engine/xdomjs/runtime/context.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "tool/zip.h"

namespace xdomjs_test {
namespace zip_class_test {

// Each test starts with two script globals: bytes, the archive as an ArrayBuffer, and z, the same
// archive opened with its password. The tests change neither, and put other archives under names
// of their own.
class zip_class : public os_modules {
protected:
    void SetUp() override {
        os_modules::SetUp();
        // One entry of each kind the tests need: a folder, a plain file with attributes set, and a
        // file encrypted with the password pw. The encrypted one is last, so the entries before it
        // can still be listed without a password.
        archive = make_archive({{"dir/", ""},
                                {"a.txt", "hello zip", nullptr, 0x81a40000u},
                                {"dir/secret.txt", "hidden", "pw"}});
        set_bytes("bytes", archive);
        run("var z = Zip.openData(bytes, 'pw')");
    }
    void TearDown() override {
        // file stays empty unless a test created one, so there is usually nothing to remove.
        if (!file.empty()) std::remove(file.c_str());
        os_modules::TearDown();
    }
    // A global ArrayBuffer holding the bytes.
    void set_bytes(const char* name, const std::string& s) {
        // The buffer is a copy, so the string may be a temporary that dies right after the call.
        // JS_SetPropertyStr takes over the reference to ab, which is why it is not freed here,
        // while the global object's own reference is held by the hvalue.
        JSValue ab = JS_NewArrayBufferCopy(ctx, reinterpret_cast<const uint8_t*>(s.data()), s.size());
        JS_SetPropertyStr(ctx, qjs::hvalue(JS_GetGlobalObject(ctx)).get(), name, ab);
    }
    std::string archive, file;
};

TEST_F(zip_class, empty_and_refused_archives) {
    // Cases share one context and their order counts: the second uses the e made by the first. The
    // 12 bytes begin with the signature of a central directory entry, but a signature alone is not
    // an archive. The getters taken from the prototypes are called on foreign objects and must
    // throw instead of reading them as a Zip or an Item.
    static const script_case cases[] = {
        {"var e = new Zip(); e.length + ' ' + [...e].length", "0 0"},
        {"e.item(0)", "throw RangeError: out of range"},
        {"Zip.openData(new ArrayBuffer(0))", "throw TypeError: not a zip"},
        {"Zip.openData(new Uint8Array([80, 75, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0]))", "throw TypeError: not a zip"},
        {"Zip.openData(42)", "throw TypeError: not a zip"},
        {"Zip.open === Zip.openData", "true"},
        {"Zip.openFile('/no/such/archive.zip')", "throw TypeError: reading file /no/such/archive.zip"},
        {"Zip.openFile('file:///no/such/b.zip')", "throw TypeError: reading file /no/such/b.zip"},
        {"String(z) + ' ' + String(new Zip.Item())", "[object Zip] [object ZipItem]"},
        {"var i = new Zip.Item(); [i.isDir, i.isFile, i.path, i.attributes, i.data.byteLength].join()",
         "false,true,,0,0"},
        {"Zip()", "throw TypeError: must be called with new"},
        {"Object.getOwnPropertyDescriptor(Zip.prototype, 'length').get.call({})", "throw TypeError: Zip was deleted"},
        {"Object.getOwnPropertyDescriptor(Zip.Item.prototype, 'data').get.call(z)",
         "throw TypeError: ZipItem was deleted"},
        {"Object.getOwnPropertyDescriptor(globalThis, 'Zip').enumerable", "false"},
    };
    run_all(cases);
}

// An item declaring more than 256 MB (a bomb of a few bytes) is refused
// before anything is allocated, and the error says why.
TEST_F(zip_class, an_item_past_the_size_limit_is_refused) {
    std::string bomb = make_archive({{"a.txt", "x"}, {"big.bin", "y"}});
    // The second entry's uncompressed size, in its local header and in the
    // central directory, becomes 300 MB.
    const uint32_t size = 300u << 20;
    // Walks through the places where the signature occurs and, at the second (n == 1), overwrites
    // four bytes with the size, lowest byte first, as zip stores numbers. 300 MB is 0x12C00000, so
    // the bytes written are 00 00 C0 12.
    auto patch = [&](const char* signature, size_t size_at) {
        for (size_t at = bomb.find(signature, 0, 4), n = 0; at != std::string::npos;
             at = bomb.find(signature, at + 4, 4), ++n)
            if (n == 1)
                for (int i = 0; i < 4; ++i) bomb[at + size_at + i] = char(size >> (8 * i));
    };
    // The uncompressed size lies 22 bytes into a local header and 24 into a central directory
    // entry. Both copies are changed, so that the two agree and the limit is what refuses the
    // archive.
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    set_bytes("bomb", bomb);
    // The small first item does not save the archive: opening it fails as a whole, and the message
    // names the item at fault.
    EXPECT_EQ(run("Zip.openData(bomb)"), "throw TypeError: zip item \"big.bin\" is larger than the 256 MB limit");
    // Within the limit the same archive reads.
    set_bytes("fine", make_archive({{"a.txt", "x"}, {"big.bin", "y"}}));
    EXPECT_EQ(run("[...Zip.openData(fine)].map(i => i.path).join()"), "a.txt,big.bin");
}

TEST_F(zip_class, items_by_name_index_and_iteration) {
    // Names are matched with their case, and an index must lie from 0 to length - 1. Each read of
    // data makes a new buffer, so a script that changes one does not affect the next. Attributes
    // are signed 32-bit numbers: 0x81a40000 is above 2^31 and reads as -2119958528, which is why
    // the expected value goes through | 0. Later cases use the a set by an earlier one.
    static const script_case cases[] = {
        {"z.length", "3"},
        {"[...z].map(i => i.path).join()", "dir/,a.txt,dir/secret.txt"},
        {"var it = z[Symbol.iterator](); it.next(); it.next(); it.next(); JSON.stringify(it.next())", "{\"done\":true}"},
        // the encrypted entry reads with its password; without it, or with
        // another, it ends the walk and the plain ones before it still read
        {"String.fromCharCode(...new Uint8Array(z.item('dir/secret.txt').data))", "hidden"},
        {"Zip.openData(bytes).length + ' ' + Zip.openData(bytes, 'wrong').length", "2 2"},
        {"var d = z.item('dir/'); [d.isDir, d.isFile, d.data.byteLength].join()", "true,false,0"},
        {"var a = z.item('a.txt'); String.fromCharCode(...new Uint8Array(a.data))", "hello zip"},
        {"a.data !== a.data && a.data.byteLength === 9", "true"},
        {"a.attributes === (0x81a40000 | 0)", "true"},
        {"z.item(1).path", "a.txt"},
        {"z.item('A.TXT')", "throw RangeError: out of range"},
        {"z.item(-1)", "throw RangeError: out of range"},
        {"z.item(z.length)", "throw RangeError: out of range"},
        {"z.item({})", "throw TypeError: name or index"},
        {"z.item()", "throw TypeError: name or index"},
        // typed arrays are bytes too
        {"Zip.openData(new Uint8Array(bytes), 'pw').length", "3"},
    };
    run_all(cases);
}

TEST_F(zip_class, open_file_by_path_and_by_url) {
    char name[] = "/tmp/zip_class_XXXXXX";
    // mkstemp creates the file under a name nobody else has. Its descriptor is not needed, since
    // the content is written by name below.
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // Recorded before anything is written, so TearDown removes the file even if a later step
    // fails.
    file = name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the script opens the file.
    std::ofstream(file, std::ios::binary) << archive;
    std::string paths = "var p = '" + file + "', f1 = Zip.openFile(p, 'pw'), f2 = Zip.openFile('file://' + p, 'pw')";
    run(paths.c_str());
    // The length is returned only if both lists of paths are equal. Otherwise the result is
    // "false", which also fails the comparison.
    EXPECT_EQ(run("[...f1].map(i => i.path).join() === [...f2].map(i => i.path).join() && f1.length"), "3");
}

TEST_F(zip_class, mounted_on_the_document_or_the_view) {
    tool::array<unsigned char> got;
    EXPECT_EQ(run("z.mountTo('arc')"), "true");
    // A mounted item is found under the mount name, a slash and its path in the archive. Without a
    // second argument the mount belongs to the document, so the same lookup on the view below must
    // fail.
    EXPECT_TRUE(w->doc()->load_mounted_data(tool::chars("arc/a.txt"), got, html::document_features(w->doc())));
    EXPECT_EQ(std::string(got.begin(), got.end()), "hello zip");
    EXPECT_FALSE(w->load_mounted_data(tool::chars("arc/a.txt"), got, html::document_features(w->doc())));

    // a second archive under the same name replaces the first
    set_bytes("other", make_archive({{"a.txt", "second"}}));
    // The name is given with a slash at its end this time and still replaces the mount made as
    // 'arc', so both spellings mean the same place.
    EXPECT_EQ(run("Zip.openData(other).mountTo('arc/')"), "true");
    EXPECT_TRUE(w->doc()->load_mounted_data(tool::chars("arc/a.txt"), got, html::document_features(w->doc())));
    EXPECT_EQ(std::string(got.begin(), got.end()), "second");

    // With 'global' the mount goes to the view, where the lookup now succeeds.
    EXPECT_EQ(run("z.mountTo('g', 'global')"), "true");
    EXPECT_TRUE(w->load_mounted_data(tool::chars("g/a.txt"), got, html::document_features(w->doc())));
    EXPECT_EQ(std::string(got.begin(), got.end()), "hello zip");
}

TEST_F(zip_class, mounting_needs_a_document) {
    // A context made with two null pointers has no document behind it. Both forms of mountTo must
    // then throw the same error, the one with 'global' too.
    qjs::context* c = new qjs::context(nullptr, nullptr);
    qjs::hcontext holder;
    holder = c->ctx;
    EXPECT_EQ(run_case(c->ctx, "new Zip().mountTo('x')"), "throw TypeError: no document");
    EXPECT_EQ(run_case(c->ctx, "new Zip().mountTo('x', 'global')"), "throw TypeError: no document");
}

} // namespace zip_class_test
} // namespace xdomjs_test
