#include "cli/CliOptions.h"

#include <getopt.h>
#include <libintl.h>

#include <charconv>
#include <cstdarg>
#include <cstdio>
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

constexpr const char* kProgram = "nirvok-cli";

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
    const auto names = ReadListFile(name == "-" ? std::string("/dev/stdin") : name, problem,
                                    o.nulSeparated ? ListSeparator::nul : ListSeparator::lineBreak);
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

// Codes getopt gives the long options that have no short one.
enum : int { kVerify = 256, kReport };

constexpr struct option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"quiet", no_argument, nullptr, 'q'},
    {"keep", no_argument, nullptr, 'k'},
    {"verify", no_argument, nullptr, kVerify},
    {"method", required_argument, nullptr, 'm'},
    {"passes", required_argument, nullptr, 'p'},
    {"segment", required_argument, nullptr, 's'},
    {"free-space", required_argument, nullptr, 'f'},
    {"list", required_argument, nullptr, 'l'},
    {"report", required_argument, nullptr, kReport},
    {"null", no_argument, nullptr, '0'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"verbose", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

// '-': every path comes back in its place among the options (code 1), so
// that lists are expanded where they stand; ':': getopt says nothing itself
// and tells a missing value (':') from an unknown option ('?').
constexpr const char* kShortOptions = "-:hVqkm:p:s:f:l:0nv";

// The long name of the option getopt gave the code `val`, or null.
const char* longNameOf(int val) {
    for (const struct option* o = kLongOptions; o->name != nullptr; ++o) {
        if (o->val == val) {
            return o->name;
        }
    }
    return nullptr;
}

// One of the C library's getopt messages, in its words and in the user's
// language, filled as it fills them; without the program's name in front
// and the line break at the end, which the caller adds as it does for every
// usage error.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string libcMessage(const char* msgid, ...) {
    std::va_list args;
    va_start(args, msgid);
    std::va_list again;
    va_copy(again, args);
    const char* format = ::dgettext("libc", msgid);
    std::string out;
    const int length = std::vsnprintf(nullptr, 0, format, args);
    if (length > 0) {
        out.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    va_end(args);
    const std::string prefix = std::string(kProgram) + ": ";
    if (out.starts_with(prefix)) {
        out.erase(0, prefix.size());
    }
    while (out.ends_with('\n')) {
        out.pop_back();
    }
    return out;
}
#pragma GCC diagnostic pop

// What getopt refused in `element` (the word it stood in) with the code it
// gave, said as the C library says it.
std::string getoptRefusal(int code, int optopt, const std::string& element) {
    const bool asLong = element.starts_with("--");
    const char* name = longNameOf(optopt);
    if (code == ':') {
        if (asLong || optopt >= kVerify) {
            return libcMessage("%s: option '%s%s' requires an argument\n", kProgram, "--", name);
        }
        return libcMessage("%s: option requires an argument -- '%c'\n", kProgram, optopt);
    }
    if (optopt != 0 && name != nullptr) {
        // A flag given a value: "--keep=no" means the opposite of what it
        // would do.
        return libcMessage("%s: option '%s%s' doesn't allow an argument\n", kProgram, "--", name);
    }
    if (optopt != 0) {
        return libcMessage("%s: invalid option -- '%c'\n", kProgram, optopt);
    }
    // A long option no name starts with, or that starts more than one.
    const std::string given = element.substr(2);
    const std::string typed = given.substr(0, given.find('='));
    std::string possibilities;
    for (const struct option* o = kLongOptions; o->name != nullptr; ++o) {
        if (std::string_view(o->name).starts_with(typed)) {
            possibilities += std::string(" '--") + o->name + "'";
        }
    }
    if (possibilities.empty()) {
        return libcMessage("%s: unrecognized option '%s%s'\n", kProgram, "--", given.c_str());
    }
    return libcMessage("%s: option '%s%s' is ambiguous; possibilities:", kProgram, "--",
                       given.c_str()) +
           possibilities;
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
    // getopt moves and reads words in place: its own copy of them.
    std::vector<std::string> words{"nirvok-cli"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    const bool posixlyCorrect =
        platform::Os::defaultOs().environmentVariable("POSIXLY_CORRECT").has_value();
    // 0 starts getopt afresh, whatever an earlier parse left behind.
    ::optind = 0;
    ::opterr = 0;
    bool stdinListed = false;
    for (;;) {
        const int code = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (code == -1) {
            break;
        }
        const std::string value = ::optarg != nullptr ? ::optarg : "";
        switch (code) {
            case 1:
                named.push_back({value});
                break;
            case 'h':
                o.help = true;
                break;
            case 'V':
                o.version = true;
                break;
            case 'q':
                o.quiet = true;
                break;
            case 'k':
                o.keep = true;
                break;
            case kVerify:
                o.verify = true;
                break;
            case '0':
                o.nulSeparated = true;
                break;
            case 'n':
                o.dryRun = true;
                break;
            case 'v':
                o.verbose = true;
                break;
            case kReport:
                o.report = value;
                break;
            case 'l':
                // The standard input can be read once: a second list of it
                // would come out empty, and less be shredded than asked.
                if (value == "-" && std::exchange(stdinListed, true)) {
                    error = TranslateText(
                        "the standard input is given as a list twice: it can be read only once");
                    return std::nullopt;
                }
                named.push_back({value, true});
                break;
            case 'm':
            case 'p':
            case 's':
            case 'f': {
                const auto apply = code == 'm'   ? applyMethod
                                   : code == 'p' ? applyPasses
                                   : code == 's' ? applySegment
                                                 : applyFreeSpace;
                if (!apply(o, value, error)) {
                    return std::nullopt;
                }
                break;
            }
            default:
                error = getoptRefusal(code, ::optopt,
                                      ::optind >= 1 && ::optind <= argc ? argv[::optind - 1] : "");
                return std::nullopt;
        }
        // With POSIXLY_CORRECT, the first path ends the options.
        if (code == 1 && posixlyCorrect) {
            break;
        }
    }
    for (int i = ::optind; i < argc; ++i) {
        named.push_back({argv[i]});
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
