#include "front/DesktopCommand.h"

#include "front/Version.h"

namespace nirvok {

namespace {

const char* const kEnglishUsage =
    "Usage: nirvok [ALGORITHM LISTFILE | PATH...]\n"
    "Opens the window of Nirvok, which destroys files, folders and disks beyond recovery.\n"
    "\n"
    "  ALGORITHM LISTFILE  check the algorithm (1 random data, 2 RCMP (DSX), 3 US DoD\n"
    "                      5220.22-M (E), 4 US DoD 5220.22-M (ECE), 5 Gutmann) and list\n"
    "                      the paths in LISTFILE, one per line\n"
    "  PATH...             list these files and folders; a window that is open already\n"
    "                      adds them to its list\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Nothing is destroyed before the \"Shred\" button is pressed.\n";

const char* const kRussianUsage =
    "Использование: nirvok [АЛГОРИТМ СПИСОК | ПУТЬ...]\n"
    "Открывает окно Нирвока, программы для безвозвратного удаления файлов, папок, дисков.\n"
    "\n"
    "  АЛГОРИТМ СПИСОК  отметить алгоритм (1 случайные данные, 2 RCMP (DSX), 3 US DoD\n"
    "                   5220.22-M (E), 4 US DoD 5220.22-M (ECE), 5 Gutmann) и загрузить\n"
    "                   пути из файла СПИСОК, по одному в строке\n"
    "  ПУТЬ...          показать эти файлы и папки в списке; уже открытое окно\n"
    "                   добавит их к своему списку\n"
    "  -h, --help       показать эту справку и выйти\n"
    "  -V, --version    показать версию и выйти\n"
    "\n"
    "Ничто не удаляется до нажатия кнопки «Удалить».\n";

}  // namespace

DesktopCommand desktopCommand(const std::vector<std::string>& args, Language language) {
    // Only alone: a path that happens to be called so still opens the window
    // with the rest.
    if (args.size() != 1) {
        return {};
    }
    if (args[0] == "--version" || args[0] == "-V") {
        // The version's texts are said in the current language.
        setLanguage(language);
        return {DesktopCommand::Action::showVersion, versionText("nirvok")};
    }
    if (args[0] == "--help" || args[0] == "-h") {
        return {DesktopCommand::Action::showHelp,
                language == Language::russian ? kRussianUsage : kEnglishUsage};
    }
    return {};
}

}  // namespace nirvok
