#include "osx/application.h"
#include <cstdlib>
#include "platform/fonts/matcher.h"
#include "tool/hash.h"

namespace osx {

application::application() = default;
application::~application() = default;

application::memory_font_family* application::memory_family(tool::wchars name) const {
    int i = memory_fonts.find_index(name, tool::elf_hash(name.start, name.length));
    return i < 0 ? nullptr : memory_fonts[i].get();
}

const application::memory_font_variant* application::best_face(const memory_font_family& family, int weight,
                                                                bool italic) {
    const memory_font_variant* best = nullptr;
    long long best_score = 0;
    for (const memory_font_variant& v : family.variants) {
        long long score = 10000LL * std::llabs(int(v.italic) - int(italic)) + std::llabs((long long)v.weight - weight);
        if (!best || score < best_score) best = &v, best_score = score;
    }
    return best;
}

bool application::install_font(const tool::ustring& family, int weight, bool italic, tool::bytes data) {
    bool created = false;
    tool::handle<memory_font_family>& fam = memory_fonts.get_ref(family, created);
    if (!fam) fam = new memory_font_family();
    for (const memory_font_variant& v : fam->variants)
        if (v.weight == weight && v.italic == italic) return true;
    memory_font_variant v;
    v.weight = weight;
    v.italic = italic;
    v.bytes = data;
    if (!construct_font_collection_for(v)) return false;
    fam->variants.push(std::move(v));
    return true;
}

void application::get_system_font(tool::ustring& family, int& size, unsigned& weight, bool& italic) {
    family = fonts::generic_family("sans-serif");
    size = 13;
    weight = 400;
    italic = false;
}

} // namespace osx
