// The translation hook every built-in text of the engine, the progress
// window and nirvok-cli passes through before it is shown, and the language
// the program speaks.
#pragma once

#include <optional>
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

}  // namespace nirvok
