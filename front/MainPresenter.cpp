#include "front/MainPresenter.h"

#include <algorithm>
#include <utility>

#include "engine/NameSlots.h"
#include "engine/RootPolicy.h"
#include "front/Algorithms.h"
#include "front/ListFile.h"
#include "front/Reach.h"
#include "front/RunOutcome.h"
#include "front/VisibleText.h"
#include "ui/Application.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok {

namespace {

// The language of the texts the window takes from below it.
Language language() { return currentLanguage().value_or(Language::russian); }

bool isInteger(std::string_view text) { return integerIn(text).has_value(); }

}  // namespace

bool handedOverPaths(const std::vector<StartArgument>& args) {
    return std::all_of(args.begin(), args.end(),
                       [](const StartArgument& a) { return !isInteger(a.text) && a.exists; });
}

MainPresenter::MainPresenter(MainView& view, TShredder& shredder, SettingsFiles& files,
                             WorkClock clock)
    : view_(view), shredder_(shredder), files_(files), runClock_(clock), notice_(std::move(clock)) {
    shredder_.IntSegmentLength = 1048576;
    // Closing the window during a run cancels the current item exactly as
    // the progress window's cancel button would.
    shredder_.OnCheckForUserCancel = [this](TShredder&, bool& userCancelled) {
        userCancelled = userCancelled || stopAndClose_ || cancelItem_;
    };
}

void MainPresenter::created() {
    view_.showList({ListRow{}});
    const StoredChoice choice = readChoice(files_);
    switch (choice.problem) {
        case StoredChoice::Problem::unreadable:
            view_.showError(MainError::choiceUnreadable, files_.choicePath(), choice.detail);
            return;
        case StoredChoice::Problem::notInteger:
            view_.showError(MainError::choiceNotInteger, files_.choicePath(), choice.detail);
            return;
        case StoredChoice::Problem::none: break;
    }
    if (algorithmByValue(choice.value)) {
        algorithm_ = choice.value;
        view_.checkAlgorithm(choice.value);
        view_.showPassText(choice.value);
    }
}

void MainPresenter::shown() {
    if (placementRestored_) {
        return;
    }
    placementRestored_ = true;
    const Placement placement = files_.readPlacement();
    if (placement.position) {
        // Only where the whole window is on a screen the user has now; else
        // in the middle of the primary one.
        const ScreenRect window = view_.windowRect();
        if (const auto place = placeWindow(*placement.position, window.width, window.height, view_.frameMargins(),
                                           view_.screens(), view_.primaryScreen())) {
            view_.moveTo(place->first, place->second);
            wantedPlace_ = place;
        }
    }
    if (placement.minimized) {
        view_.minimize();
    }
    view_.showCount(std::nullopt);
    view_.setDeleteEnabled(false);
}

void MainPresenter::framed() {
    if (!placementRestored_ || std::exchange(placementChecked_, true) || view_.minimized()) {
        return;
    }
    const std::optional<std::pair<int, int>> wanted = std::exchange(wantedPlace_, std::nullopt);
    const ScreenRect window = view_.windowRect();
    const auto place = placeWindow(wanted.value_or(std::pair{window.left, window.top}), window.width, window.height,
                                   view_.frameMargins(), view_.screens(), view_.primaryScreen());
    if (place && (place->first != window.left || place->second != window.top)) {
        view_.moveTo(place->first, place->second);
    }
}

bool MainPresenter::closeRequested() {
    if (running_) {
        if (!stopAndClose_ && view_.confirmStop()) {
            stopAndClose_ = true;  // the run ends its current item and closes
        }
        return false;
    }
    writeChoice(files_, algorithm_);
    const ScreenRect window = view_.windowRect();
    files_.writePlacement(window.left, window.top, view_.minimized());
    return true;
}

bool MainPresenter::escapePressed() {
    // Escape cancels the item being destroyed from the main window too, as
    // from its progress window: a click on the main window takes the
    // keyboard from it.
    if (!running_) {
        return false;
    }
    cancelItem_ = true;
    return true;
}

void MainPresenter::argumentsDue(const std::vector<StartArgument>& args) {
    if (args.empty() || !canChangeList()) {
        return;
    }
    // "Open with" from a file manager passes the items themselves: they are
    // listed as a drop would list them, never shredded by this alone. A
    // number that names nothing marks the algorithm-and-list form instead:
    // "nirvok list.lst 3" is a mistake to report, not two items to list.
    const bool numbered = std::any_of(args.begin(), args.end(), [](const StartArgument& a) {
        return isInteger(a.text) && !a.exists;
    });
    if (!isInteger(args[0].text) && !numbered) {
        std::vector<std::string> paths;
        std::string missing;
        for (const StartArgument& a : args) {
            if (a.text.empty()) {
                continue;
            }
            if (a.exists) {
                paths.push_back(a.text);
            } else {
                missing += (missing.empty() ? "" : "\n") + visibleText(a.text) + " — " + whyMissing(a.text);
            }
        }
        if (!paths.empty()) {
            dropped(paths);
        }
        // Said, so that a mistyped name is not taken for one that was listed.
        if (!missing.empty()) {
            view_.showError(MainError::pathsMissing, missing, {});
        }
        return;
    }
    if (args.size() < 2 || args[0].text.empty() || args[1].text.empty()) {
        return;
    }
    const std::optional<int> number = integerIn(args[0].text);
    if (!number) {
        view_.showError(MainError::argumentNotInteger, args[0].text, {});
        return;
    }
    const int value = *number;
    if (algorithmByValue(value)) {
        algorithm_ = value;
        view_.checkAlgorithm(value);
        view_.showPassText(value);
    }
    loadListFile(args[1].text);
}

std::string MainPresenter::whyMissing(const std::string& path) {
    const auto info = shredder_.os().entryInfo(path);
    if (!info) {
        return info.error().message();
    }
    return TranslateText("a link to something that is not there", language());
}

void MainPresenter::algorithmChosen(int value) {
    if (algorithmByValue(value)) {
        algorithm_ = value;
        view_.showPassText(value);
    }
}

void MainPresenter::showRows() {
    std::vector<ListRow> rows = outcome_;
    if (items_.empty()) {
        rows.push_back(ListRow{});
    } else if (!outcome_.empty()) {
        rows.push_back({.kind = ListRow::Kind::heading});
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        rows.push_back({.kind = ListRow::Kind::item, .text = items_[i], .index = i});
    }
    view_.showList(rows);
}

void MainPresenter::showItems(const std::vector<std::string>& items, bool counted) {
    items_ = items;
    showRows();
    if (counted) {
        view_.showCount(items_.size());
    }
    view_.setDeleteEnabled(true);
}

void MainPresenter::dropped(const std::vector<std::string>& paths) {
    if (!canChangeList()) {
        return;  // the run works on exactly the items it started with
    }
    outcome_.clear();
    handedOverUnseen_ = false;
    showItems(paths, true);
}

void MainPresenter::handedOver(const std::vector<std::string>& paths) {
    view_.bringForward();
    if (paths.empty()) {
        return;  // a second start without paths: this window, brought forward
    }
    if (!canChangeList()) {
        pendingHandOver_.insert(pendingHandOver_.end(), paths.begin(), paths.end());  // listed when the run is over
        return;
    }
    // Added under what is listed, and under the outcome of a run that ended:
    // a file manager's action does not wipe what the user has yet to read.
    std::vector<std::string> items = items_;
    for (const std::string& path : paths) {
        if (std::find(items.begin(), items.end(), path) == items.end()) {
            items.push_back(path);
            handedOverUnseen_ = true;
        }
    }
    showItems(items, true);
}

void MainPresenter::edited() {
    handedOverUnseen_ = false;  // what the user edits, the user has seen
    showRows();
    view_.showCount(items_.empty() ? std::nullopt : std::optional(items_.size()));
    view_.setDeleteEnabled(!items_.empty());
}

void MainPresenter::removeItems(const std::vector<std::size_t>& indexes) {
    if (!canChangeList() || indexes.empty()) {
        return;
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (std::find(indexes.begin(), indexes.end(), i) == indexes.end()) {
            kept.push_back(items_[i]);
        }
    }
    items_ = std::move(kept);
    edited();
}

void MainPresenter::clearList() {
    if (!canChangeList()) {
        return;
    }
    items_.clear();
    outcome_.clear();
    edited();
}

void MainPresenter::loadListFile(const std::string& path) {
    ListProblem problem;
    const auto lines = ReadListFile(path, problem);
    if (!lines) {
        view_.showError(problem.kind == ListProblem::Kind::unreadable ? MainError::listUnreadable
                                                                      : MainError::listRefused,
                        path, describeListProblem(problem, language()));
        return;
    }
    outcome_.clear();
    handedOverUnseen_ = false;
    showItems(*lines, false);
}

void MainPresenter::loadListClicked() {
    if (!canChangeList()) {
        return;
    }
    if (const auto path = view_.askListFile()) {
        loadListFile(*path);
    }
}

void MainPresenter::deleteClicked() {
    if (running_) {
        return;  // one run at a time
    }
    const std::vector<std::string> items = items_;
    // Refused before anything is touched, however the root is written.
    for (const std::string& item : items) {
        if (const RootRefusal refusal = rootRefusalOf(shredder_.os(), item); refusal != RootRefusal::none) {
            view_.showError(refusal == RootRefusal::rootFolder ? MainError::rootFolder : MainError::dotName,
                            item, {});
            return;
        }
        if (const std::string refusal = TShredder::refusalOf(item); !refusal.empty()) {
            view_.showErrorText(visibleText(item + ": " + refusal));
            return;
        }
    }
    // Items a file manager added while the user looked elsewhere would go
    // with the ones the user listed: what will go is named first.
    if (handedOverUnseen_ && !view_.confirmRun({items, tallyItems(shredder_.os(), items)})) {
        return;
    }
    if (!reachConfirmed(items)) {
        return;
    }
    // A hand-over that came while a question was open joined the list, not
    // this run: it stays listed after the run, and the next run asks first.
    std::vector<std::string> arrived;
    for (const std::string& item : items_) {
        if (std::find(items.begin(), items.end(), item) == items.end()) {
            arrived.push_back(item);
        }
    }
    handedOverUnseen_ = !arrived.empty();
    notice_.started();
    view_.workStarted();
    std::vector<std::string> notes;
    bool any = false;
    if (const auto a = algorithmByValue(algorithm_)) {
        shredder_.IntMethod = a->method;
    }
    RunReport report(RunFacts{"nirvok", {"nirvok"}, shredder_.IntMethod, shredder_.PassCount(), false},
                     language(), shredder_.os());
    std::vector<ListRow> fates;
    const ShredResult result = runItems(items, notes, any, report, fates);
    if (any) {
        report_ = report.json();
        view_.setSaveReportEnabled(true);
    }
    // What failed or was not reached stays listed for another try; a
    // cancelled item was the user's choice and is not.
    items_.clear();
    outcome_.clear();
    if (any) {
        outcome_.push_back({.kind = ListRow::Kind::result, .result = result});
    }
    for (ListRow& fate : fates) {
        if (fate.fate == ItemFate::failed || fate.fate == ItemFate::leftAlone) {
            items_.push_back(fate.text);
        }
        outcome_.push_back(std::move(fate));
    }
    for (std::string& item : arrived) {
        if (std::find(items_.begin(), items_.end(), item) == items_.end()) {
            items_.push_back(std::move(item));
        }
    }
    // Where the removed names may live on, said under the result.
    for (std::string& note : notes) {
        outcome_.push_back({.kind = ListRow::Kind::note, .text = std::move(note)});
    }
    view_.beep();
    view_.showCount(items_.empty() ? std::nullopt : std::optional(items_.size()));
    showRows();
    if (any) {
        view_.workFinished(result);
        if (notice_.due([this] { return view_.isActive(); })) {
            view_.notifyFinished(result);
        }
    }
    view_.setDeleteEnabled(!items_.empty());
    if (stopAndClose_) {
        view_.closeWindow();
        return;
    }
    if (!pendingHandOver_.empty()) {
        handedOver(std::exchange(pendingHandOver_, {}));
    }
}

bool MainPresenter::reachConfirmed(const std::vector<std::string>& items) {
    std::string affected;
    for (const std::string& item : items) {
        const ItemReach reach = checkReach(item);
        if (!reach.warnings.empty()) {
            affected += visibleText(item) + " — " + visibleText(describeReach(reach, language())) + "\n\n";
        }
    }
    return affected.empty() || view_.confirmReach(affected);
}

ShredResult MainPresenter::runItems(const std::vector<std::string>& items, std::vector<std::string>& notes,
                                    bool& any, RunReport& report, std::vector<ListRow>& fates) {
    // Whatever starts work or changes the list stays off while the run goes
    // on, and comes back however the run ends.
    struct Running {
        MainPresenter& p;
        explicit Running(MainPresenter& presenter) : p(presenter) {
            p.running_ = true;
            p.view_.setStartersEnabled(false);
        }
        ~Running() {
            p.view_.setStartersEnabled(true);
            p.view_.showStatus(std::nullopt);
            p.running_ = false;
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };
    JournalScrub journals;
    FreeEntryFill fills(shredder_.os());
    RunOutcome run;
    {
        const Running running(*this);
        RunItems plan(items);
        RunProgress progress(items, shredder_, runClock_);
        // The status line follows every write, so that its bytes and time
        // left move within an item too; a line that did not change is not
        // drawn again.
        std::string shownStatus;
        const auto showProgress = [&] {
            std::string line = progress.text(language());
            if (line != shownStatus) {
                shownStatus = line;
                view_.showStatus(std::move(line));
            }
        };
        const FollowRun follow(shredder_, progress, [&](bool) { showProgress(); });
        // Every progress window of the run tells the whole run's time left,
        // the one the status bar tells.
        const RunEstimateScope estimate([&] { return progress.state().secondsLeft; });
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (stopAndClose_) {
                break;
            }
            cancelItem_ = false;
            progress.startItem(i);
            showProgress();
            report.begin(items[i], checkReach(items[i]));
            if (plan.alreadyDone(i)) {
                report.end({}, true);
                run.add(ShredResult::success);
                fates.push_back({.kind = ListRow::Kind::outcome, .text = items[i], .fate = ItemFate::destroyed});
                continue;
            }
            const ItemOutcome outcome = shredListedItem(shredder_, items[i], false, false);
            report.end(outcome);
            if (outcome.raised) {
                view_.showErrorText(outcome.message);
            }
            if (outcome.result == ShredResult::success) {
                plan.markDone(i);
                journals.noteItem(items[i]);
                fills.noteItem(items[i]);
            }
            run.add(outcome.result);
            fates.push_back({.kind = ListRow::Kind::outcome,
                             .text = items[i],
                             .fate = outcome.result == ShredResult::success ? ItemFate::destroyed
                                     : outcome.result == ShredResult::failure ? ItemFate::failed
                                                                              : ItemFate::cancelled,
                             .detail = outcome.message});
            Application().ProcessMessages();
        }
    }
    // A run stopped to close the window never reached the rest.
    for (std::size_t i = fates.size(); i < items.size(); ++i) {
        fates.push_back({.kind = ListRow::Kind::outcome, .text = items[i], .fate = ItemFate::leftAlone});
    }
    any = !run.empty();
    for (const ShredError& left : fills.fill()) {
        notes.push_back(left.path + ": " + TranslateText(left.action, language()));
        report.addNote("names-not-overwritten", notes.back());
    }
    for (std::string& note : journals.scrub(language())) {
        report.addNote("journal-not-scrubbed", note);
        notes.push_back(std::move(note));
    }
    return run.result();
}

void MainPresenter::saveReportClicked() {
    if (running_ || !report_) {
        return;
    }
    saveReportAsked(shredder_.os(), view_, *report_);
}

void MainPresenter::listClicked(bool onLine) {
    if (!onLine) {
        view_.beep();
        return;
    }
    view_.showSelectionHint();
}

void MainPresenter::helpClicked() {
    // A modal window opened inside the run's message pump would hold the
    // run until it closed: during a run the help is read beside it.
    view_.showHelp(!running_);
}

void MainPresenter::freeSpaceClicked() { view_.showFreeSpace(); }

}  // namespace nirvok
