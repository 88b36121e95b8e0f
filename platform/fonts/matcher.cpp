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
    {
        std::unique_lock<std::mutex> hold(early_lock);
        if (!early_finished.wait_for(hold, indexing_notice_after, [] { return early_done; }))
            std::fputs("fonts: indexing the system's fonts (a first start can take a while)\n", stderr);
    }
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

// Answers of family_exists by lower-cased name: a fontconfig match costs
// about 100 µs, and every style's font asks for its family.
struct family_answers {
    std::mutex lock;
    std::unordered_map<std::string, bool> known;
};

family_answers& answers() {
    static family_answers a;
    return a;
}

std::string folded(tool::chars family) {
    std::string key(family.start, family.length);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}

} // namespace

void load_in_background() {
    std::call_once(early_once, [] {
        // Made here, before the exit handler below, so that at exit the
        // helper is joined before the table goes.
        (void)opened();
        try {
            early_loader = new std::thread([] {
                early_config = FcInitLoadConfigAndFonts();
                // The faces a first document most likely takes: the generic
                // families' regular (and the default's bold), opened while
                // nothing else can look at the table of opened faces.
                static const struct {
                    const char* family;
                    int weight;
                } likely[] = {{"sans-serif", 400}, {"sans-serif", 700}, {"monospace", 400}};
                if (early_config)
                    for (const auto& l : likely) (void)matched_face(early_config, tool::chars(l.family), l.weight, false);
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

bool family_exists(tool::chars family) {
    if (!family.length) return false;
    std::string key = folded(family);
    family_answers& a = answers();
    {
        std::lock_guard<std::mutex> hold(a.lock);
        if (auto i = a.known.find(key); i != a.known.end()) return i->second;
    }
    pattern q(family, 400, false);
    FcPattern* m = q.match();
    bool found = m && has_family(m, family);
    if (m) FcPatternDestroy(m);
    std::lock_guard<std::mutex> hold(a.lock);
    a.known[key] = found;
    return found;
}

void forget_families() {
    family_answers& a = answers();
    std::lock_guard<std::mutex> hold(a.lock);
    a.known.clear();
}

tool::handle<face> match_family(tool::chars family, int weight, bool italic) {
    if (!family.length) return {};
    pattern q(family, weight, italic);
    FcPattern* m = q.match();
    tool::handle<face> f = m && has_family(m, family) ? face_of(m) : tool::handle<face>();
    if (m) FcPatternDestroy(m);
    return f;
}

tool::handle<face> match_default(int weight, bool italic) {
    return matched_face(config(), tool::chars("sans-serif"), weight, italic);
}

tool::ustring generic_family(tool::chars generic) {
    pattern q(generic, 400, false);
    FcPattern* m = q.match();
    FcChar8* name = nullptr;
    tool::ustring family;
    if (m && FcPatternGetString(m, FC_FAMILY, 0, &name) == FcResultMatch)
        family = tool::ustring(tool::bytes(name, std::strlen(reinterpret_cast<const char*>(name))));
    if (m) FcPatternDestroy(m);
    return family;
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
