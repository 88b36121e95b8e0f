// The engine's ICU entry points, bound on first use (tool/lazy_library.h).
// ICU's libraries are the largest the engine calls and are seldom needed
// before the first frame (right-to-left text, locale formats, collation,
// converters, spelling). The names carry ICU's version suffix, as its
// headers rename every call.
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/ucal.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ures.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>
#include "tool/lazy_library.h"

namespace {

// U_ICU_VERSION_SHORT is a string literal from ICU's headers, so the compiler joins it to the text
// before it and the result is a file name ending in the major version, such as "libicuuc.so."
// followed by that number. The library asked for thus has the version of the headers used in the
// build. That match is needed because the exported names carry the same number: a library of
// another major version would not have them. When the installed ICU headers change, this file has
// to be compiled again. Both objects are local to this file, so entries that use them belong here.
tool::lazy_library icu_common("libicuuc.so." U_ICU_VERSION_SHORT);
// ICU splits its services over two libraries, and an entry must name the one that exports its
// function. This one has calendars, collation, date formats, date patterns and number formats;
// character properties, case mapping, bidirectional text, break iteration, converters, locale
// names and resource bundles are in the common library. ICU's i18n library itself depends on the
// common library of the same version, so both names must take their suffix from the same macro.
tool::lazy_library icu_i18n("libicui18n.so." U_ICU_VERSION_SHORT);

} // namespace

// Each entry gives the library object, the return type, the function name, the parameter list and
// the argument names. The parentheses around the last two keep their commas from splitting them
// into further macro arguments; a function without parameters has (void) and (). Types must agree
// with ICU's C declarations, and the names must follow in the same order: u_strToLower has six
// parameters and lists six names. ICU's own rules stay with the callers: a UErrorCode must be set
// to U_ZERO_ERROR before the call, as ICU functions do nothing when it already holds a failure,
// and what an open call returns is released with the close call of the same prefix.
LAZY_ENTRY(icu_common, UCharDirection, u_charDirection, (UChar32 c), (c))
LAZY_ENTRY(icu_common, int32_t, u_strToLower, (UChar *dest, int32_t destCapacity, const UChar *src, int32_t srcLength, const char *locale, UErrorCode *pErrorCode), (dest, destCapacity, src, srcLength, locale, pErrorCode))
LAZY_ENTRY(icu_common, int32_t, u_strToTitle, (UChar *dest, int32_t destCapacity, const UChar *src, int32_t srcLength, UBreakIterator *titleIter, const char *locale, UErrorCode *pErrorCode), (dest, destCapacity, src, srcLength, titleIter, locale, pErrorCode))
LAZY_ENTRY(icu_common, int32_t, u_strToUpper, (UChar *dest, int32_t destCapacity, const UChar *src, int32_t srcLength, const char *locale, UErrorCode *pErrorCode), (dest, destCapacity, src, srcLength, locale, pErrorCode))
LAZY_ENTRY(icu_common, UBiDi *, ubidi_open, (void), ())
LAZY_ENTRY(icu_common, void, ubidi_close, (UBiDi *pBiDi), (pBiDi))
LAZY_ENTRY(icu_common, void, ubidi_setPara, (UBiDi *pBiDi, const UChar *text, int32_t length, UBiDiLevel paraLevel, UBiDiLevel *embeddingLevels, UErrorCode *pErrorCode), (pBiDi, text, length, paraLevel, embeddingLevels, pErrorCode))
LAZY_ENTRY(icu_common, const UBiDiLevel *, ubidi_getLevels, (UBiDi *pBiDi, UErrorCode *pErrorCode), (pBiDi, pErrorCode))
LAZY_ENTRY(icu_common, UBreakIterator *, ubrk_open, (UBreakIteratorType type, const char *locale, const UChar *text, int32_t textLength, UErrorCode *status), (type, locale, text, textLength, status))
LAZY_ENTRY(icu_common, void, ubrk_close, (UBreakIterator *bi), (bi))
LAZY_ENTRY(icu_common, int32_t, ubrk_first, (UBreakIterator *bi), (bi))
LAZY_ENTRY(icu_common, int32_t, ubrk_next, (UBreakIterator *bi), (bi))
LAZY_ENTRY(icu_common, int32_t, ubrk_getRuleStatus, (UBreakIterator *bi), (bi))
LAZY_ENTRY(icu_common, UConverter *, ucnv_open, (const char *converterName, UErrorCode *err), (converterName, err))
LAZY_ENTRY(icu_common, void, ucnv_close, (UConverter *converter), (converter))
LAZY_ENTRY(icu_common, int32_t, ucnv_fromUChars, (UConverter *cnv, char *dest, int32_t destCapacity, const UChar *src, int32_t srcLength, UErrorCode *pErrorCode), (cnv, dest, destCapacity, src, srcLength, pErrorCode))
LAZY_ENTRY(icu_common, int32_t, ucnv_toUChars, (UConverter *cnv, UChar *dest, int32_t destCapacity, const char *src, int32_t srcLength, UErrorCode *pErrorCode), (cnv, dest, destCapacity, src, srcLength, pErrorCode))
LAZY_ENTRY(icu_common, int32_t, uloc_addLikelySubtags, (const char *localeID, char *maximizedLocaleID, int32_t maximizedLocaleIDCapacity, UErrorCode *err), (localeID, maximizedLocaleID, maximizedLocaleIDCapacity, err))
LAZY_ENTRY(icu_common, int32_t, uloc_canonicalize, (const char *localeID, char *name, int32_t nameCapacity, UErrorCode *err), (localeID, name, nameCapacity, err))
LAZY_ENTRY(icu_common, int32_t, uloc_forLanguageTag, (const char *langtag, char *localeID, int32_t localeIDCapacity, int32_t *parsedLength, UErrorCode *err), (langtag, localeID, localeIDCapacity, parsedLength, err))
LAZY_ENTRY(icu_common, int32_t, uloc_getLanguage, (const char *localeID, char *language, int32_t languageCapacity, UErrorCode *err), (localeID, language, languageCapacity, err))
LAZY_ENTRY(icu_common, UResourceBundle *, ures_open, (const char *packageName, const char *locale, UErrorCode *status), (packageName, locale, status))
LAZY_ENTRY(icu_common, void, ures_close, (UResourceBundle *resourceBundle), (resourceBundle))

LAZY_ENTRY(icu_i18n, UCalendar *, ucal_open, (const UChar *zoneID, int32_t len, const char *locale, UCalendarType type, UErrorCode *status), (zoneID, len, locale, type, status))
LAZY_ENTRY(icu_i18n, void, ucal_close, (UCalendar *cal), (cal))
LAZY_ENTRY(icu_i18n, int32_t, ucal_getAttribute, (const UCalendar *cal, UCalendarAttribute attr), (cal, attr))
LAZY_ENTRY(icu_i18n, int32_t, ucal_getDefaultTimeZone, (UChar *result, int32_t resultCapacity, UErrorCode *ec), (result, resultCapacity, ec))
LAZY_ENTRY(icu_i18n, void, ucal_setDefaultTimeZone, (const UChar *zoneID, UErrorCode *ec), (zoneID, ec))
LAZY_ENTRY(icu_i18n, UCollator *, ucol_open, (const char *loc, UErrorCode *status), (loc, status))
LAZY_ENTRY(icu_i18n, void, ucol_close, (UCollator *coll), (coll))
LAZY_ENTRY(icu_i18n, void, ucol_setAttribute, (UCollator *coll, UColAttribute attr, UColAttributeValue value, UErrorCode *status), (coll, attr, value, status))
LAZY_ENTRY(icu_i18n, void, ucol_setStrength, (UCollator *coll, UCollationStrength strength), (coll, strength))
LAZY_ENTRY(icu_i18n, UCollationResult, ucol_strcoll, (const UCollator *coll, const UChar *source, int32_t sourceLength, const UChar *target, int32_t targetLength), (coll, source, sourceLength, target, targetLength))
LAZY_ENTRY(icu_i18n, UDateFormat *, udat_open, (UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, const char *locale, const UChar *tzID, int32_t tzIDLength, const UChar *pattern, int32_t patternLength, UErrorCode *status), (timeStyle, dateStyle, locale, tzID, tzIDLength, pattern, patternLength, status))
LAZY_ENTRY(icu_i18n, void, udat_close, (UDateFormat *format), (format))
LAZY_ENTRY(icu_i18n, int32_t, udat_format, (const UDateFormat *format, UDate dateToFormat, UChar *result, int32_t resultLength, UFieldPosition *position, UErrorCode *status), (format, dateToFormat, result, resultLength, position, status))
LAZY_ENTRY(icu_i18n, int32_t, udat_getSymbols, (const UDateFormat *fmt, UDateFormatSymbolType type, int32_t symbolIndex, UChar *result, int32_t resultLength, UErrorCode *status), (fmt, type, symbolIndex, result, resultLength, status))
LAZY_ENTRY(icu_i18n, UDateTimePatternGenerator *, udatpg_open, (const char *locale, UErrorCode *pErrorCode), (locale, pErrorCode))
LAZY_ENTRY(icu_i18n, void, udatpg_close, (UDateTimePatternGenerator *dtpg), (dtpg))
LAZY_ENTRY(icu_i18n, int32_t, udatpg_getBestPattern, (UDateTimePatternGenerator *dtpg, const UChar *skeleton, int32_t length, UChar *bestPattern, int32_t capacity, UErrorCode *pErrorCode), (dtpg, skeleton, length, bestPattern, capacity, pErrorCode))
LAZY_ENTRY(icu_i18n, UNumberFormat *, unum_open, (UNumberFormatStyle style, const UChar *pattern, int32_t patternLength, const char *locale, UParseError *parseErr, UErrorCode *status), (style, pattern, patternLength, locale, parseErr, status))
LAZY_ENTRY(icu_i18n, void, unum_close, (UNumberFormat *fmt), (fmt))
LAZY_ENTRY(icu_i18n, int32_t, unum_formatDecimal, (const UNumberFormat *fmt, const char *number, int32_t length, UChar *result, int32_t resultLength, UFieldPosition *pos, UErrorCode *status), (fmt, number, length, result, resultLength, pos, status))
LAZY_ENTRY(icu_i18n, int32_t, unum_formatDouble, (const UNumberFormat *fmt, double number, UChar *result, int32_t resultLength, UFieldPosition *pos, UErrorCode *status), (fmt, number, result, resultLength, pos, status))
LAZY_ENTRY(icu_i18n, void, unum_setAttribute, (UNumberFormat *fmt, UNumberFormatAttribute attr, int32_t newValue), (fmt, attr, newValue))
LAZY_ENTRY(icu_i18n, void, unum_setTextAttribute, (UNumberFormat *fmt, UNumberFormatTextAttribute tag, const UChar *newValue, int32_t newValueLength, UErrorCode *status), (fmt, tag, newValue, newValueLength, status))
