// nirvok-cli: the shredding engine without a display, for scripts and
// servers. Each item goes through ShredItem in order, as the delete run of
// the main window does.
#include <clocale>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/DryRun.h"
#include "cli/StandardStream.h"
#include "cli/TerminalFrontEnd.h"
#include "engine/NameSlots.h"
#include "front/Reach.h"
#include "front/ReportFile.h"
#include "front/RunOutcome.h"
#include "front/RunReport.h"
#include "front/Version.h"
#include "front/VisibleText.h"
#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"
#include "ui/Application.h"

namespace {

void printLine(const std::string& text) {
    (void)nirvok::platform::Os::defaultOs().writeAll(nirvok::platform::Stream::error,
                                                     "nirvok-cli: " + nirvok::visibleText(text) + "\n");
}

int run(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    // Nothing may end the program as an abort, whatever it meets.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        printLine(nirvok::TranslateText("error: %1", {std::string(e.what())}));
    } catch (...) {
        printLine(nirvok::TranslateText("error: unexpected failure"));
    }
    return 1;
}

namespace {

using namespace nirvok;

// 0, 1 for a failure, or, for a run cancelled or stopped, what a shell gives
// a program ended by the signal that stopped it: 130 for Ctrl-C, 143 for
// SIGTERM, 129 for SIGHUP.
int exitStatus(ShredResult result, bool stopped, const cli::TerminalFrontEnd& frontEnd) {
    if (result == ShredResult::failure) {
        return 1;
    }
    if (!stopped && result != ShredResult::cancelled) {
        return 0;
    }
    const auto end = frontEnd.endRequest();
    return end ? end->exitStatus : 130;
}

// The line that says a run was stopped: by which signal, when it was asked
// to end, and how many items it did not start. Empty when there is nothing
// to say.
std::string stopLine(const cli::TerminalFrontEnd& frontEnd, bool cancelled,
                     std::size_t notStarted) {
    const auto end = frontEnd.endRequest();
    if (notStarted == 0 && !(end && cancelled)) {
        return {};
    }
    std::string line = end ? TranslateText("stopped by %1", {end->name}) : TranslateText("stopped");
    if (notStarted > 0) {
        line +=
            "; " + TranslatePlural("%1 item not shredded", static_cast<std::int64_t>(notStarted));
    }
    return line;
}

// The standard output for what was asked of it (the help, the version, a
// dry run's listing), which keeps the first reason a write failed: a script
// that saves a listing on a full disk, or whose output was closed, must not
// be told it has one.
class CheckedOutput {
public:
    cli::StandardStream& stream() { return stream_; }

    // `status`, or 1 with a message once what was written did not all arrive;
    // a status that already says more is kept.
    int checked(int status) {
        const std::error_code error = stream_.flush();
        if (!error) {
            return status;
        }
        printLine(TranslateText("write error: %1", {error.message()}));
        return status == 0 ? 1 : status;
    }

private:
    cli::StandardStream stream_{platform::Stream::output};
};

std::string reportFailure(const std::string& path, const std::string& reason) {
    return TranslateText("cannot write the report %1: %2", {path, reason});
}

int wipeFreeSpace(TShredder& shredder, cli::TerminalFrontEnd& frontEnd, const cli::Options& options,
                  RunReport& report, ReportFile* reportFile) {
    const std::string& volume = *options.freeSpace;
    const ItemReach reach = checkReach(volume);
    report.beginFreeSpace(volume, reach);
    frontEnd.followFreeSpace(volume, shredder);
    const FreeSpaceOutcome wipe = wipeFreeSpace(shredder, volume, *currentLanguage());
    report.endFreeSpace(wipe);
    const ItemOutcome& outcome = wipe.outcome;
    frontEnd.clearLine();
    if (outcome.result != ShredResult::success) {
        printLine(volume + ": " + outcome.message);
    }
    for (const std::string& note : outcome.notes) {
        printLine(volume + ": " + note);
    }
    if (const std::string line = stopLine(frontEnd, outcome.result == ShredResult::cancelled, 0);
        !line.empty()) {
        printLine(line);
        report.addNote("stopped", line);
    }
    for (const std::string& note : wipe.journalNotes) {
        printLine(note);
        report.addNote("journal-not-scrubbed", note);
    }
    if (reportFile) {
        if (const std::string failed = reportFile->commit(report.json()); !failed.empty()) {
            printLine(reportFailure(*options.report, failed));
            return 1;
        }
    }
    return exitStatus(outcome.result, false, frontEnd);
}

// One warning line for each item an overwrite in place cannot be sure to
// reach, before anything is touched.
std::vector<ItemReach> checkItems(const std::vector<std::string>& items) {
    std::vector<ItemReach> reach;
    for (const std::string& item : items) {
        reach.push_back(checkReach(item));
        if (!reach.back().warnings.empty()) {
            printLine(TranslateText("warning: %1: %2",
                                    {item, describeReach(reach.back(), *currentLanguage())}));
        }
    }
    return reach;
}

int shredItems(TShredder& shredder, cli::TerminalFrontEnd& frontEnd, const cli::Options& options,
               RunReport& report, ReportFile* reportFile) {
    const std::vector<ItemReach> reach = checkItems(options.items);
    if (options.verbose) {
        // As shred -v: each entry named once it is gone, on the line the
        // progress had.
        shredder.OnEntryDestroyed = [&frontEnd](TShredder&, const std::string& path, DestroyedEntry kind) {
            frontEnd.clearLine();
            printLine(path + ": " +
                      TranslateText(kind == DestroyedEntry::kept ? "overwritten and kept in place" : "removed"));
        };
    }
    JournalScrub journals;
    FreeEntryFill fills(shredder.os());
    RunOutcome run;
    RunItems items(options.items);
    std::size_t done = 0;
    bool cancelled = false;
    frontEnd.followRun(options.items, shredder);
    for (std::size_t i = 0; i < options.items.size() && !frontEnd.stopRequested(); ++i, ++done) {
        const std::string& item = options.items[i];
        report.begin(item, reach[i]);
        ItemOutcome outcome;
        const bool alreadyDone = items.alreadyDone(i);
        frontEnd.startItem(i);
        if (!alreadyDone) {
            outcome = shredListedItem(shredder, item, options.segmentOnly, options.keep);
        }
        report.end(outcome, alreadyDone);
        frontEnd.clearLine();
        if (outcome.result != ShredResult::success) {
            // A message about a path inside the item names that path itself.
            printLine(outcome.where.empty() ? item + ": " + outcome.message : outcome.message);
        } else {
            items.markDone(i);
            if (!options.keep) {
                journals.noteItem(item);
                fills.noteItem(item);
            }
        }
        for (const std::string& note : outcome.notes) {
            printLine(item + ": " + note);
        }
        run.add(outcome.result);
        cancelled = cancelled || outcome.result == ShredResult::cancelled;
    }
    const bool stopped = done < options.items.size();
    if (const std::string line = stopLine(frontEnd, cancelled, options.items.size() - done);
        !line.empty()) {
        printLine(line);
        report.addNote("stopped", line);
    }
    for (const ShredError& left : fills.fill()) {
        const std::string note = left.path + ": " + TranslateText(left.action);
        printLine(note);
        report.addNote("names-not-overwritten", note);
    }
    for (const std::string& note : journals.scrub(*currentLanguage())) {
        printLine(note);
        report.addNote("journal-not-scrubbed", note);
    }
    if (reportFile) {
        if (const std::string failed = reportFile->commit(report.json()); !failed.empty()) {
            printLine(reportFailure(*options.report, failed));
            return 1;
        }
    }
    return exitStatus(run.result(), stopped, frontEnd);
}

int run(int argc, char** argv) {
    // The user's locale for the C library's own texts and conventions (its
    // reasons, collation, the decimal separator).
    std::setlocale(LC_ALL, "");
    setLanguage(languageFromEnvironment());
    // The C library's reasons (strerror) then come in the language of our
    // own texts, even where LANGUAGE lists a language
    // we do not speak before one we do: a line never mixes two languages.
    (void)platform::Os::defaultOs().setEnvironmentVariable(
        "LANGUAGE", *currentLanguage() == Language::russian ? "ru" : "en");
    // One open folder per level of a tree being walked.
    (void)platform::Os::defaultOs().raiseOpenFileLimit();
    // On Windows the words as typed (UTF-16), not argv's ANSI code page.
    const std::vector<std::string> commandLine = platform::Os::defaultOs().programArguments(argc, argv);
    const std::vector<std::string> args(commandLine.begin() + (commandLine.empty() ? 0 : 1), commandLine.end());
    std::string error;
    const auto options = cli::parseOptions(args, error);
    if (!options) {
        printLine(error);
        (void)platform::Os::defaultOs().writeAll(
            platform::Stream::error, TranslateText("Try 'nirvok-cli --help' for more information.") + "\n");
        return 2;
    }
    if (options->help) {
        CheckedOutput out;
        out.stream().write(cli::usageText(*currentLanguage()));
        return out.checked(0);
    }
    if (options->version) {
        CheckedOutput out;
        out.stream().write(versionText("nirvok-cli"));
        return out.checked(0);
    }
    // A report for the standard output is tried first, while no file this
    // program opened can have taken the place of a closed one.
    ReportFile reportFile;
    if (options->report == "-") {
        if (const std::string refused = reportFile.open("-", options->items); !refused.empty()) {
            printLine(reportFailure(*options->report, refused));
            return 2;
        }
    }
    // Refused before anything is touched: the root however it is written,
    // and whatever holds no user's data (a device node, /proc, /sys...). Such
    // an item in a command line or a list is a slip that may hide others.
    for (const std::string& item : options->items) {
        if (const std::string refusal = refusalOfItem(item); !refusal.empty()) {
            printLine(item + ": " + refusal);
            return 2;
        }
    }

    Application().SetTitle("Нирвок");
    TShredder shredder;
    shredder.IntMethod = options->method;
    shredder.IntPasses = options->passes.value_or(1);
    shredder.verifyWrites = options->verify;
    if (options->segmentOnly) {
        shredder.IntSegmentOffset = options->segmentOffset;
        shredder.IntSegmentLength = options->segmentLength;
    }
    if (options->dryRun) {
        // A report of a dry run could be read as proof of a run.
        if (options->report) {
            printLine(TranslateText("--report cannot go with --dry-run: a report of a run that did not "
                                    "happen could be taken for proof of one"));
            return 2;
        }
        if (!options->freeSpace) {
            (void)checkItems(options->items);
        }
        CheckedOutput out;
        cli::StandardStream err(platform::Stream::error);
        return out.checked(cli::dryRun(shredder, *options, out.stream(), err));
    }
    // The report's file is made before anything is touched: a report that
    // cannot be written refuses the run, as a usage error does.
    RunReport report(RunFacts{"nirvok-cli", commandLine, options->method,
                              shredder.PassCount(), options->keep},
                     *currentLanguage());
    if (options->report && *options->report != "-") {
        if (const std::string refused = reportFile.open(*options->report, options->items); !refused.empty()) {
            printLine(reportFailure(*options->report, refused));
            return 2;
        }
    }
    cli::TerminalFrontEnd frontEnd(platform::Stream::error,
                                   !options->quiet && platform::Os::defaultOs().isTerminal(platform::Stream::error));
    return options->freeSpace ? wipeFreeSpace(shredder, frontEnd, *options, report,
                                              options->report ? &reportFile : nullptr)
                              : shredItems(shredder, frontEnd, *options, report,
                                           options->report ? &reportFile : nullptr);
}

}  // namespace
