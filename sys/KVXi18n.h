// The translation hook every built-in text of the engine, the progress
// window and nirvok-cli passes through before it is shown, and the language
// the program speaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/KVXGeneral.h"

namespace nirvok {

// The languages the program speaks: the command line's and the windows'.
enum class Language { english, russian };

// The language the C library would speak its messages in, narrowed to the
// two the program speaks: the first of them that LANGUAGE lists, unless the
// locale of messages is C or POSIX; else Russian under a Russian locale
// (LC_ALL, else LC_MESSAGES, else LANG), English under any other.
Language languageFromEnvironment();

// The language built-in texts are shown in. Until a front end sets one,
// every text is shown as it was written.
void setLanguage(std::optional<Language> language);
std::optional<Language> currentLanguage();

// One built-in text in both languages. A counted text ("%1 file") also has
// English's form for other counts and Russian's for 2-4 and for 5-20; a text
// without a count leaves them null.
struct CatalogueEntry {
    const char* english;
    const char* russian;
    const char* englishOther = nullptr;
    const char* russianFew = nullptr;
    const char* russianMany = nullptr;
};

// The program's one catalogue of built-in texts outside the windows.
std::span<const CatalogueEntry> catalogue();

// The text in `language` (else the current one), looked up by any of its
// forms; a text the catalogue does not hold is shown as it is. The forms with
// values fill %1..%n as SubstituteParams does, after translating.
std::string TranslateText(std::string_view text, std::optional<Language> language = std::nullopt);
std::string TranslateText(std::string_view text, const std::vector<ParamValue>& values);
std::string TranslateText(std::string_view text, std::optional<Language> language,
                          const std::vector<ParamValue>& values);

// Which of the Russian forms a count takes: 0 (1, 21, 101), 1 (2-4, 22-24)
// or 2 (0, 5-20, 11-14, 25...).
std::size_t russianPluralForm(std::int64_t n);

// The form of the counted text (any of its forms names it) that `n` takes in
// `language` (else the current one), with %1 replaced by `n`. A text the
// catalogue does not hold gets only its %1 filled.
std::string TranslatePlural(std::string_view text, std::int64_t n,
                            std::optional<Language> language = std::nullopt);

}  // namespace nirvok
