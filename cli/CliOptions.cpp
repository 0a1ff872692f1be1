#include "cli/CliOptions.h"

#include <charconv>

#include "front/Algorithms.h"
#include "front/ListFile.h"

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

// The text in the language the user reads.
std::string say(const char* english, const char* russian) {
    return language() == Language::russian ? russian : english;
}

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

// Sets a value option's setting from its value; false, with `error` said,
// when the value is not one the option takes.
using Apply = bool (*)(Options& o, const std::string& value, std::string& error);

bool applyMethod(Options& o, const std::string& value, std::string& error) {
    const auto m = methodFromArgument(value);
    if (!m) {
        error = say("unknown method '", "неизвестный алгоритм '") + value +
                "' (1-5, random, rcmp, dod-e, dod-ece, gutmann, zeros, ones)";
        return false;
    }
    o.method = *m;
    return true;
}

bool applyPasses(Options& o, const std::string& value, std::string& error) {
    const auto n = parseInt<std::int32_t>(value);
    if (!n || *n < 1) {
        error = say("passes must be a whole number of at least 1, not '",
                    "число проходов должно быть целым, не меньше 1, а не '") +
                value + "'";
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
        error = say("segment must be OFFSET:LENGTH in bytes, not '",
                    "участок задаётся как СМЕЩЕНИЕ:ДЛИНА в байтах, а не '") +
                value + "'";
        return false;
    }
    o.segmentOnly = true;
    o.segmentOffset = *offset;
    o.segmentLength = *length;
    return true;
}

bool applyFreeSpace(Options& o, const std::string& value, std::string& error) {
    if (o.freeSpace) {
        error = say("--free-space takes one folder", "--free-space принимает одну папку");
        return false;
    }
    o.freeSpace = value;
    return true;
}

bool applyList(Options& o, const std::string& value, std::string& error) {
    ListProblem problem;
    const auto lines = ReadListFile(value, problem);
    if (!lines) {
        error = (problem.kind == ListProblem::Kind::unreadable
                     ? say("cannot read list ", "не удалось прочитать список ")
                     : say("refusing list ", "список отвергнут: ")) +
                value + ": " + describeListProblem(problem, language());
        return false;
    }
    o.items.insert(o.items.end(), lines->begin(), lines->end());
    return true;
}

bool applyReport(Options& o, const std::string& value, std::string&) {
    o.report = value;
    return true;
}

// Every option: a flag turns its setting on; an option with a value sets it.
struct OptionSpec {
    const char* shortName;  // null: none
    const char* longName;
    bool Options::*flag;    // null: the option takes a value
    Apply apply;
};

constexpr OptionSpec kOptions[] = {
    {"-h", "--help", &Options::help, nullptr},
    {"-V", "--version", &Options::version, nullptr},
    {"-q", "--quiet", &Options::quiet, nullptr},
    {"-k", "--keep", &Options::keep, nullptr},
    {"-n", "--dry-run", &Options::dryRun, nullptr},
    {"-v", "--verbose", &Options::verbose, nullptr},
    {nullptr, "--verify", &Options::verify, nullptr},
    {"-m", "--method", nullptr, applyMethod},
    {"-p", "--passes", nullptr, applyPasses},
    {"-s", "--segment", nullptr, applySegment},
    {"-f", "--free-space", nullptr, applyFreeSpace},
    {"-l", "--list", nullptr, applyList},
    {nullptr, "--report", nullptr, applyReport},
};

const OptionSpec* optionNamed(const std::string& arg) {
    for (const OptionSpec& option : kOptions) {
        if ((option.shortName != nullptr && arg == option.shortName) || arg == option.longName) {
            return &option;
        }
    }
    return nullptr;
}

// What the options together do not allow, said in `error`.
bool combinationAllowed(const Options& o, std::string& error) {
    if (o.passes && !takesPasses(o.method)) {
        error = say("--passes applies only to the methods random, zeros and ones",
                    "--passes применим только к алгоритмам random, zeros и ones");
        return false;
    }
    if (o.freeSpace) {
        if (!o.items.empty() || o.keep || o.segmentOnly) {
            error = say("--free-space takes no PATH, --list, --keep or --segment",
                        "--free-space не сочетается с ПУТЁМ, --list, --keep и --segment");
            return false;
        }
        return true;
    }
    if (o.items.empty()) {
        error = say("nothing to shred: give a PATH or --list FILE",
                    "нечего уничтожать: укажите ПУТЬ или --list ФАЙЛ");
        return false;
    }
    // Removing a file of which a segment alone was overwritten would leave the
    // rest of its content on the disk.
    if (o.segmentOnly && !o.keep) {
        error = say("--segment overwrites part of a file only: give --keep as well",
                    "--segment перезаписывает лишь часть файла: укажите и --keep");
        return false;
    }
    return true;
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& given = args[i];
        // As for rm: an empty argument is a slip (an unset variable, say),
        // not a name of anything.
        if (given.empty()) {
            error = say("an empty PATH names nothing", "пустой ПУТЬ ничего не называет");
            return std::nullopt;
        }
        if (onlyPaths || given[0] != '-' || given == "-") {
            o.items.push_back(given);
            continue;
        }
        if (given == "--") {
            onlyPaths = true;
            continue;
        }
        // "--name=value" gives a long option its value in the same word.
        const auto eq = given.rfind("--", 0) == 0 ? given.find('=') : std::string::npos;
        const std::string name = given.substr(0, eq);
        const OptionSpec* option = name == "--" ? nullptr : optionNamed(name);
        if (option == nullptr) {
            error = say("unknown option ", "неизвестный параметр ") + (name == "--" ? given : name);
            return std::nullopt;
        }
        if (option->flag != nullptr) {
            // A flag refuses a value, rather than ignore a "--keep=no" that
            // means the opposite of what it does.
            if (eq != std::string::npos) {
                error = say("option ", "параметр ") + name + say(" takes no value", " не принимает значения");
                return std::nullopt;
            }
            o.*(option->flag) = true;
            continue;
        }
        if (eq == std::string::npos && i + 1 >= args.size()) {
            error = say("option ", "параметру ") + name + say(" needs a value", " нужно значение");
            return std::nullopt;
        }
        const std::string value = eq != std::string::npos ? given.substr(eq + 1) : args[++i];
        if (!option->apply(o, value, error)) {
            return std::nullopt;
        }
    }
    if (o.help || o.version || combinationAllowed(o, error)) {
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

  -m, --method M        алгоритм перезаписи: 1 random (один проход), 2 rcmp,
                        3 dod-e (по умолчанию), 4 dod-ece, 5 gutmann; а также
                        zeros, ones
  -p, --passes N        число проходов алгоритмов random, zeros и ones (1)
  -l, --list ФАЙЛ       уничтожить и пути из ФАЙЛА, по одному в строке
                        (относительный путь берётся от текущей папки, а не
                        от папки ФАЙЛА); список с байтом NUL или не являющийся
                        текстом в кодировке локали отвергается целиком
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
                        сценарии, — коды, одинаковые на любом языке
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
другие жёсткие ссылки; флеш-память); работа всё равно выполняется. При
запуске от root журналы затронутых файловых систем ext4 затем очищаются,
чтобы из них исчезли и имена удалённого.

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

  -m, --method M        overwrite method: 1 random (one pass), 2 rcmp,
                        3 dod-e (default), 4 dod-ece, 5 gutmann; also zeros, ones
  -p, --passes N        passes of the random, zeros and ones methods (default 1)
  -l, --list FILE       also shred the paths in FILE, one per line (a
                        relative path is taken from the current folder, not
                        from FILE's); a list with a NUL byte, or that is no
                        text in the locale's encoding, is refused whole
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
                        the same in every language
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
storage); the work is done as asked all the same. Run as root, the journals
of the ext4 file systems touched are scrubbed afterwards, so that the removed
names are gone from them too.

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
