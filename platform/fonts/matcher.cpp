#include "platform/fonts/matcher.h"
#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>
#include "tool/hash_table.h"

namespace fonts {

namespace {

// The configuration loaded by load_in_background's helper, which the first
// lookup waits for (a process that ends before any lookup waits at exit,
// and frees it).
std::thread* early_loader = nullptr;
FcConfig* early_config = nullptr;
std::once_flag early_once;
std::mutex early_lock;
std::condition_variable early_finished;
bool early_done = false;

// Loading the configuration with a cold or locked font cache indexes every
// font first, which can take a minute with nothing on screen: a wait longer
// than this says why, once.
constexpr auto indexing_notice_after = std::chrono::milliseconds(1500);

void wait_for_early_loader() {
    fonts::wait_for_background_load();
    early_loader->join();
}

// Loaded once; freed at exit, so leak checkers see fontconfig's memory go.
FcConfig* config() {
    static FcConfig* c = [] {
        std::call_once(early_once, [] {}); // no helper starts after this
        if (early_loader && early_loader->joinable()) wait_for_early_loader();
        FcConfig* loaded = std::exchange(early_config, nullptr);
        if (!loaded) loaded = FcInitLoadConfigAndFonts();
        std::atexit([] { FcConfigDestroy(c); });
        return loaded;
    }();
    return c;
}

// Faces by "file#index", opened once.
tool::hash_table<tool::string, tool::handle<face>>& opened() {
    static tool::hash_table<tool::string, tool::handle<face>> table(64);
    return table;
}

tool::handle<face> face_of(FcPattern* match) {
    FcChar8* file = nullptr;
    int index = 0;
    if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return {};
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    tool::string key = tool::string(reinterpret_cast<const char*>(file));
    key += '#';
    key += tool::string(std::to_string(index).c_str());
    bool created = false;
    tool::handle<face>& f = opened().get_ref(key, created);
    if (created) f = face::open_file(reinterpret_cast<const char*>(file), index);
    return f;
}

// Whether one of the pattern's family names is `family`, case ignored.
bool has_family(FcPattern* p, tool::chars family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (tool::equal_ignore_case(tool::chars(reinterpret_cast<const char*>(name)), family)) return true;
    return false;
}

// A pattern for the family (may be empty) and style, substituted as
// fontconfig does before matching.
struct pattern {
    FcPattern* p = FcPatternCreate();
    pattern(tool::chars family, int weight, bool italic) {
        if (family.length) {
            std::string name(family.start, family.length);
            FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        }
        FcPatternAddDouble(p, FC_WEIGHT, FcWeightFromOpenTypeDouble(std::clamp(weight, 1, 1000)));
        FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    }
    ~pattern() { FcPatternDestroy(p); }
    // The best match, owned by the caller; null when there is none.
    FcPattern* match() { return match(config()); }
    FcPattern* match(FcConfig* c) {
        FcConfigSubstitute(c, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult r;
        return FcFontMatch(c, p, &r);
    }
};

// The face fontconfig chooses for the family and style, whatever its family.
tool::handle<face> matched_face(FcConfig* c, tool::chars family, int weight, bool italic) {
    pattern q(family, weight, italic);
    FcPattern* m = q.match(c);
    tool::handle<face> f = face_of(m);
    if (m) FcPatternDestroy(m);
    return f;
}

std::string folded(tool::chars family) {
    std::string key(family.start, family.length);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}

// Answers of family_exists, match_family and generic_family by question: a
// fontconfig match costs about 100 µs (more while its caches are cold), and
// a first layout asks the same ones again for each size of a font. Kept
// until forget_families.
struct family_answers {
    std::mutex lock;
    std::unordered_map<std::string, bool> known;               // by lower-cased name
    std::unordered_map<std::string, tool::handle<face>> faces; // by name, weight and slant
    std::unordered_map<std::string, std::string> generics;     // by lower-cased generic name
};

family_answers& answers() {
    static family_answers a;
    return a;
}

// The remembered answer, or the one `make` gives, remembered.
template <typename T, typename Make>
T answer(std::unordered_map<std::string, T>& known, const std::string& key, Make&& make) {
    family_answers& a = answers();
    {
        std::lock_guard<std::mutex> hold(a.lock);
        if (auto i = known.find(key); i != known.end()) return i->second;
    }
    T made = make();
    std::lock_guard<std::mutex> hold(a.lock);
    return known.emplace(key, std::move(made)).first->second;
}

bool exists_in(FcConfig* c, tool::chars family) {
    return answer(answers().known, folded(family), [&] {
        pattern q(family, 400, false);
        FcPattern* m = q.match(c);
        bool found = m && has_family(m, family);
        if (m) FcPatternDestroy(m);
        return found;
    });
}

tool::handle<face> family_face_in(FcConfig* c, tool::chars family, int weight, bool italic) {
    std::string key = folded(family);
    key += '\n';
    key += std::to_string(weight);
    key += italic ? 'i' : 'r';
    return answer(answers().faces, key, [&] {
        pattern q(family, weight, italic);
        FcPattern* m = q.match(c);
        tool::handle<face> f = m && has_family(m, family) ? face_of(m) : tool::handle<face>();
        if (m) FcPatternDestroy(m);
        return f;
    });
}

std::string generic_in(FcConfig* c, tool::chars generic) {
    return answer(answers().generics, folded(generic), [&] {
        pattern q(generic, 400, false);
        FcPattern* m = q.match(c);
        FcChar8* name = nullptr;
        std::string family;
        if (m && FcPatternGetString(m, FC_FAMILY, 0, &name) == FcResultMatch)
            family = reinterpret_cast<const char*>(name);
        if (m) FcPatternDestroy(m);
        return family;
    });
}

} // namespace

void wait_for_background_load() {
    if (!early_loader) return;
    std::unique_lock<std::mutex> hold(early_lock);
    if (!early_finished.wait_for(hold, indexing_notice_after, [] { return early_done; })) {
        std::fputs("fonts: indexing the system's fonts (a first start can take a while)\n", stderr);
        early_finished.wait(hold, [] { return early_done; });
    }
}

void load_in_background() {
    std::call_once(early_once, [] {
        // Made here, before the exit handler below, so that at exit the
        // helper is joined before the tables go.
        (void)opened();
        (void)answers();
        try {
            early_loader = new std::thread([] {
                early_config = FcInitLoadConfigAndFonts();
                // What a first document most likely asks: the families of
                // "sans-serif" and "monospace", and their faces (the first's
                // bold too), opened while nothing else can look at the table
                // of opened faces.
                if (early_config)
                    for (const char* generic : {"sans-serif", "monospace"}) {
                        std::string family = generic_in(early_config, tool::chars(generic));
                        if (family.empty()) continue;
                        const tool::chars name(family.c_str(), family.size());
                        (void)exists_in(early_config, name);
                        (void)family_face_in(early_config, name, 400, false);
                        if (generic[0] == 's') (void)family_face_in(early_config, name, 700, false);
                    }
                std::lock_guard<std::mutex> hold(early_lock);
                early_done = true;
                early_finished.notify_all();
            });
        } catch (const std::system_error&) {
            return; // no thread to spare: the first lookup loads it
        }
        // A process that ends before its first lookup frees what the helper loaded.
        std::atexit([] {
            if (!early_loader->joinable()) return;
            early_loader->join();
            if (FcConfig* c = std::exchange(early_config, nullptr)) FcConfigDestroy(c);
        });
    });
}

bool family_exists(tool::chars family) { return family.length && exists_in(config(), family); }

void forget_families() {
    family_answers& a = answers();
    std::lock_guard<std::mutex> hold(a.lock);
    a.known.clear();
    a.faces.clear();
    a.generics.clear();
}

tool::handle<face> match_family(tool::chars family, int weight, bool italic) {
    return family.length ? family_face_in(config(), family, weight, italic) : tool::handle<face>();
}

tool::handle<face> match_default(int weight, bool italic) {
    return matched_face(config(), tool::chars("sans-serif"), weight, italic);
}

tool::ustring generic_family(tool::chars generic) {
    std::string family = generic_in(config(), generic);
    return tool::ustring(tool::bytes(reinterpret_cast<const unsigned char*>(family.data()), family.size()));
}

tool::handle<face> match_character(int weight, bool italic, tool::chars language, unsigned code_point) {
    pattern q(tool::chars(), weight, italic);
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, code_point);
    FcPatternAddCharSet(q.p, FC_CHARSET, cs);
    FcCharSetDestroy(cs);
    if (language.length) {
        std::string lang(language.start, language.length);
        FcPatternAddString(q.p, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    }
    // Coverage weighs before family and language in fontconfig's order, so
    // the match has the character whenever an installed face does.
    FcPattern* m = q.match();
    FcCharSet* has = nullptr;
    tool::handle<face> f;
    if (m && FcPatternGetCharSet(m, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, code_point))
        f = face_of(m);
    if (m) FcPatternDestroy(m);
    return f;
}

bool each_family(const std::function<bool(tool::chars)>& accept) {
    FcPattern* all = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(config(), all, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(all);
    std::vector<std::string> names;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
            names.emplace_back(reinterpret_cast<const char*>(name));
    }
    if (set) FcFontSetDestroy(set);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    bool r = false;
    for (const std::string& n : names)
        if ((r = accept(tool::chars(n.c_str(), n.size())))) break;
    return r;
}

} // namespace fonts
