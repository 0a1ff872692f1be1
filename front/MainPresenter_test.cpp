// The main window's logic, driven through a fake window.
#include "front/MainPresenter.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "sys/platform/Os.h"
#include "tests/support/TestSupport.h"
#include "ui/Application.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok {
namespace {

using Names = std::vector<std::string>;

// The settings files, kept in memory.
struct MemoryFiles : SettingsFiles {
    std::optional<std::string> choiceLine;
    std::string readError;
    std::optional<std::string> written;
    Placement placement;
    std::optional<std::tuple<int, int, bool>> writtenPlacement;

    std::string choicePath() const override { return "/cfg/nirvok-cfg"; }
    std::optional<std::string> readChoiceLine(std::string& error) override {
        error = readError;
        return choiceLine;
    }
    void writeChoice(const std::string& bytes) override { written = bytes; }
    Placement readPlacement() override { return placement; }
    void writePlacement(int left, int top, bool minimized) override {
        writtenPlacement = {left, top, minimized};
    }
};

// A window that remembers what it was told to show and answers what it is
// asked as the test says.
struct FakeWindow : MainView {
    std::vector<ListRow> rows;
    std::optional<std::size_t> count;
    int checked = 0;
    int passText = 0;
    bool deleteEnabled = false;
    bool startersEnabled = true;
    std::vector<std::optional<std::string>> statuses;
    std::vector<std::tuple<MainError, std::string, std::string>> errors;
    std::vector<std::string> errorTexts;
    int beeps = 0;
    int broughtForward = 0;
    std::vector<std::string> reachAsked;
    bool reachAnswer = true;
    std::vector<RunQuestion> runAsked;
    bool runAnswer = true;
    bool stopAnswer = true;
    int stopAsked = 0;
    std::optional<std::string> listFile;
    std::optional<bool> helpModal;
    int freeSpaceShown = 0;
    std::optional<ShredResult> finished;
    bool active = true;
    std::vector<ShredResult> notified;
    bool closed = false;
    ScreenRect window{100, 50, 507, 305};
    FrameMargins frame;
    ScreenRect screen{0, 0, 1024, 768};
    bool isMinimized = false;
    std::optional<std::pair<int, int>> movedTo;
    bool minimizedNow = false;
    bool saveReportEnabled = false;
    std::optional<ReportTarget> reportTarget;
    std::vector<std::pair<std::string, std::string>> certificates;  // path, report
    std::string certificateError;
    // Runs during a run, at each status line: events that arrive meanwhile.
    std::function<void()> duringRun;
    // Runs while a question before a run is open.
    std::function<void()> whileAsked;

    void showList(const std::vector<ListRow>& r) override { rows = r; }
    void showCount(std::optional<std::size_t> c) override { count = c; }
    void checkAlgorithm(int value) override { checked = value; }
    void showPassText(int value) override { passText = value; }
    void setDeleteEnabled(bool enabled) override { deleteEnabled = enabled; }
    void setStartersEnabled(bool enabled) override { startersEnabled = enabled; }
    void showStatus(const std::optional<std::string>& text) override {
        statuses.push_back(text);
        if (text && duringRun) {
            duringRun();
        }
    }
    void showError(MainError error, const std::string& subject, const std::string& detail) override {
        errors.emplace_back(error, subject, detail);
    }
    void showErrorText(const std::string& text) override { errorTexts.push_back(text); }
    void beep() override { ++beeps; }
    void showSelectionHint() override {}
    void bringForward() override { ++broughtForward; }
    bool confirmReach(const std::string& affected) override {
        reachAsked.push_back(affected);
        if (whileAsked) {
            whileAsked();
        }
        return reachAnswer;
    }
    bool confirmRun(const RunQuestion& question) override {
        runAsked.push_back(question);
        if (whileAsked) {
            whileAsked();
        }
        return runAnswer;
    }
    bool confirmStop() override {
        ++stopAsked;
        return stopAnswer;
    }
    std::optional<std::string> askListFile() override { return listFile; }
    void showHelp(bool modal) override { helpModal = modal; }
    void showFreeSpace() override { ++freeSpaceShown; }
    void workStarted() override {}
    void workFinished(ShredResult result) override { finished = result; }
    void setSaveReportEnabled(bool enabled) override { saveReportEnabled = enabled; }
    std::optional<ReportTarget> askReportFile() override { return reportTarget; }
    std::string writeCertificate(const std::string& path, const std::string& report) override {
        certificates.emplace_back(path, report);
        return certificateError;
    }
    bool isActive() override { return active; }
    void notifyFinished(ShredResult result) override { notified.push_back(result); }
    void closeWindow() override { closed = true; }
    std::vector<ScreenRect> screens() override { return {screen}; }
    std::optional<ScreenRect> primaryScreen() override { return screen; }
    ScreenRect windowRect() override { return window; }
    FrameMargins frameMargins() override { return frame; }
    bool minimized() override { return isMinimized; }
    void moveTo(int left, int top) override { movedTo = {left, top}; }
    void minimize() override { minimizedNow = true; }

    // The items listed, or the texts of the other lines by their kind.
    Names lines() const {
        Names out;
        for (const ListRow& r : rows) {
            switch (r.kind) {
                case ListRow::Kind::item: out.push_back(r.text); break;
                case ListRow::Kind::note: out.push_back("note: " + r.text); break;
                case ListRow::Kind::placeholder: out.push_back("placeholder"); break;
                case ListRow::Kind::heading: out.push_back("heading"); break;
                case ListRow::Kind::result:
                    out.push_back(r.result == ShredResult::success   ? "success"
                                  : r.result == ShredResult::failure ? "failure"
                                                                     : "cancelled");
                    break;
                case ListRow::Kind::outcome:
                    out.push_back((r.fate == ItemFate::destroyed   ? "destroyed: "
                                   : r.fate == ItemFate::failed    ? "failed: "
                                   : r.fate == ItemFate::cancelled ? "cancelled: "
                                                                   : "left alone: ") +
                                  r.text + (r.detail.empty() ? "" : " — " + r.detail));
                    break;
            }
        }
        return out;
    }
    // The places the window gives back for the items it shows as `paths`.
    std::vector<std::size_t> indexesOf(const Names& paths) const {
        std::vector<std::size_t> out;
        for (const ListRow& r : rows) {
            if (r.kind == ListRow::Kind::item && std::find(paths.begin(), paths.end(), r.text) != paths.end()) {
                out.push_back(r.index);
            }
        }
        return out;
    }
};

// The program's language for one test: the texts from below the window
// follow it.
struct Speaking {
    std::optional<Language> saved = currentLanguage();
    explicit Speaking(Language language) { setLanguage(language); }
    ~Speaking() { setLanguage(saved); }
    Speaking(const Speaking&) = delete;
    Speaking& operator=(const Speaking&) = delete;
};

// A presenter with its window, files and shredder, made as the window makes
// it, and a clock that moves only when the test moves it.
struct Main {
    FakeWindow view;
    MemoryFiles files;
    TShredder shredder;
    std::chrono::steady_clock::time_point now;
    MainPresenter presenter;
    Main() : presenter(view, shredder, files, [this] { return now; }) {}
};

TEST(MainPresenter, TheListAndItsEdits) {
    test::TempDir dir;
    Main m;
    m.presenter.created();
    EXPECT_EQ(m.view.lines(), Names{"placeholder"});

    // A drop replaces the list and counts it.
    m.presenter.dropped({"/a", "/b"});
    EXPECT_EQ(m.view.lines(), (Names{"/a", "/b"}));
    EXPECT_EQ(m.view.count, 2u);
    EXPECT_TRUE(m.view.deleteEnabled);

    // A hand-over adds what is not listed yet, in its order, and brings the
    // window forward; one without paths only brings it forward.
    m.presenter.handedOver({"/b", "/c", "/c", "/a", "/d"});
    EXPECT_EQ(m.presenter.items(), (Names{"/a", "/b", "/c", "/d"}));
    EXPECT_EQ(m.view.count, 4u);
    m.presenter.handedOver({});
    EXPECT_EQ(m.view.broughtForward, 2);
    EXPECT_EQ(m.presenter.items().size(), 4u);

    // A list file replaces the list; the count says what was dropped.
    test::writeFile(dir / "list.txt", "/x\r\n\n/y\n");
    m.view.listFile = dir / "list.txt";
    m.presenter.loadListClicked();
    EXPECT_EQ(m.view.lines(), (Names{"/x", "/y"}));
    EXPECT_EQ(m.view.count, 4u);

    // A list that cannot be read is said, and the list stays.
    m.presenter.loadListFile(dir / "missing.txt");
    ASSERT_EQ(m.view.errors.size(), 1u);
    EXPECT_EQ(std::get<0>(m.view.errors[0]), MainError::listUnreadable);
    EXPECT_EQ(std::get<1>(m.view.errors[0]), dir / "missing.txt");
    EXPECT_EQ(m.presenter.items(), (Names{"/x", "/y"}));

    // The user takes items out, one or several at a time, or clears the
    // list; the count follows.
    m.presenter.dropped({"/a", "/b", "/c", "/d"});
    m.presenter.removeItems(m.view.indexesOf({"/b", "/d"}));
    EXPECT_EQ(m.view.lines(), (Names{"/a", "/c"}));
    EXPECT_EQ(m.view.count, 2u);
    m.presenter.removeItems(m.view.indexesOf({"/a", "/c"}));
    EXPECT_EQ(m.view.lines(), Names{"placeholder"});
    EXPECT_EQ(m.view.count, std::nullopt);
    EXPECT_FALSE(m.view.deleteEnabled);
    m.presenter.dropped({"/a"});
    m.presenter.clearList();
    EXPECT_EQ(m.view.lines(), Names{"placeholder"});
    EXPECT_EQ(m.presenter.items(), Names{});
    EXPECT_FALSE(m.view.deleteEnabled);

    // A click beside the lines beeps; help and the free-space dialog open.
    m.presenter.listClicked(false);
    m.presenter.listClicked(true);
    EXPECT_EQ(m.view.beeps, 1);
    m.presenter.helpClicked();
    EXPECT_EQ(m.view.helpModal, true);
    m.presenter.freeSpaceClicked();
    EXPECT_EQ(m.view.freeSpaceShown, 1);
}

TEST(MainPresenter, ARunSaysWhatBecameOfEachItemAndKeepsTheFailedOnesForAnotherTry) {
    const Speaking russian(Language::russian);
    test::TempDir dir;
    test::writeFile(dir / "a", "secret");
    test::writeFile(dir / "b", "secret");
    Main m;
    m.presenter.created();
    m.presenter.algorithmChosen(1);
    m.presenter.dropped({dir / "a", dir / "missing", dir / "b"});
    m.presenter.deleteClicked();
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "a"));
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "b"));  // the run went on past the failure
    // The worst outcome, each item's with the reason of its failure, then
    // what is left for another try.
    EXPECT_EQ(m.view.lines(), (Names{"failure", "destroyed: " + dir / "a",
                                     "failed: " + dir / "missing" + " — не удалось открыть: No such file or directory",
                                     "destroyed: " + dir / "b", "heading", dir / "missing"}));
    EXPECT_EQ(m.view.finished, ShredResult::failure);
    EXPECT_EQ(m.presenter.items(), Names{dir / "missing"});
    EXPECT_EQ(m.view.count, 1u);
    EXPECT_TRUE(m.view.deleteEnabled);
    EXPECT_TRUE(m.view.startersEnabled);
    EXPECT_EQ(m.view.beeps, 1);
    // Item by item on the status line, with the bytes as they go, then the
    // standing warning again.
    ASSERT_GE(m.view.statuses.size(), 4u);
    EXPECT_EQ(m.view.statuses[0], "Элемент 1 из 3 · 0 байт из 12 байт");
    EXPECT_NE(std::find(m.view.statuses.begin(), m.view.statuses.end(), "Элемент 1 из 3 · 6 байт из 12 байт"),
              m.view.statuses.end());
    EXPECT_EQ(m.view.statuses[m.view.statuses.size() - 2], "Элемент 3 из 3 · 12 байт из 12 байт");
    EXPECT_EQ(m.view.statuses.back(), std::nullopt);
    EXPECT_FALSE(m.presenter.running());

    // Another try runs what was left, and nothing is left after it.
    test::writeFile(dir / "missing", "back");
    m.presenter.deleteClicked();
    EXPECT_EQ(m.view.lines(), (Names{"success", "destroyed: " + dir / "missing", "placeholder"}));
    EXPECT_EQ(m.view.count, std::nullopt);
    EXPECT_FALSE(m.view.deleteEnabled);

    // An item named twice goes once and counts as done.
    test::writeFile(dir / "c", "secret");
    m.presenter.dropped({dir / "c", dir / "c"});
    m.presenter.deleteClicked();
    EXPECT_EQ(m.view.lines(), (Names{"success", "destroyed: " + dir / "c", "destroyed: " + dir / "c", "placeholder"}));
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "c"));
}

// A file manager's action adds to whatever the list holds: the next run
// names what it will destroy, with what the folders hold, and goes only on
// a yes, until the user has edited the list.
TEST(MainPresenter, ItemsHandedOverSinceTheLastEditAreNamedBeforeTheRun) {
    test::TempDir dir;
    test::writeFile(dir / "listed", "abc");
    test::makeDir(dir / "handed");
    test::writeFile(dir / "handed/x", "12345");
    test::writeFile(dir / "handed/y", "1234567");
    Main m;
    m.presenter.created();
    m.presenter.algorithmChosen(1);
    m.presenter.dropped({dir / "listed"});
    m.presenter.handedOver({dir / "handed"});
    m.view.runAnswer = false;
    for (int press = 1; press <= 2; ++press) {
        m.presenter.deleteClicked();
        ASSERT_EQ(m.view.runAsked.size(), static_cast<std::size_t>(press));
        EXPECT_EQ(m.view.runAsked.back().items, (Names{dir / "listed", dir / "handed"}));
        EXPECT_EQ(m.view.runAsked.back().tally, (ItemTally{3, 1, 3 + 5 + 7, true}));
    }
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "listed"));
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "handed/x"));
    EXPECT_EQ(m.view.statuses, std::vector<std::optional<std::string>>{});  // no run began

    // Taking an item out is a look at the list: the rest goes unasked.
    m.presenter.removeItems(m.view.indexesOf({dir / "handed"}));
    m.presenter.deleteClicked();
    EXPECT_EQ(m.view.runAsked.size(), 2u);
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "listed"));
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "handed/x"));

    // A yes goes on.
    m.presenter.handedOver({dir / "handed"});
    m.view.runAnswer = true;
    m.presenter.deleteClicked();
    EXPECT_EQ(m.view.runAsked.size(), 3u);
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "handed"));
}

// A file manager's action while the question before a run is open lists its
// paths, but the run goes with what the question named: the newcomer stays
// on disk and in the list, and the next run asks about it.
TEST(MainPresenter, AHandOverWhileAskedStaysListedForTheNextRun) {
    test::TempDir dir;
    for (const char* name : {"a", "b", "late"}) {
        test::writeFile(dir / name, "x");
    }
    Main m;
    m.presenter.created();
    m.presenter.dropped({dir / "a"});
    m.presenter.handedOver({dir / "b"});
    m.view.whileAsked = [&] { m.presenter.handedOver({dir / "late"}); };
    m.presenter.deleteClicked();
    ASSERT_EQ(m.view.runAsked.size(), 1u);
    EXPECT_EQ(m.view.runAsked[0].items, (Names{dir / "a", dir / "b"}));
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "b"));
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "late"));
    EXPECT_EQ(m.view.lines(), (Names{"success", "destroyed: " + dir / "a", "destroyed: " + dir / "b", "heading",
                                     dir / "late"}));
    EXPECT_EQ(m.view.count, 1u);
    m.view.whileAsked = {};
    m.view.runAnswer = false;
    m.presenter.deleteClicked();
    ASSERT_EQ(m.view.runAsked.size(), 2u);
    EXPECT_EQ(m.view.runAsked[1].items, (Names{dir / "late"}));
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "late"));
}

// What the window refuses, or asks about, before anything is touched.
TEST(MainPresenter, AfterARunItsReportIsSavedAsJsonOrHandedToTheCertificate) {
    test::TempDir dir;
    test::writeFile(dir / "a", "secret");
    Main m;
    m.presenter.created();
    m.presenter.algorithmChosen(1);

    // Nothing to save before a run: the button stays off and a click asks
    // nothing.
    m.view.reportTarget = ReportTarget{dir / "early.json", ReportFormat::json};
    m.presenter.saveReportClicked();
    EXPECT_FALSE(m.view.saveReportEnabled);
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "early.json"));

    m.presenter.dropped({dir / "a", dir / "missing"});
    m.presenter.deleteClicked();
    EXPECT_TRUE(m.view.saveReportEnabled);

    // The JSON file holds the run's items with their result codes.
    m.view.reportTarget = ReportTarget{dir / "report.json", ReportFormat::json};
    m.presenter.saveReportClicked();
    const std::vector<std::uint8_t> bytes = test::readFile(dir / "report.json");
    const std::string json(bytes.begin(), bytes.end());
    EXPECT_NE(json.find("\"schema\""), std::string::npos);
    EXPECT_NE(json.find("\"path\": \"" + (dir / "a") + "\""), std::string::npos);
    EXPECT_NE(json.find("\"path\": \"" + (dir / "missing") + "\""), std::string::npos);
    EXPECT_NE(json.find("\"code\": \"destroyed\""), std::string::npos);
    EXPECT_NE(json.find("\"code\": \"failed\""), std::string::npos);
    EXPECT_EQ(m.view.errorTexts, Names{});

    // A PDF is drawn by the window from the same record.
    m.view.reportTarget = ReportTarget{dir / "report.pdf", ReportFormat::pdf};
    m.presenter.saveReportClicked();
    ASSERT_EQ(m.view.certificates.size(), 1u);
    EXPECT_EQ(m.view.certificates[0].first, dir / "report.pdf");
    EXPECT_EQ(m.view.certificates[0].second, json);

    // A file that cannot be written is said with its reason; a dialog given
    // up on writes nothing.
    m.view.reportTarget = ReportTarget{dir / "no/such/r.json", ReportFormat::json};
    m.presenter.saveReportClicked();
    ASSERT_EQ(m.view.errorTexts.size(), 1u);
    EXPECT_NE(m.view.errorTexts[0].find(dir / "no/such/r.json"), std::string::npos);
    m.view.reportTarget.reset();
    m.presenter.saveReportClicked();
    EXPECT_EQ(m.view.errorTexts.size(), 1u);
    EXPECT_EQ(m.view.certificates.size(), 1u);
}

TEST(MainPresenter, RefusalsAndTheReachQuestionComeBeforeTheRun) {
    test::TempDir dir;
    test::writeFile(dir / "first", "kept");
    test::makeDir(dir / "sub");
    Main m;
    m.presenter.created();
    for (const auto& [item, error] : {std::pair{std::string("/etc/.."), MainError::rootFolder},
                                      std::pair{dir / "sub/.", MainError::dotName}}) {
        m.view.errors.clear();
        m.presenter.dropped({dir / "first", item});
        m.presenter.deleteClicked();
        ASSERT_EQ(m.view.errors.size(), 1u) << item;
        EXPECT_EQ(m.view.errors[0], std::tuple(error, item, std::string())) << item;
        EXPECT_EQ(m.presenter.items().size(), 2u);  // the list stays for the user to mend
    }
    m.presenter.dropped({dir / "first", "/proc/self/status"});
    m.presenter.deleteClicked();
    ASSERT_EQ(m.view.errorTexts.size(), 1u);
    EXPECT_TRUE(m.view.errorTexts[0].starts_with("/proc/self/status: ")) << m.view.errorTexts[0];

    // A file with another name is named in the question; no is the end.
    ASSERT_EQ(::link((dir / "first").c_str(), (dir / "other").c_str()), 0);
    m.view.reachAnswer = false;
    m.presenter.dropped({dir / "first"});
    m.presenter.deleteClicked();
    ASSERT_EQ(m.view.reachAsked.size(), 1u);
    EXPECT_TRUE(m.view.reachAsked[0].starts_with(dir / "first" + " — ")) << m.view.reachAsked[0];
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "first"));
    EXPECT_EQ(m.view.statuses, std::vector<std::optional<std::string>>{});  // no run began
}

// A loop device dropped on the window is asked about as the loop device it
// is, not as the file system of /dev.
TEST(MainPresenter, TheReachQuestionJudgesALoopDeviceAsTheDevice) {
    test::LoopDevice loop(1 << 20);
    if (!loop.ok()) {
        GTEST_SKIP() << loop.reason();
    }
    const auto saved = currentLanguage();
    setLanguage(Language::english);
    Main m;
    m.presenter.created();
    m.view.reachAnswer = false;
    m.presenter.dropped({loop.device()});
    m.presenter.deleteClicked();
    setLanguage(saved);
    ASSERT_EQ(m.view.reachAsked.size(), 1u);
    EXPECT_EQ(m.view.reachAsked[0], loop.device() + " — it is a loop device: its data is the file " +
                                        loop.image() +
                                        " (on tmpfs), so the old data is reached only as far as an "
                                        "overwrite of that file reaches it on its file system\n\n");
}

// During a run: the list stays as it is, a hand-over waits for its end, and
// closing asks, then stops after the current item and closes.
TEST(MainPresenter, EventsDuringARun) {
    const Speaking russian(Language::russian);
    test::TempDir dir;
    test::writeFile(dir / "a", "x");
    test::writeFile(dir / "b", "x");
    Main m;
    m.presenter.created();
    m.presenter.dropped({dir / "a", dir / "b"});
    int seen = 0;
    m.view.duringRun = [&] {
        if (seen++ > 0) {
            return;
        }
        EXPECT_TRUE(m.presenter.running());
        EXPECT_FALSE(m.view.startersEnabled);
        m.presenter.dropped({"/dropped"});
        m.presenter.handedOver({"/handed"});
        m.presenter.loadListClicked();
        m.presenter.deleteClicked();  // a second press is refused
        m.presenter.helpClicked();
        EXPECT_EQ(m.view.helpModal, false);  // read beside the run
        EXPECT_TRUE(m.presenter.escapePressed());
        EXPECT_FALSE(m.presenter.closeRequested());
    };
    m.view.listFile = dir / "a";
    m.presenter.deleteClicked();
    EXPECT_EQ(m.view.stopAsked, 1);
    EXPECT_TRUE(m.view.closed);
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "b"));  // never started
    // Escape cancelled the first before it was touched; the close came
    // before the second. The window closes: the hand-over is not listed.
    EXPECT_EQ(m.view.lines(),
              (Names{"cancelled",
                     "cancelled: " + dir / "a" + " — Отменено пользователем до конца первого прохода: элемент остаётся на месте",
                     "left alone: " + dir / "b", "heading", dir / "b"}));
    EXPECT_FALSE(m.presenter.escapePressed());

    // Without a close, what was handed over is listed once the run is over,
    // under its outcome, and the next run asks first.
    Main again;
    again.presenter.created();
    test::writeFile(dir / "c", "x");
    again.presenter.dropped({dir / "c"});
    again.view.duringRun = [&] { again.presenter.handedOver({"/handed"}); };
    again.presenter.deleteClicked();
    EXPECT_EQ(again.view.lines(), (Names{"success", "destroyed: " + dir / "c", "heading", "/handed"}));
    EXPECT_EQ(again.view.count, 1u);
    again.view.duringRun = {};
    again.view.runAnswer = false;
    again.presenter.deleteClicked();
    EXPECT_EQ(again.view.runAsked.size(), 1u);
}

// The progress window of each item tells the whole run's time left, as the
// status bar does: at the end of the first of two like files, the time the
// second takes, not the "0 seconds" left of the first.
TEST(MainPresenter, TheProgressWindowTellsTheWholeRunsTimeLeft) {
    const Speaking english(Language::english);
    struct Shown {
        std::string text;  // the time left the window shows
        double seconds;    // into the run
    };
    std::deque<std::vector<Shown>> windows;  // what each window showed at each step of its bar
    Main m;
    const auto started = m.now;
    struct Window : ProgressView {
        std::vector<Shown>& shown;
        Main& m;
        std::chrono::steady_clock::time_point origin;
        std::string text;
        Window(std::vector<Shown>& into, Main& run, std::chrono::steady_clock::time_point t)
            : shown(into), m(run), origin(t) {}
        void setCancelHandler(std::function<void()>) override {}
        void setCaption(const std::string&) override {}
        // Each step of the bar takes a second of the run.
        void setBar(int, int, int) override {
            shown.push_back({text, std::chrono::duration<double>(m.now - origin).count()});
            m.now += std::chrono::seconds(1);
        }
        void setTimeRemainingVisible(bool) override {}
        void setTimeRemainingText(const std::string& t) override { text = t; }
        void setStatusPanelVisible(bool) override {}
        void setStatusText(const std::string&) override {}
        void setDetailText(const std::string&) override {}
        void setCancelEnabled(bool) override {}
        void show() override {}
        void repaint() override {}
    };
    struct Windows : FrontEnd {
        std::deque<std::vector<Shown>>& all;
        Main& m;
        std::chrono::steady_clock::time_point origin;
        Windows(std::deque<std::vector<Shown>>& into, Main& run, std::chrono::steady_clock::time_point t)
            : all(into), m(run), origin(t) {}
        std::unique_ptr<ProgressView> createProgressView() override {
            all.emplace_back();
            return std::make_unique<Window>(all.back(), m, origin);
        }
    } frontEnd(windows, m, started);
    test::TempDir dir;
    test::writeFile(dir / "a", std::string(16384, 'a'));
    test::writeFile(dir / "b", std::string(16384, 'b'));
    m.shredder.IntFileBufferSize = 4096;
    m.presenter.created();
    m.presenter.dropped({dir / "a", dir / "b"});
    FrontEnd* const before = currentFrontEnd();
    registerFrontEnd(&frontEnd);
    m.presenter.deleteClicked();
    registerFrontEnd(before);
    EXPECT_EQ(m.view.lines(), (Names{"success", "destroyed: " + dir / "a", "destroyed: " + dir / "b", "placeholder"}));
    ASSERT_GE(windows.size(), 2u);
    ASSERT_FALSE(windows.front().empty());
    // Once a's bytes are all written, half the run is done at the pace it
    // went: what is left takes as long as what was done.
    const Shown last = windows.front().back();
    EXPECT_GE(last.seconds, 4);
    EXPECT_EQ(last.text, durationText(last.seconds, Language::english));
    for (const Shown& shown : windows.front()) {
        EXPECT_NE(shown.text, "0 seconds") << shown.seconds;
    }
}

// A run that took ten seconds or more and ended while the user looked at
// another window is told to the desktop, with its outcome.
TEST(MainPresenter, ALongRunThatEndsUnseenIsToldToTheDesktop) {
    using namespace std::chrono_literals;
    const struct {
        std::chrono::milliseconds took;
        bool active;
        bool told;
    } cases[] = {
        {9'999ms, false, false},
        {10'000ms, false, true},
        {10'000ms, true, false},
        {3h, false, true},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.took.count() << " ms, active " << c.active);
        test::writeFile(dir / "a", "x");
        Main m;
        m.presenter.created();
        m.presenter.dropped({dir / "a", dir / "missing"});
        m.view.active = c.active;
        m.view.duringRun = [&m, took = c.took, moved = false]() mutable {
            if (!std::exchange(moved, true)) {
                m.now += took;
            }
        };
        m.presenter.deleteClicked();
        const std::vector<ShredResult> told =
            c.told ? std::vector{ShredResult::failure} : std::vector<ShredResult>{};
        EXPECT_EQ(m.view.notified, told);
    }
}

TEST(MainPresenter, TheArgumentsListButNeverRun) {
    test::TempDir dir;
    test::writeFile(dir / "list.txt", dir / "keep\n");
    test::writeFile(dir / "keep", "x");
    const struct {
        std::vector<StartArgument> args;
        Names items;
        int checked;
        std::optional<MainError> error;
    } cases[] = {
        {{{"2", false}, {dir / "list.txt", true}}, {dir / "keep"}, 2, {}},
        {{{" 9 ", false}, {dir / "list.txt", true}}, {dir / "keep"}, 3, {}},  // no such algorithm
        {{{dir / "keep", true}, {dir / "list.txt", true}}, {dir / "keep", dir / "list.txt"}, 3, {}},
        {{{dir / "list.txt", true}, {"3", false}}, {}, 3, MainError::argumentNotInteger},
        {{{"x", false}, {"whatever", false}}, {}, 3, MainError::pathsMissing},
        // Paths that are not there are said; the others are listed.
        {{{dir / "gone", false}, {dir / "keep", true}}, {dir / "keep"}, 3, MainError::pathsMissing},
        {{{dir / "gone", false}}, {}, 3, MainError::pathsMissing},
        {{{"2", false}}, {}, 3, {}},
        {{{"2", false}, {dir / "missing.txt", false}}, {}, 2, MainError::listUnreadable},
    };
    for (const auto& c : cases) {
        Main m;
        m.presenter.created();
        m.presenter.argumentsDue(c.args);
        EXPECT_EQ(m.presenter.items(), c.items) << c.args[0].text;
        EXPECT_EQ(m.presenter.algorithm(), c.checked) << c.args[0].text;
        EXPECT_EQ(m.view.errors.empty() ? std::nullopt : std::optional(std::get<0>(m.view.errors[0])), c.error)
            << c.args[0].text;
        EXPECT_EQ(m.view.statuses.size(), 0u);  // nothing ran
    }
    Main gone;
    gone.presenter.created();
    gone.presenter.argumentsDue({{dir / "keep", true}, {dir / "gone", false}, {dir / "gone2", false}});
    ASSERT_EQ(gone.view.errors.size(), 1u);
    EXPECT_EQ(std::get<1>(gone.view.errors[0]), dir / "gone — No such file or directory\n" + dir / "gone2 — No such file or directory");

    EXPECT_TRUE(handedOverPaths({}));
    EXPECT_TRUE(handedOverPaths({{dir / "keep", true}, {dir / "list.txt", true}}));
    EXPECT_FALSE(handedOverPaths({{dir / "keep", true}, {"3", true}}));  // a number is no path here
    EXPECT_FALSE(handedOverPaths({{dir / "keep", true}, {dir / "gone", false}}));
}

TEST(MainPresenter, SettingsAreReadAtTheStartAndWrittenAtTheClose) {
    const struct {
        std::optional<std::string> line;
        std::string readError;
        int checked;
        std::optional<std::tuple<MainError, std::string, std::string>> error;
    } cases[] = {
        {std::nullopt, "", 3, {}},  // the first start
        {"5", "", 5, {}},
        {"+1", "", 1, {}},
        {"7", "", 0, {}},  // none checked
        {"", "", 0, std::tuple{MainError::choiceNotInteger, "/cfg/nirvok-cfg", ""}},
        {std::string(200, 'Z'), "", 0,
         std::tuple{MainError::choiceNotInteger, "/cfg/nirvok-cfg", std::string(40, 'Z') + "…"}},
        {std::string(39, 'Z') + "\x1b", "", 0,
         std::tuple{MainError::choiceNotInteger, "/cfg/nirvok-cfg", std::string(39, 'Z') + "\\x1b"}},
        {std::nullopt, "Permission denied", 0,
         std::tuple{MainError::choiceUnreadable, "/cfg/nirvok-cfg", "Permission denied"}},
    };
    for (const auto& c : cases) {
        Main m;
        m.files.choiceLine = c.line;
        m.files.readError = c.readError;
        m.presenter.created();
        EXPECT_EQ(m.presenter.algorithm(), c.checked) << c.line.value_or("none");
        EXPECT_EQ(m.view.checked, c.checked) << c.line.value_or("none");
        EXPECT_EQ(m.view.passText, c.checked) << c.line.value_or("none");
        EXPECT_EQ(m.view.errors.empty() ? std::nullopt : std::optional(m.view.errors[0]), c.error)
            << c.line.value_or("none");
        m.view.isMinimized = true;
        EXPECT_TRUE(m.presenter.closeRequested());
        EXPECT_EQ(m.files.written, c.checked == 0 ? "\r\n" : std::to_string(c.checked) + "\r\n");
        EXPECT_EQ(m.files.writtenPlacement, std::tuple(100, 50, true));
    }

    // A new choice is what is written.
    Main m;
    m.presenter.created();
    m.presenter.algorithmChosen(4);
    EXPECT_EQ(m.view.passText, 4);
    EXPECT_TRUE(m.presenter.closeRequested());
    EXPECT_EQ(m.files.written, "4\r\n");
}

TEST(MainPresenter, TheSavedPlaceIsRestoredOnlyOnAScreen) {
    const struct {
        Placement saved;
        std::optional<std::pair<int, int>> movedTo;
    } cases[] = {
        {{}, std::nullopt},
        {{std::pair{10, 20}, false}, std::pair{10, 20}},
        {{std::pair{517, 463}, false}, std::pair{517, 463}},  // touching the far corner
        {{std::pair{518, 463}, false}, std::pair{258, 231}},  // one pixel off: the middle
        {{std::pair{-3000, -40}, true}, std::pair{258, 231}},
    };
    for (const auto& c : cases) {
        Main m;
        m.files.placement = c.saved;
        m.presenter.created();
        m.presenter.shown();
        EXPECT_EQ(m.view.movedTo, c.movedTo);
        EXPECT_EQ(m.view.minimizedNow, c.saved.minimized);
        EXPECT_FALSE(m.view.deleteEnabled);
        m.view.movedTo.reset();
        m.presenter.shown();  // only the first time
        EXPECT_EQ(m.view.movedTo, std::nullopt);
    }
    EXPECT_EQ(placeWindow({5000, 5000}, 507, 305, {}, {{0, 0, 1024, 768}}, std::nullopt), std::nullopt);
    // The middle of a screen that does not begin at 0, 0.
    EXPECT_EQ(placeWindow({0, 0}, 100, 100, {}, {}, ScreenRect{1024, 0, 801, 600}), (std::pair{1375, 250}));
}

// Once framed, the window is where it was asked to be, whatever the window
// manager made of the request, and its title bar is on the screen.
TEST(MainPresenter, TheFramedWindowIsMovedBackToItsPlaceOnce) {
    const FrameMargins icewm{5, 24, 5, 5};
    const struct {
        const char* what;
        Placement saved;
        ScreenRect screen;
        ScreenRect framedAt;  // where the window manager put the inside
        std::optional<std::pair<int, int>> movedTo;
    } cases[] = {
        {"put where asked", {std::pair{180, 240}, false}, {0, 0, 1024, 742}, {180, 240, 507, 305}, std::nullopt},
        {"offset by the title bar", {std::pair{180, 240}, false}, {0, 0, 1024, 742}, {180, 259, 507, 305},
         std::pair{180, 240}},
        // Saved by a frameless start: its title bar would be off the top.
        {"title bar off the top", {std::pair{180, 3}, false}, {0, 0, 1024, 742}, {180, 3, 507, 305},
         std::pair{258, 228}},
        // Larger than the screen (twice the size on 1024 x 600): the title
        // bar and the left edge stay on it.
        {"larger than the screen", {}, {0, 0, 512, 287}, {-1, -20, 507, 305}, std::pair{5, 24}},
    };
    for (const auto& c : cases) {
        Main m;
        m.files.placement = c.saved;
        m.view.screen = c.screen;
        m.presenter.created();
        m.presenter.shown();
        m.view.movedTo.reset();
        m.view.window = c.framedAt;
        m.view.frame = icewm;
        m.presenter.framed();
        EXPECT_EQ(m.view.movedTo, c.movedTo) << c.what;
        m.view.movedTo.reset();
        m.view.window = {5000, 5000, 507, 305};  // the user's doing, later
        m.presenter.framed();
        EXPECT_EQ(m.view.movedTo, std::nullopt) << c.what << ": framed once only";
    }
}

}  // namespace
}  // namespace nirvok
