/*
 * Picks the help file and trims its text.
 */
#include "front/HelpText.h"

namespace nirvok {

const char* helpTextFile(std::optional<Language> language) {
    // An unset optional equals no language, so it takes the second name.
    return language == Language::english ? "HelpText.en.txt" : "HelpText.txt";
}

std::string helpTextShown(std::string text) {
    if (text.ends_with('\n')) {
        text.pop_back();
    }
    return text;
}

}  // namespace nirvok
