// What the desktop program's command line asks for before any window opens:
// the version or the usage, printed by the program, or the window, which
// takes the arguments as they are (MainPresenter::argumentsDue, a hand-over
// to a window that is open already).
#pragma once

#include <string>
#include <vector>

#include "front/Language.h"

namespace nirvok {

struct DesktopCommand {
    enum class Action {
        openWindow,
        showVersion,  // `output` is printed, and the program ends with status 0
        showHelp,     // the same
    } action = Action::openWindow;
    std::string output;
};

// What `args`, the arguments after the program's name, ask for, said in
// `language` (the user's): `-V` or `--version` alone is the version, which
// makes `language` the program's; `-h` or `--help` alone is the usage. Any
// other arguments, none included, open the window.
DesktopCommand desktopCommand(const std::vector<std::string>& args, Language language);

}  // namespace nirvok
