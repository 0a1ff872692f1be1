// The main window's logic without the window: the list of items to destroy
// and its edits (a drop, a hand-over, a list file, the command line), the
// algorithm, a delete run and its outcome, and the settings kept between
// starts. The window draws what MainView is told and forwards its events;
// each kind of window (the Qt one, another toolkit's) implements MainView.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "front/ItemTally.h"
#include "front/Language.h"
#include "front/ReportSave.h"
#include "front/RunReport.h"
#include "front/Settings.h"
#include "front/WorkNotice.h"

namespace nirvok {

// One argument the program was started with, and whether it names an
// existing path (links followed).
struct StartArgument {
    std::string text;
    bool exists = false;
};

// True when the arguments are paths from a file manager or a second start,
// for the window that is open already: each names an existing path and none
// is a number (no arguments at all bring that window forward).
bool handedOverPaths(const std::vector<StartArgument>& args);

// What a run did to one of its items.
enum class ItemFate {
    destroyed,
    failed,     // it stays, and stays listed for another try; `detail` says why
    cancelled,  // `detail` says what became of it: kept in place, or already removed
    leftAlone,  // the run stopped before it; it stays listed
};

// A line of the list.
struct ListRow {
    enum class Kind {
        item,         // an item of the next run; `text` is its path (bytes),
                      // `index` its place in MainPresenter::items()
        result,       // the outcome of the run that ended: `result`
        outcome,      // what that run did to one item: `text` its path, `fate`, `detail`
        heading,      // above the items of the next run, under a run's outcome
        note,         // what the user should know after it; `text`
        placeholder,  // where items are dropped
    } kind = Kind::placeholder;
    std::string text{};
    ShredResult result = ShredResult::success;
    ItemFate fate = ItemFate::destroyed;
    std::string detail{};
    std::size_t index = 0;
};

// What the question before a run names: the items and what they hold.
struct RunQuestion {
    std::vector<std::string> items;
    ItemTally tally;
};

// The errors the window shows, each with its own words.
enum class MainError {
    choiceUnreadable,    // subject: the choice file; detail: the system's reason
    choiceNotInteger,    // subject: the choice file; detail: its line, quoted
    argumentNotInteger,  // subject: the argument
    listUnreadable,      // subject: the list file; detail: why
    listRefused,         // subject: the list file; detail: why
    rootFolder,          // subject: the item
    dotName,             // subject: the item
    pathsMissing,        // subject: one line per path, "path — why"
};

class MainView : public ReportSaveView {
public:
    virtual ~MainView() = default;
    // Replaces the whole list.
    virtual void showList(const std::vector<ListRow>& rows) = 0;
    // The count of listed items; none clears it.
    virtual void showCount(std::optional<std::size_t> count) = 0;
    // The checked algorithm (1 to 5) and its pass text.
    virtual void checkAlgorithm(int value) = 0;
    virtual void showPassText(int value) = 0;
    virtual void setDeleteEnabled(bool enabled) = 0;
    // Whatever starts work or changes the list: delete, load a list, wipe
    // free space.
    virtual void setStartersEnabled(bool enabled) = 0;
    // The status line: a run's progress, or none for the standing warning.
    virtual void showStatus(const std::optional<std::string>& text) = 0;
    virtual void showError(MainError error, const std::string& subject, const std::string& detail) = 0;
    virtual void beep() = 0;
    // The hint of the list: the text of its selected line.
    virtual void showSelectionHint() = 0;
    virtual void bringForward() = 0;
    // Asks whether to go on with items an overwrite in place cannot be sure
    // to reach (`affected` names them, with why); the default is no.
    virtual bool confirmReach(const std::string& affected) = 0;
    // Asks whether to destroy what a run is about to destroy; the default
    // is no.
    virtual bool confirmRun(const RunQuestion& question) = 0;
    // Asks, during a run, whether to stop it and close.
    virtual bool confirmStop() = 0;
    // A list file the user picked that exists, or none.
    virtual std::optional<std::string> askListFile() = 0;
    virtual void showHelp(bool modal) = 0;
    virtual void showFreeSpace() = 0;
    // A run begins and ends.
    virtual void workStarted() = 0;
    virtual void workFinished(ShredResult result) = 0;
    // «Сохранить отчёт…»: on once a run has left a report to save.
    virtual void setSaveReportEnabled(bool enabled) = 0;
    // Whether the window is the one the user works in.
    virtual bool isActive() = 0;
    // Tells the desktop how a run ended: one that took long and ended while
    // the window was not the active one (see WorkNotice).
    virtual void notifyFinished(ShredResult result) = 0;
    virtual void closeWindow() = 0;
    // The desktop as the window would be placed on it.
    virtual std::vector<ScreenRect> screens() = 0;
    virtual std::optional<ScreenRect> primaryScreen() = 0;
    // Where the window's inside is, and its size.
    virtual ScreenRect windowRect() = 0;
    // The frame the window manager has drawn around it.
    virtual FrameMargins frameMargins() = 0;
    virtual bool minimized() = 0;
    virtual void moveTo(int left, int top) = 0;
    virtual void minimize() = 0;
};

class MainPresenter {
public:
    // `shredder` does the runs; `files` keeps the settings. Both and `view`
    // must outlive the presenter. `clock` times the runs (empty: the steady
    // clock).
    MainPresenter(MainView& view, TShredder& shredder, SettingsFiles& files, WorkClock clock = {});

    // The window is made: the placeholder, the stored algorithm.
    void created();
    // The window is shown; the first time, at its saved place.
    void shown();
    // The window is on the screen in its frame, the first time: the place
    // is checked again with the frame as it turned out. A window manager
    // that put the window elsewhere than asked (some offset a window by
    // their title bar) has it moved back, so that it stays put from start
    // to start; one whose title bar is off the screen is moved onto it.
    void framed();
    // The window would close: false while a run goes on (which it may ask
    // to stop); else the settings are saved and true.
    bool closeRequested();
    // Escape: true when it cancelled the item being destroyed.
    bool escapePressed();

    // The arguments the program was started with, looked at once the window
    // is up: an algorithm and a list file, or paths, are listed; nothing is
    // ever run by them.
    void argumentsDue(const std::vector<StartArgument>& args);
    void algorithmChosen(int value);
    // Paths dropped on the window replace the list.
    void dropped(const std::vector<std::string>& paths);
    // Paths handed over by a file manager or a second start are added to
    // the list (after the run, when one goes on).
    void handedOver(const std::vector<std::string>& paths);
    void loadListFile(const std::string& path);
    void loadListClicked();
    // The user takes items out of the list (by their places in items()), or
    // clears it, outcome lines and all.
    void removeItems(const std::vector<std::size_t>& indexes);
    void clearList();
    void deleteClicked();
    // A click on the list, on a line or not.
    void listClicked(bool onLine);
    void helpClicked();
    void freeSpaceClicked();
    // Saves the report of the last run where the user chooses.
    void saveReportClicked();

    bool canChangeList() const { return !running_; }
    bool running() const { return running_; }
    int algorithm() const { return algorithm_; }
    // The items of the next run: after a run, those it failed on or did not
    // reach, then what was handed over since.
    const std::vector<std::string>& items() const { return items_; }
    // The JSON report of the last run, none before the first.
    const std::optional<std::string>& lastReport() const { return report_; }

private:
    void showItems(const std::vector<std::string>& items, bool counted);
    // The list as it stands: the last run's outcome, then the items.
    void showRows();
    // After the user changed the list by hand.
    void edited();
    bool reachConfirmed(const std::vector<std::string>& items);
    std::string whyMissing(const std::string& path);
    // Runs the items; the outcome, the journal's notes and a line for what
    // became of each item.
    ShredResult runItems(const std::vector<std::string>& items, std::vector<std::string>& notes,
                         bool& any, RunReport& report, std::vector<ListRow>& fates);

    MainView& view_;
    TShredder& shredder_;
    SettingsFiles& files_;
    // Times a run's progress line.
    WorkClock runClock_;
    WorkNotice notice_;
    std::vector<std::string> items_;
    std::vector<std::string> pendingHandOver_;
    // The last run's result, the outcome of each of its items and its
    // notes, shown above the items until the list is replaced or cleared.
    std::vector<ListRow> outcome_;
    // Items came by hand-over since the user last changed the list: the next
    // run asks first, naming what it will destroy.
    bool handedOverUnseen_ = false;
    std::optional<std::string> report_;
    int algorithm_ = 0;
    bool running_ = false;
    bool stopAndClose_ = false;
    bool cancelItem_ = false;
    bool placementRestored_ = false;
    std::optional<std::pair<int, int>> wantedPlace_;  // asked at the first show; checked once framed
    bool placementChecked_ = false;
};

}  // namespace nirvok
