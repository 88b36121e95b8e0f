// The platform's spell checker over Hunspell and the system's dictionaries
// (/usr/share/hunspell). A tag "en-US" opens en_US; a bare "en" the first
// en_* dictionary in name order. Words are found by ICU's word-break
// iterator, so only runs of letters are looked up.
#include <hunspell/hunspell.h>
#include <unicode/ubrk.h>
#include <unicode/ucnv.h>
#include <algorithm>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>
#include "tool/hash_table.h"
#include "tool/spell_checker.h"

namespace tool {

namespace {

const char* const dictionary_dir = "/usr/share/hunspell/";
constexpr int max_guesses = 6;

// The dictionary's base name for a language tag; empty when none is installed.
std::string find_dictionary(wchars language) {
    // Turns the tag into a file base name, then keeps the directory entries that match it; only
    // the .dic file is looked for, though the checker also opens an .aff of the same name.
    std::string tag;
    for (char16_t c : language) {
        if (c > 127) return {};
        tag += c == '-' ? '_' : char(c);
    }
    // The tag ends up in a file path. An empty one would count as bare and match any name starting
    // with an underscore.
    if (tag.empty() || tag.find('/') != std::string::npos || tag.find('.') != std::string::npos) return {};
    std::vector<std::string> found;
    if (DIR* d = opendir(dictionary_dir)) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // At least five characters, so that a name is left once ".dic" is cut off.
            if (n.size() < 5 || n.compare(n.size() - 4, 4, ".dic") != 0) continue;
            n.resize(n.size() - 4);
            bool bare = tag.find('_') == std::string::npos;
            if (n == tag || (bare && n.compare(0, tag.size() + 1, tag + "_") == 0)) found.push_back(n);
        }
        closedir(d);
    }
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    // An exact match beats name order: with en and en_GB installed, "en" gives en.
    return std::find(found.begin(), found.end(), tag) != found.end() ? tag : found[0];
}

class hunspell_checker : public spell_checker {
public:
    hunspell_checker(const std::string& dict, wchars language)
        : dictionary(Hunspell_create((dictionary_dir + dict + ".aff").c_str(),
                                     (dictionary_dir + dict + ".dic").c_str())),
          locale(dict.c_str()) {
        UErrorCode err = U_ZERO_ERROR;
        // Hunspell takes and returns bytes in the dictionary's own encoding, so every word passes
        // through this converter. Without one, check accepts all text and guesses returns nothing.
        converter = ucnv_open(Hunspell_get_dic_encoding(dictionary.get()), &err);
        if (U_FAILURE(err)) converter = nullptr;
    }
    ~hunspell_checker() override {
        if (converter) ucnv_close(converter);
    }

    // Returns false when at least one word is misspelled, reporting each by offset and length in
    // UTF-16 units. Text that cannot be examined counts as correct.
    bool check(wchars text, const report& r) override {
        if (!text.length || !converter) return true;
        UErrorCode err = U_ZERO_ERROR;
        std::unique_ptr<UBreakIterator, void (*)(UBreakIterator*)> words(
            ubrk_open(UBRK_WORD, locale.c_str(), text.start, int32_t(text.length), &err), ubrk_close);
        if (U_FAILURE(err) || !words) return true;
        bool clean = true;
        // Consecutive boundaries enclose one segment: "Hi, you" gives 0-2, 2-3, 3-4 and 4-7, of
        // which the first and last are looked up.
        for (int32_t start = ubrk_first(words.get()), end = ubrk_next(words.get()); end != UBRK_DONE;
             start = end, end = ubrk_next(words.get())) {
            // The status describes the segment that ends at the current boundary; numbers, spaces,
            // punctuation, kana and ideographs fall outside the letter range.
            int32_t status = ubrk_getRuleStatus(words.get());
            if (status < UBRK_WORD_LETTER || status >= UBRK_WORD_LETTER_LIMIT) continue;
            if (Hunspell_spell(dictionary.get(), encode(text.sub(start, end)).c_str())) continue;
            clean = false;
            if (r) r(SPELL_CORRECTIVE_ACTION, start, end - start, wchars());
        }
        return clean;
    }

    array<ustring> guesses(wchars word) override {
        array<ustring> out;
        if (!word.length || !converter) return out;
        char** list = nullptr;
        const int n = Hunspell_suggest(dictionary.get(), &list, encode(word).c_str());
        for (int i = 0; i < n && out.size() < max_guesses; ++i) out.push(decode(list[i]));
        // Hunspell allocated the list, so it is freed with the full count n, even when fewer
        // guesses were kept.
        if (list) Hunspell_free_list(dictionary.get(), &list, n);
        return out;
    }

private:
    std::string encode(wchars w) {
        UErrorCode err = U_ZERO_ERROR;
        // Measures first: with no buffer the call returns the length needed and sets an overflow
        // error. That error must be reset, or the second call would do nothing.
        int32_t n = ucnv_fromUChars(converter, nullptr, 0, w.start, int32_t(w.length), &err);
        std::string out(size_t(std::max(n, 0)), '\0');
        err = U_ZERO_ERROR;
        ucnv_fromUChars(converter, out.data(), n, w.start, int32_t(w.length), &err);
        return U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING ? std::string() : out;
    }
    // The reverse of encode, in the same two passes; -1 marks the input as null-terminated.
    ustring decode(const char* s) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, nullptr, 0, s, -1, &err);
        std::u16string out(size_t(std::max(n, 0)), u'\0');
        err = U_ZERO_ERROR;
        ucnv_toUChars(converter, out.data(), n, s, -1, &err);
        return ustring(wchars(out.data(), out.size()));
    }

    struct destroy {
        void operator()(Hunhandle* h) const { Hunspell_destroy(h); }
    };
    std::unique_ptr<Hunhandle, destroy> dictionary;
    std::string locale;
    UConverter* converter = nullptr;
};

class hunspell_factory : public spell_checker_factory {
public:
    // Checkers are cached under the requested tag, so "en" and "en-US" get separate ones even if
    // both resolve to en_US. A failed lookup is not cached: the next request scans the directory
    // again.
    handle<spell_checker> create(wchars language) override {
        ustring key(language);
        handle<spell_checker> c;
        if (checkers.find(key, c)) return c;
        std::string dict = find_dictionary(language);
        if (dict.empty()) return nullptr;
        c = new hunspell_checker(dict, language);
        checkers(key) = c;
        return c;
    }

private:
    hash_table<ustring, handle<spell_checker>> checkers{32};
};

} // namespace

handle<spell_checker_factory> spell_checker_factory::create_factory() { return new hunspell_factory(); }

} // namespace tool
