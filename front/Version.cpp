/*
 * Builds the version notice line by line, translating its phrases one at a time and leaving the
 * program name and version as they are.
 */
#include "front/Version.h"

#include "sys/KVXi18n.h"

namespace nirvok {

std::string versionText(std::string_view program) {
    std::string text(program);
    // Adjacent literals are joined here, so NIRVOK_VERSION must be a string literal.
    text += " (Nirvok) " NIRVOK_VERSION "\n";
    text += "Copyright (C) 2026 " + TranslateText("The Nirvok developers") + ".\n";
    text += TranslateText("License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.") + "\n";
    text += TranslateText("This is free software: you are free to change and redistribute it.") + "\n";
    text += TranslateText("There is NO WARRANTY, to the extent permitted by law.") + "\n";
    return text;
}

std::string versionNumber() { return NIRVOK_VERSION; }

}  // namespace nirvok
