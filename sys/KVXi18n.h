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

namespace nirvok {

// The languages the program speaks: the command line's and the windows'.
enum class Language { english, russian };

// Russian under a Russian locale (LC_ALL, else LC_MESSAGES, else LANG, as
// POSIX orders them), English under any other.
Language languageFromEnvironment();

// The language built-in texts are shown in. Until a front end sets one,
// every text is shown as it was written.
void setLanguage(std::optional<Language> language);
std::optional<Language> currentLanguage();

// The text in the current language, from the program's one catalogue of
// built-in texts (written in either language); a text the catalogue does
// not hold is shown as it is.
std::string TranslateText(std::string_view text);

// A text with a count, in every form either language gives it: English
// singular and plural, Russian for 1, for 2-4 and for 5 (as 21, 22 and 25).
struct PluralEntry {
    const char* english[2];
    const char* russian[3];
};
std::span<const PluralEntry> pluralCatalogue();

// Which of the Russian forms a count takes: 0 (1, 21, 101), 1 (2-4, 22-24)
// or 2 (0, 5-20, 11-14, 25...).
std::size_t russianPluralForm(std::int64_t n);

// The form of the catalogue's text (any of its forms names it) that the
// count `n` takes in the current language, with %1 replaced by `n`. A text
// the catalogue does not hold is returned as it is.
std::string TranslatePlural(std::string_view text, std::int64_t n);

}  // namespace nirvok
