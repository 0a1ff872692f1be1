#include "front/DesktopCommand.h"

#include <gtest/gtest.h>

namespace nirvok {
namespace {

using Action = DesktopCommand::Action;

TEST(desktopCommand, TheVersionOrTheUsageOnlyWhenAskedAlone) {
    const struct {
        std::vector<std::string> args;
        Action action;
    } cases[] = {
        {{}, Action::openWindow},
        {{"-V"}, Action::showVersion},
        {{"--version"}, Action::showVersion},
        {{"-h"}, Action::showHelp},
        {{"--help"}, Action::showHelp},
        // Anything else is for the window: paths, or an algorithm and a list.
        {{"--help", "/tmp/a"}, Action::openWindow},
        {{"-V", "-h"}, Action::openWindow},
        {{"-v"}, Action::openWindow},
        {{"-help"}, Action::openWindow},
        {{"--version="}, Action::openWindow},
        {{"/tmp/-h"}, Action::openWindow},
        {{"3", "list.txt"}, Action::openWindow},
    };
    for (const auto& c : cases) {
        const std::string shown =
            c.args.empty() ? "(none)" : c.args[0] + (c.args.size() > 1 ? " ..." : "");
        const DesktopCommand command = desktopCommand(c.args, Language::english);
        EXPECT_EQ(command.action, c.action) << shown;
        if (c.action == Action::openWindow) {
            EXPECT_EQ(command.output, "") << shown;
        }
    }
}

// The usage and the version in the user's language; the version's language
// becomes the program's, as its texts are translated in it.
TEST(desktopCommand, SaysItInTheUsersLanguage) {
    const auto saved = currentLanguage();
    EXPECT_TRUE(desktopCommand({"-h"}, Language::english)
                    .output.starts_with("Usage: nirvok [ALGORITHM LISTFILE | PATH...]\n"));
    EXPECT_TRUE(desktopCommand({"-h"}, Language::russian)
                    .output.starts_with("Использование: nirvok [АЛГОРИТМ СПИСОК | ПУТЬ...]\n"));

    const std::string english = desktopCommand({"--version"}, Language::english).output;
    EXPECT_EQ(currentLanguage(), Language::english);
    EXPECT_TRUE(english.starts_with("nirvok (Nirvok) ")) << english;
    EXPECT_NE(english.find("\nCopyright (C) 2026 The Nirvok developers.\n"), std::string::npos)
        << english;
    const std::string russian = desktopCommand({"--version"}, Language::russian).output;
    EXPECT_EQ(currentLanguage(), Language::russian);
    EXPECT_NE(russian.find("\nCopyright (C) 2026 Разработчики Нирвока.\n"), std::string::npos) << russian;
    setLanguage(saved);
}

}  // namespace
}  // namespace nirvok
