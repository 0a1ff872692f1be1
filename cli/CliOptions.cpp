#include "cli/CliOptions.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "front/Algorithms.h"
#include "front/ListFile.h"
#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"

namespace nirvok::cli {

namespace {

template <typename Int>
std::optional<Int> parseInt(const std::string& text) {
    Int value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

Language language() { return currentLanguage().value_or(Language::english); }

bool takesPasses(TShredMethod m) {
    return m == TShredMethod::smZeros || m == TShredMethod::smOnes ||
           m == TShredMethod::smPseudorandom;
}

}  // namespace

std::optional<TShredMethod> methodFromArgument(const std::string& text) {
    if (const auto value = parseInt<int>(text)) {
        if (const auto algorithm = algorithmByValue(*value)) {
            return algorithm->method;
        }
        return std::nullopt;
    }
    static const struct {
        const char* name;
        TShredMethod method;
    } kNames[] = {
        {"random", TShredMethod::smPseudorandom}, {"rcmp", TShredMethod::smRCMP},
        {"dod-e", TShredMethod::smUSDOD_E},       {"dod-ece", TShredMethod::smUSDOD_ECE},
        {"gutmann", TShredMethod::smGutmann},     {"zeros", TShredMethod::smZeros},
        {"ones", TShredMethod::smOnes},
    };
    for (const auto& n : kNames) {
        if (text == n.name) {
            return n.method;
        }
    }
    return std::nullopt;
}

namespace {

bool applyMethod(Options& o, const std::string& value, std::string& error) {
    const auto m = methodFromArgument(value);
    if (!m) {
        error = TranslateText(
            "unknown method '%1' (1-5, random, rcmp, dod-e, dod-ece, gutmann, zeros, ones)",
            {value});
        return false;
    }
    o.method = *m;
    return true;
}

bool applyPasses(Options& o, const std::string& value, std::string& error) {
    const auto n = parseInt<std::int32_t>(value);
    if (!n || *n < 1) {
        error = TranslateText("passes must be a whole number of at least 1, not '%1'", {value});
        return false;
    }
    o.passes = *n;
    return true;
}

bool applySegment(Options& o, const std::string& value, std::string& error) {
    const auto colon = value.find(':');
    const auto offset = parseInt<std::int64_t>(value.substr(0, colon));
    const auto length =
        colon == std::string::npos ? std::nullopt : parseInt<std::int64_t>(value.substr(colon + 1));
    if (!offset || !length || *offset < 0 || *length < 0) {
        error = TranslateText("segment must be OFFSET:LENGTH in bytes, not '%1'", {value});
        return false;
    }
    o.segmentOnly = true;
    o.segmentOffset = *offset;
    o.segmentLength = *length;
    return true;
}

bool applyFreeSpace(Options& o, const std::string& value, std::string& error) {
    if (o.freeSpace) {
        error = TranslateText("--free-space takes one folder");
        return false;
    }
    o.freeSpace = value;
    return true;
}

// The names of the list `name` ("-": the standard input), put at the end of
// the items.
bool expandList(Options& o, const std::string& name, std::string& error) {
    ListProblem problem;
    const ListSeparator separator = o.nulSeparated ? ListSeparator::nul : ListSeparator::lineBreak;
    const auto names = name == "-" ? ReadStandardInputList(problem, separator)
                                   : ReadListFile(name, problem, separator);
    if (!names) {
        error =
            TranslateText(problem.kind == ListProblem::Kind::unreadable ? "cannot read list %1: %2"
                                                                        : "refusing list %1: %2",
                          {name, describeListProblem(problem, language())});
        return false;
    }
    o.items.insert(o.items.end(), names->begin(), names->end());
    return true;
}

// The options: a short letter (0 for none), a long name, and whether a value
// follows. The long names in this order are the possibilities an ambiguous
// abbreviation lists.
enum class Opt { help, version, quiet, keep, verify, method, passes, segment, freeSpace, list, report, null, dryRun, verbose };

struct OptionSpec {
    char letter;
    std::string_view name;
    bool takesValue;
    Opt opt;
};

constexpr OptionSpec kOptions[] = {
    {'h', "help", false, Opt::help},
    {'V', "version", false, Opt::version},
    {'q', "quiet", false, Opt::quiet},
    {'k', "keep", false, Opt::keep},
    {0, "verify", false, Opt::verify},
    {'m', "method", true, Opt::method},
    {'p', "passes", true, Opt::passes},
    {'s', "segment", true, Opt::segment},
    {'f', "free-space", true, Opt::freeSpace},
    {'l', "list", true, Opt::list},
    {0, "report", true, Opt::report},
    {'0', "null", false, Opt::null},
    {'n', "dry-run", false, Opt::dryRun},
    {'v', "verbose", false, Opt::verbose},
};

const OptionSpec* optionByLetter(char letter) {
    for (const OptionSpec& o : kOptions) {
        if (o.letter != 0 && o.letter == letter) {
            return &o;
        }
    }
    return nullptr;
}

// The option a long word names ("--pas" names --passes): its full name, or
// the one name it abbreviates. None with the refusal in `error` when it
// names none, or starts more than one: "--ver" could be --version, --verify
// or --verbose, and a guess could destroy what was only to be listed.
const OptionSpec* optionByLongName(std::string_view given, std::string& error) {
    const std::string_view typed = given.substr(0, given.find('='));
    for (const OptionSpec& o : kOptions) {
        if (o.name == typed) {
            return &o;
        }
    }
    const OptionSpec* found = nullptr;
    std::string possibilities;
    int matches = 0;
    for (const OptionSpec& o : kOptions) {
        if (o.name.starts_with(typed)) {
            found = found != nullptr ? found : &o;
            ++matches;
            possibilities += " '--" + std::string(o.name) + "'";
        }
    }
    if (matches > 1) {
        error = TranslateText("option '--%1' is ambiguous; possibilities:", {std::string(given)}) +
                possibilities;
        return nullptr;
    }
    if (found == nullptr) {
        error = TranslateText("unrecognized option '--%1'", {std::string(given)});
    }
    return found;
}

// What the options together do not allow, said in `error`.
bool combinationAllowed(const Options& o, std::string& error) {
    if (o.passes && !takesPasses(o.method)) {
        error = TranslateText("--passes applies only to the methods random, zeros and ones");
        return false;
    }
    if (o.freeSpace) {
        if (!o.items.empty() || o.keep || o.segmentOnly) {
            error = TranslateText("--free-space takes no PATH, --list, --keep or --segment");
            return false;
        }
        return true;
    }
    if (o.items.empty()) {
        error = TranslateText("nothing to shred: give a PATH or --list FILE");
        return false;
    }
    // Removing a file of which a segment alone was overwritten would leave the
    // rest of its content on the disk.
    if (o.segmentOnly && !o.keep) {
        error = TranslateText("--segment overwrites part of a file only: give --keep as well");
        return false;
    }
    return true;
}

// A path or a list, in command-line order.
struct Named {
    std::string name;
    bool list = false;
};

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    std::vector<Named> named;
    const bool posixlyCorrect =
        platform::Os::defaultOs().environmentVariable("POSIXLY_CORRECT").has_value();
    bool stdinListed = false;
    // Each option as it comes: a value refused stops the parse there, so the
    // first slip of the line is the one told.
    const auto take = [&](const OptionSpec& option, const std::string& value) {
        switch (option.opt) {
            case Opt::help: o.help = true; return true;
            case Opt::version: o.version = true; return true;
            case Opt::quiet: o.quiet = true; return true;
            case Opt::keep: o.keep = true; return true;
            case Opt::verify: o.verify = true; return true;
            case Opt::null: o.nulSeparated = true; return true;
            case Opt::dryRun: o.dryRun = true; return true;
            case Opt::verbose: o.verbose = true; return true;
            case Opt::report: o.report = value; return true;
            case Opt::list:
                // The standard input can be read once: a second list of it
                // would come out empty, and less be shredded than asked.
                if (value == "-" && std::exchange(stdinListed, true)) {
                    error = TranslateText(
                        "the standard input is given as a list twice: it can be read only once");
                    return false;
                }
                named.push_back({value, true});
                return true;
            case Opt::method: return applyMethod(o, value, error);
            case Opt::passes: return applyPasses(o, value, error);
            case Opt::segment: return applySegment(o, value, error);
            case Opt::freeSpace: return applyFreeSpace(o, value, error);
        }
        return false;
    };
    // The words as GNU programs read them: "-" alone and any word that does
    // not start with '-' is a path, kept in its place among the options;
    // "--" ends the options, and so does the first path under
    // POSIXLY_CORRECT.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            named.push_back({word});
            optionsEnded = optionsEnded || posixlyCorrect;
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word.starts_with("--")) {
            const std::string_view given = std::string_view(word).substr(2);
            const OptionSpec* option = optionByLongName(given, error);
            if (option == nullptr) {
                return std::nullopt;
            }
            std::string value;
            if (const auto equals = given.find('='); equals != std::string_view::npos) {
                // A flag given a value: "--keep=no" means the opposite of
                // what it would do.
                if (!option->takesValue) {
                    error = TranslateText("option '--%1' doesn't allow an argument",
                                          {std::string(option->name)});
                    return std::nullopt;
                }
                value = given.substr(equals + 1);
            } else if (option->takesValue) {
                if (i + 1 == args.size()) {
                    error = TranslateText("option '--%1' requires an argument", {std::string(option->name)});
                    return std::nullopt;
                }
                value = args[++i];
            }
            if (!take(*option, value)) {
                return std::nullopt;
            }
            continue;
        }
        // Short options, grouped: "-kq", a value attached ("-p3") or in the
        // next word.
        for (std::size_t at = 1; at < word.size(); ++at) {
            const OptionSpec* option = optionByLetter(word[at]);
            if (option == nullptr) {
                error = TranslateText("invalid option -- '%1'", {std::string(1, word[at])});
                return std::nullopt;
            }
            if (!option->takesValue) {
                (void)take(*option, {});
                continue;
            }
            std::string value;
            if (at + 1 < word.size()) {
                value = word.substr(at + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = TranslateText("option requires an argument -- '%1'", {std::string(1, word[at])});
                return std::nullopt;
            }
            if (!take(*option, value)) {
                return std::nullopt;
            }
            break;
        }
    }
    for (const Named& n : named) {
        // As for rm: an empty argument is a slip (an unset variable, say),
        // not a name of anything.
        if (!n.list && n.name.empty()) {
            error = TranslateText("an empty PATH names nothing");
            return std::nullopt;
        }
    }
    if (o.help || o.version) {
        return o;
    }
    // Every list is read once all options are known: -0 holds for a list
    // given before it too.
    for (const Named& n : named) {
        if (!n.list) {
            o.items.push_back(n.name);
        } else if (!expandList(o, n.name, error)) {
            return std::nullopt;
        }
    }
    if (combinationAllowed(o, error)) {
        return o;
    }
    return std::nullopt;
}

namespace {

const char* const kRussianUsage = R"(Использование: nirvok-cli [ПАРАМЕТР]... ПУТЬ...
  или:  nirvok-cli [-m M] [-p N] [-q] --free-space ПАПКА
Безвозвратно уничтожает файлы, деревья папок и блочные устройства: каждый
файл перезаписывается на месте, переименовывается, обрезается до нулевой
длины, получает дату 1 января 1980 года и удаляется; папки очищаются и
удаляются, начиная с самых глубоких. Блочное устройство перезаписывается
целиком и остаётся на месте; занятое (смонтированное, подкачка, под другим
устройством) или с занятым разделом или диском отвергается.
С --free-space уничтожает остатки удалённых файлов в свободном месте
файловой системы, на которой лежит ПАПКА: оно заполняется временными
файлами в ПАПКЕ, которые перезаписываются и уничтожаются.

Короткие параметры можно объединять (-kq), значение писать слитно (-p3,
-mgutmann), длинный параметр сокращать, пока сокращение однозначно
(--pas=3); параметры могут стоять и после путей, а «--» их завершает.
Аргументы, обязательные для длинных параметров, обязательны и для коротких.

  -m, --method M        алгоритм перезаписи: 1 random (один проход), 2 rcmp,
                        3 dod-e (по умолчанию), 4 dod-ece, 5 gutmann; а также
                        zeros, ones
  -p, --passes N        число проходов алгоритмов random, zeros и ones (1)
  -l, --list ФАЙЛ       уничтожить и пути из ФАЙЛА, по одному в строке
                        (относительный путь берётся от текущей папки, а не
                        от папки ФАЙЛА); ФАЙЛ - — стандартный ввод; список
                        с байтом NUL или не являющийся текстом в кодировке
                        локали отвергается целиком
  -0, --null            имена в каждом списке разделены байтом NUL (как их
                        выводит find -print0), а не строками: перевод строки
                        тогда часть имени, а пустое имя отвергает список
  -k, --keep            перезаписать указанные файлы, но не удалять их,
                        сохранив их длину (указанная папка уничтожается всегда)
  -s, --segment СМЕЩЕНИЕ:ДЛИНА
                        перезаписать лишь ДЛИНУ байт от СМЕЩЕНИЯ каждого
                        файла (вместе с --keep); пустые промежутки
                        разреженного файла остаются пустыми
  -f, --free-space ПАПКА
                        очистить свободное место файловой системы ПАПКИ
      --verify          после последнего прохода прочитать каждый файл с диска
                        и сравнить; расхождение считается ошибкой файла
      --report ФАЙЛ     записать отчёт о работе в ФАЙЛ (JSON): для каждого
                        элемента вид, размер, алгоритм, проходы, байты,
                        проверку, предупреждения, итог и время, и то, что
                        можно утверждать; поля, по которым работают
                        сценарии, — коды, одинаковые на любом языке;
                        ФАЙЛ - — стандартный вывод (сообщения идут
                        в стандартный поток ошибок)
  -n, --dry-run         перечислить, что было бы уничтожено, с размерами
                        и предупреждениями, ничего не трогая
  -v, --verbose         называть каждый файл, когда он уничтожается
  -q, --quiet           не показывать строку хода работы
  -h, --help            показать эту справку и выйти
  -V, --version         показать версию и выйти

Ничто не удаляется без перезаписи: файл, который не удалось открыть или
записать, остаётся на месте, как и тот, который этот пользователь не смог бы
затем удалить (это проверяется до первой записи), и точка монтирования.
Символьное устройство, FIFO, сокет и записи файловых систем ядра (/proc,
/sys, /dev и подобных) отвергаются, как и корневая папка.

До начала работы строка предупреждения называет каждый элемент, до данных
которого перезапись на месте может не добраться (файловая система
с копированием при записи, сетевая или в памяти; общие или сжатые экстенты;
другие жёсткие ссылки; флеш-память; содержимое в журнале ext4, который этот
пользователь не может очистить) или имена которого остаются (xfs, NTFS);
работа всё равно выполняется. При запуске от root журналы затронутых
файловых систем ext4 затем очищаются, чтобы из них исчезли и имена
удалённого. На FAT и exFAT свободные записи папок, из которых удалялись
элементы, перезаписываются, а с ними и имена, которые в них оставались.

ФАЙЛ отчёта создаётся (скрытым временным файлом рядом с ним) до того, как
что-либо затронуто, и получает своё имя по окончании работы: если ФАЙЛ нельзя
записать или он лежит внутри элемента, работа не начинается. Очищенным
считается только элемент, все байты данных которого перезаписаны на месте без
предупреждений; сегмент, не покрывший часть файла, ссылка и файл, данные
которого остались под другими именами, отмечены в итоге.

Ctrl-C прерывает уничтожение текущего элемента (он удаляется, только если
его покрыл хотя бы один полный проход) или очистку свободного места (её
файлы уничтожаются); второе нажатие Ctrl-C останавливает всю работу.
SIGTERM и SIGHUP действуют как оба нажатия сразу: текущий элемент
прерывается, больше ничего не начинается, отчёт всё равно записывается.

Код выхода: 0 все элементы уничтожены, 1 ошибка хотя бы одного элемента,
2 ошибка в командной строке или отвергнутый элемент (ничто не тронуто),
130 отменено пользователем, 143 и 129 остановлено сигналом SIGTERM и SIGHUP.
)";

}  // namespace

std::string usageText(Language language) {
    if (language == Language::russian) {
        return kRussianUsage;
    }
    return R"(Usage: nirvok-cli [OPTION]... PATH...
  or:  nirvok-cli [-m M] [-p N] [-q] --free-space FOLDER
Destroy files, folder trees and block devices so that their data cannot be
brought back: each file is overwritten in place, renamed, emptied, stamped
with 1 January 1980 and removed; folders are emptied and removed deepest
first. A block device is overwritten whole and left in place; one that is
in use (mounted, swap, under another device), or whose partition or disk is,
is refused.
With --free-space, destroy what deleted files left in the free space of the
file system that holds FOLDER: it is filled with temporary files in FOLDER,
which are overwritten and destroyed.

Short options may be grouped (-kq) and take their values attached (-p3,
-mgutmann); a long option may be shortened while it names one option only
(--pas=3). Options may follow the paths; "--" ends them.
Mandatory arguments to long options are mandatory for short options too.

  -m, --method M        overwrite method: 1 random (one pass), 2 rcmp,
                        3 dod-e (default), 4 dod-ece, 5 gutmann; also zeros,
                        ones
  -p, --passes N        passes of the methods random, zeros, ones (default 1)
  -l, --list FILE       also shred the paths in FILE, one per line (a
                        relative path is taken from the current folder, not
                        from FILE's); FILE - is the standard input; a list
                        with a NUL byte, or that is no text in the locale's
                        encoding, is refused whole
  -0, --null            the names of every list end with a NUL byte (as
                        find -print0 writes them), not a line break: a line
                        break is then part of a name, and an empty name
                        refuses the list
  -k, --keep            overwrite the files given but do not remove them,
                        at their length (a folder given is always destroyed)
  -s, --segment OFFSET:LENGTH
                        overwrite only LENGTH bytes from OFFSET of each file
                        (with --keep); holes in a sparse file stay holes
  -f, --free-space FOLDER
                        wipe the free space of FOLDER's file system
      --verify          read each file back from the disk after its last pass
                        and compare; a difference fails the file
      --report FILE     write a JSON report of the run to FILE: each item's
                        kind, size, method, passes, bytes, verification,
                        warnings, result and times, and what the run can
                        claim; the fields scripts key on hold codes that are
                        the same in every language; FILE - is the standard
                        output (messages still go to the standard error)
  -n, --dry-run         list what would be destroyed, with sizes and warnings,
                        and touch nothing
  -v, --verbose         name each file as it is destroyed
  -q, --quiet           show no progress line
  -h, --help            show this help and exit
  -V, --version         show the version and exit

Nothing is removed that was not overwritten: a file that cannot be opened or
written stays where it is, and so does one this user could not remove
afterwards (checked before the first write) and a mount point. A character
device, FIFO or socket and the entries of the kernel's own file systems
(/proc, /sys, /dev and the like) are refused, as the root is.

Before the work starts, a warning line names each item whose data an
overwrite in place cannot be sure to reach (a copy-on-write, network or
in-memory file system, shared or compressed extents, other hard links, flash
storage, content in an ext4 journal this user cannot scrub) or whose names
stay (xfs, NTFS); the work is done as asked all the same. Run as root, the
journals of the ext4 file systems touched are scrubbed afterwards, so that
the removed names are gone from them too. On FAT and exFAT the free entries
of the folders items were removed from are overwritten, and with them the
names they held.

The report's FILE is made (as a hidden temporary file beside it) before
anything is touched, and takes its name when the run ends: a FILE that
cannot be written, or that lies inside an item, refuses the run. An item is
counted cleared only when every byte of its data was overwritten in place
with no warning; a segment that misses part of a file, a link and a file
whose content lives on under other names say so in their result.

Ctrl-C cancels the item being shredded (it is removed only when one whole
pass covered it) or the free-space wipe (its files are destroyed); a second
Ctrl-C stops the run. SIGTERM and SIGHUP act as both at once: the item is
cancelled, nothing more starts, and the report is still written.

Exit status: 0 every item was destroyed, 1 some item failed, 2 usage error or
a refused item (nothing was touched), 130 the user cancelled, 143 and 129
stopped by SIGTERM and SIGHUP.
)";
}

}  // namespace nirvok::cli
