// nirvok-cli: the shredding engine without a display, for scripts and
// servers. Each item goes through ShredItem in order, as the delete run of
// the main window does.
#include <unistd.h>

#include <clocale>
#include <exception>
#include <string_view>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/TerminalFrontEnd.h"
#include "front/RunOutcome.h"
#include "front/VisibleText.h"
#include "sys/platform/Platform.h"
#include "ui/Application.h"

namespace {

void printLine(const std::string& text) {
    std::fputs(("nirvok-cli: " + nirvok::VisibleText(text) + "\n").c_str(), stderr);
}

int run(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    // Nothing may end the program as an abort, whatever it meets.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        printLine(std::string("error: ") + e.what());
    } catch (...) {
        printLine("error: unexpected failure");
    }
    return 1;
}

namespace {

int run(int argc, char** argv) {
    using namespace nirvok;
    std::setlocale(LC_ALL, "");
    // One open folder per level of a tree being walked.
    (void)nirvok::platform::raiseOpenFileLimit();
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = cli::ParseOptions(args, error);
    if (!options) {
        printLine(error);
        std::fputs("Try 'nirvok-cli --help' for more information.\n", stderr);
        return 2;
    }
    if (options->help) {
        std::fputs(cli::UsageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::puts("nirvok-cli " NIRVOK_VERSION);
        return 0;
    }

    Application().SetTitle("Нирвок");
    TShredder shredder;
    shredder.IntMethod = options->method;
    shredder.IntPasses = options->passes.value_or(1);
    if (options->segmentOnly) {
        shredder.IntSegmentOffset = options->segmentOffset;
        shredder.IntSegmentLength = options->segmentLength;
    }
    cli::TerminalFrontEnd frontEnd(STDERR_FILENO, !options->quiet && ::isatty(STDERR_FILENO) != 0);

    if (options->freeSpace) {
        const std::string& volume = *options->freeSpace;
        const TItemOutcome outcome = WipeFreeSpace(shredder, volume);
        frontEnd.clearLine();
        if (outcome.result != ShredResult::success) {
            printLine(volume + ": " + outcome.message);
        }
        for (const std::string& note : outcome.notes) {
            printLine(volume + ": " + note);
        }
        return outcome.result == ShredResult::success   ? 0
               : outcome.result == ShredResult::failure ? 1
                                                        : 130;
    }

    // Refused before anything is touched, however the root is written.
    for (const std::string& item : options->items) {
        if (IsRootFolder(item)) {
            printLine(item + ": refusing to shred the root folder");
            return 2;
        }
        if (IsDotItem(item)) {
            printLine(item + ": refusing to shred '.' or '..'");
            return 2;
        }
    }

    TRunOutcome run;
    TRunItems items(options->items);
    std::size_t done = 0;
    for (std::size_t i = 0; i < options->items.size(); ++i) {
        if (frontEnd.stopRequested()) {
            break;
        }
        ++done;
        const std::string& item = options->items[i];
        if (items.AlreadyDone(i)) {
            run.add(ShredResult::success);
            continue;
        }
        const TItemOutcome outcome =
            ShredListedItem(shredder, item, options->segmentOnly, options->keep);
        frontEnd.clearLine();
        if (outcome.result != ShredResult::success) {
            printLine(item + ": " + outcome.message);
        } else {
            items.MarkDone(i);
        }
        for (const std::string& note : outcome.notes) {
            printLine(item + ": " + note);
        }
        run.add(outcome.result);
    }
    const bool stopped = done < options->items.size();
    if (stopped) {
        printLine("stopped; " + std::to_string(options->items.size() - done) +
                  " item(s) not shredded");
    }
    if (run.result() == ShredResult::failure) {
        return 1;
    }
    return stopped || run.result() == ShredResult::cancelled ? 130 : 0;
}

}  // namespace
