#pragma once
// What fontconfig itself answers on this machine: the family of its best
// match for a family name at a regular weight and upright, the pattern the
// platform's matcher builds. Tests of the resolution logic compare with it,
// not with the family a minimal machine happens to give.
#include <fontconfig/fontconfig.h>
#include <string>

inline std::string fontconfig_family(const char* family) {
    // A configuration of its own, freed after: fontconfig's current one is
    // never freed, and the leak checker reports parts of it.
    FcConfig* c = FcInitLoadConfigAndFonts();
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddDouble(p, FC_WEIGHT, FcWeightFromOpenTypeDouble(400));
    FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(c, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(c, p, &r);
    FcChar8* name = nullptr;
    std::string out;
    if (m && FcPatternGetString(m, FC_FAMILY, 0, &name) == FcResultMatch) out = reinterpret_cast<const char*>(name);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    FcConfigDestroy(c);
    return out;
}
