// The built-in help of the windows: which of its files a window shows, and
// how. The files themselves are the front end's (the Qt program builds them
// into its resources).
#pragma once

#include <optional>
#include <string>

#include "front/Language.h"

namespace nirvok {

// The name of the help's file in `language`, the windows': "HelpText.en.txt"
// in English; "HelpText.txt", the Russian one, in Russian and when none is
// set, as the windows' texts are written in Russian.
const char* helpTextFile(std::optional<Language> language);

// The help as a window shows `text`, its file's content: the file's own last
// line break ends its last line, and starts no empty one after it.
std::string helpTextShown(std::string text);

}  // namespace nirvok
