#pragma once
// Sets the process time zone for the life of the object: TZ for the C
// library and ICU's default zone (which ICU reads once and keeps), so that
// both sides of a conversion see the same zone.
#include <unicode/ucal.h>
#include <cstdlib>
#include <ctime>
#include <string>

class zone_scope {
public:
    explicit zone_scope(const char* tz) {
        const char* old = getenv("TZ");
        had = old != nullptr;
        if (had) saved = old;
        setenv("TZ", tz, 1);
        tzset();
        UErrorCode err = U_ZERO_ERROR;
        icu_saved_len = ucal_getDefaultTimeZone(icu_saved, 64, &err);
        if (U_FAILURE(err)) icu_saved_len = -1;
        std::u16string id(tz, tz + std::char_traits<char>::length(tz));
        err = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(id.c_str(), &err);
    }
    ~zone_scope() {
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        UErrorCode err = U_ZERO_ERROR;
        if (icu_saved_len >= 0 && icu_saved_len < 64) {
            icu_saved[icu_saved_len] = 0;
            ucal_setDefaultTimeZone(icu_saved, &err);
        }
    }
    zone_scope(const zone_scope&) = delete;
    zone_scope& operator=(const zone_scope&) = delete;

private:
    bool had = false;
    std::string saved;
    UChar icu_saved[64];
    int32_t icu_saved_len = -1;
};
