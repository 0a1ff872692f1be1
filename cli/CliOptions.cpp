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

// The options that take no value, each with the setting it turns on.
bool Options::*flagNamed(const std::string& arg) {
    static const struct {
        const char* shortName;
        const char* longName;
        bool Options::*field;
    } flags[] = {
        {"-h", "--help", &Options::help},
        {"-V", "--version", &Options::version},
        {"-q", "--quiet", &Options::quiet},
        {"-k", "--keep", &Options::keep},
        {nullptr, "--verify", &Options::verify},
    };
    for (const auto& f : flags) {
        if ((f.shortName != nullptr && arg == f.shortName) || arg == f.longName) {
            return f.field;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    bool onlyPaths = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasInlineValue = false;
        if (!onlyPaths && arg.rfind("--", 0) == 0 && arg.size() > 2) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                hasInlineValue = true;
            }
        }
        auto needValue = [&]() -> bool {
            if (hasInlineValue) {
                return true;
            }
            if (i + 1 >= args.size()) {
                error = say("option ", "параметру ") + arg + say(" needs a value", " нужно значение");
                return false;
            }
            value = args[++i];
            return true;
        };
        // An option that takes no value refuses one, rather than ignore a
        // "--keep=no" that means the opposite of what it does.
        const auto noValue = [&]() {
            if (hasInlineValue) {
                error = say("option ", "параметр ") + arg + say(" takes no value", " не принимает значения");
                return false;
            }
            return true;
        };
        if (!onlyPaths && hasInlineValue && arg == "--") {
            error = say("unknown option ", "неизвестный параметр ") + args[i];
            return std::nullopt;
        }
        if (onlyPaths || arg.empty() || arg[0] != '-' || arg == "-") {
            o.items.push_back(args[i]);
        } else if (arg == "--") {
            onlyPaths = true;
        } else if (bool Options::*flag = flagNamed(arg)) {
            if (!noValue()) {
                return std::nullopt;
            }
            o.*flag = true;
        } else if (arg == "-m" || arg == "--method") {
            if (!needValue()) {
                return std::nullopt;
            }
            const auto m = methodFromArgument(value);
            if (!m) {
                error = say("unknown method '", "неизвестный алгоритм '") + value +
                        "' (1-5, random, rcmp, dod-e, dod-ece, gutmann, zeros, ones)";
                return std::nullopt;
            }
            o.method = *m;
        } else if (arg == "-p" || arg == "--passes") {
            if (!needValue()) {
                return std::nullopt;
            }
            const auto n = parseInt<std::int32_t>(value);
            if (!n || *n < 1) {
                error = say("passes must be a whole number of at least 1, not '",
                            "число проходов должно быть целым, не меньше 1, а не '") +
                        value + "'";
                return std::nullopt;
            }
            o.passes = *n;
        } else if (arg == "-s" || arg == "--segment") {
            if (!needValue()) {
                return std::nullopt;
            }
            const auto colon = value.find(':');
            const auto offset = parseInt<std::int64_t>(value.substr(0, colon));
            const auto length = colon == std::string::npos
                                    ? std::nullopt
                                    : parseInt<std::int64_t>(value.substr(colon + 1));
            if (!offset || !length || *offset < 0 || *length < 0) {
                error = say("segment must be OFFSET:LENGTH in bytes, not '",
                            "участок задаётся как СМЕЩЕНИЕ:ДЛИНА в байтах, а не '") +
                        value + "'";
                return std::nullopt;
            }
            o.segmentOnly = true;
            o.segmentOffset = *offset;
            o.segmentLength = *length;
        } else if (arg == "-f" || arg == "--free-space") {
            if (!needValue()) {
                return std::nullopt;
            }
            if (o.freeSpace) {
                error = say("--free-space takes one folder", "--free-space принимает одну папку");
                return std::nullopt;
            }
            o.freeSpace = value;
        } else if (arg == "--report") {
            if (!needValue()) {
                return std::nullopt;
            }
            o.report = value;
        } else if (arg == "-l" || arg == "--list") {
            if (!needValue()) {
                return std::nullopt;
            }
            ListProblem problem;
            const auto lines = ReadListFile(value, problem);
            if (!lines) {
                error = (problem.kind == ListProblem::Kind::unreadable
                             ? say("cannot read list ", "не удалось прочитать список ")
                             : say("refusing list ", "список отвергнут: ")) +
                        value + ": " + describeListProblem(problem, language());
                return std::nullopt;
            }
            o.items.insert(o.items.end(), lines->begin(), lines->end());
        } else {
            error = say("unknown option ", "неизвестный параметр ") + arg;
            return std::nullopt;
        }
    }
    if (o.help || o.version) {
        return o;
    }
    if (o.passes && !takesPasses(o.method)) {
        error = say("--passes applies only to the methods random, zeros and ones",
                    "--passes применим только к алгоритмам random, zeros и ones");
        return std::nullopt;
    }
    if (o.freeSpace) {
        if (!o.items.empty() || o.keep || o.segmentOnly || o.report) {
            error = say("--free-space takes no PATH, --list, --keep, --segment or --report",
                        "--free-space не сочетается с ПУТЁМ, --list, --keep, --segment и --report");
            return std::nullopt;
        }
        return o;
    }
    if (o.items.empty()) {
        error = say("nothing to shred: give a PATH or --list FILE",
                    "нечего уничтожать: укажите ПУТЬ или --list ФАЙЛ");
        return std::nullopt;
    }
    // Removing a file of which a segment alone was overwritten would leave the
    // rest of its content on the disk.
    if (o.segmentOnly && !o.keep) {
        error = say("--segment overwrites part of a file only: give --keep as well",
                    "--segment перезаписывает лишь часть файла: укажите и --keep");
        return std::nullopt;
    }
    return o;
}

namespace {

const char* const kRussianUsage = R"(Использование: nirvok-cli [ПАРАМЕТР]... ПУТЬ...
  или:  nirvok-cli [-m M] [-p N] [-q] --free-space ПАПКА
Безвозвратно уничтожает файлы, деревья папок и блочные устройства: каждый
файл перезаписывается на месте, переименовывается, обрезается до нулевой
длины, получает дату 1 января 1980 года и удаляется; папки очищаются и
удаляются, начиная с самых глубоких. Блочное устройство перезаписывается
целиком и остаётся на месте.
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
                        файла (вместе с --keep)
  -f, --free-space ПАПКА
                        очистить свободное место файловой системы ПАПКИ
      --verify          после последнего прохода прочитать каждый файл с диска
                        и сравнить; расхождение считается ошибкой файла
      --report ФАЙЛ     записать отчёт о работе в ФАЙЛ (JSON): вид, размер,
                        алгоритм, проходы, проверку, предупреждения, итог и
                        время каждого элемента и то, что можно утверждать
  -q, --quiet           не показывать строку хода работы
  -h, --help            показать эту справку и выйти
  -V, --version         показать версию и выйти

Ничто не удаляется без перезаписи: файл, который не удалось открыть или
записать, остаётся на месте. До начала работы строка предупреждения называет
каждый элемент, до данных которого перезапись на месте может не добраться
(файловая система с копированием при записи, сетевая или в памяти; общие или
сжатые экстенты; другие жёсткие ссылки; флеш-память); работа всё равно
выполняется. При запуске от root журналы затронутых файловых систем ext4
затем очищаются, чтобы из них исчезли и имена удалённого.

Ctrl-C прерывает уничтожение текущего элемента (он удаляется, только если
его покрыл хотя бы один полный проход) или очистку свободного места (её
файлы уничтожаются); второе нажатие Ctrl-C останавливает всю работу.

Код выхода: 0 все элементы уничтожены, 1 ошибка хотя бы одного элемента,
2 ошибка в командной строке, 130 отменено пользователем.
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
first. A block device is overwritten whole and left in place.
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
                        (with --keep)
  -f, --free-space FOLDER
                        wipe the free space of FOLDER's file system
      --verify          read each file back from the disk after its last pass
                        and compare; a difference fails the file
      --report FILE     write a JSON report of the run to FILE: each item's
                        kind, size, method, passes, verification, warnings,
                        result and times, and what the run can claim
  -q, --quiet           show no progress line
  -h, --help            show this help and exit
  -V, --version         show the version and exit

Nothing is removed that was not overwritten: a file that cannot be opened or
written stays where it is. Before the work starts, a warning line names each
item whose data an overwrite in place cannot be sure to reach (a copy-on-write,
network or in-memory file system, shared or compressed extents, other hard
links, flash storage); the work is done as asked all the same. Run as root,
the journals of the ext4 file systems touched are scrubbed afterwards, so
that the removed names are gone from them too.

Ctrl-C cancels the item being shredded (it is removed only when one whole
pass covered it) or the free-space wipe (its files are destroyed); a second
Ctrl-C stops the run.

Exit status: 0 every item was destroyed, 1 some item failed, 2 usage error,
130 the user cancelled.
)";
}

}  // namespace nirvok::cli
