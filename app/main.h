// TForm1, the main window: the list of items to destroy (dropped from a file
// manager, loaded from a list file or named on the command line), the five
// algorithms, and the delete run. It draws what its presenter (MainPresenter)
// says and forwards its events to it. Also the program entry.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "front/MainPresenter.h"
#include "front/Settings.h"

class QAction;
class QGroupBox;
class QTranslator;

namespace nirvok {

class TForm2;
class TForm3;

// The choice file and the placement file as the Qt program keeps them: the
// choice through QFile, the placement as an INI file of QSettings.
class QtSettingsFiles : public SettingsFiles {
public:
    void setPaths(const QString& choiceFile, const QString& placementFile) {
        choiceFile_ = choiceFile;
        placementFile_ = placementFile;
    }
    std::string choicePath() const override { return choiceFile_.toStdString(); }
    std::optional<std::string> readChoiceLine(std::string& error) override;
    void writeChoice(const std::string& bytes) override;
    Placement readPlacement() override;
    void writePlacement(int left, int top, bool minimized) override;

private:
    QString choiceFile_;
    QString placementFile_;
};

class TForm1 : public QWidget, private MainView {
    Q_OBJECT
public:
    // `settingsFolder` holds the choice file and the placement file; empty
    // means settingsFolderFor the program's folder. `args` are the command-line
    // parameters after the program name.
    TForm1(QStringList args, QString settingsFolder = {});
    ~TForm1() override;

    void setForms(TForm2* form2, TForm3* form3);

    // The handlers, by the names the form binds.
    void WMDropFiles(const QStringList& paths);
    // Paths handed over by a file manager or a second start: added to the
    // list (after the run, when one goes on); none brings the window forward.
    void handOverItems(const QStringList& paths);
    void Timer1Timer();
    void SpeedButton1Click();
    void loadListFile(const QString& path);
    void Button1Click();
    void ListBox1Click();
    void Button2Click();
    void Button3Click();
    void SaveReportClick();
    // «Удалить из списка» (the Delete key too) and «Очистить список», from
    // the list's context menu.
    void removeSelectedClick();
    void clearListClick();

    // The value of the checked radio button (1 to 5), or 0 when none is.
    int checkedAlgorithm() const { return presenter_.algorithm(); }
    // The items the next run would shred (the placeholder is no item).
    std::vector<std::string> Items() const { return presenter_.items(); }
    bool running() const { return presenter_.running(); }
    const QString& choiceFilePath() const { return choiceFile_; }
    const QString& placementFilePath() const { return placementFile_; }
    // How often the window has beeped (a click on no item, the end of a run).
    int beeps() const { return beeps_; }

    static const char* const kPlaceholder;

    QLabel* Label2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    std::array<QRadioButton*, 5> RadioButtons{};
    QPushButton* Button1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Panel1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;
    // «Сохранить отчёт…»: on once a run has left its report.
    QToolButton* SaveReportButton = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    // The list's context menu; «Удалить из списка» also answers the Delete key.
    QAction* RemoveFromListAction = nullptr;
    QAction* ClearListAction = nullptr;
    TShredder Shredder1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, part by part, then the layout that places them.
    void buildList();
    void buildAlgorithms();
    void buildButtons();
    void buildStatusBar();
    void fitListToScreen();
    void buildLayout();
    void showErrorBox(const QString& text);
    // The list's edits are on only outside a run, and only when there is
    // something to take out.
    void updateListActions();

    // MainView: what the presenter has the window show and ask.
    void showList(const std::vector<ListRow>& rows) override;
    void showCount(std::optional<std::size_t> count) override;
    void checkAlgorithm(int value) override;
    void showPassText(int value) override;
    void setDeleteEnabled(bool enabled) override;
    void setStartersEnabled(bool enabled) override;
    void showStatus(const std::optional<std::string>& text) override;
    void showError(MainError error, const std::string& subject, const std::string& detail) override;
    void showErrorText(const std::string& text) override;
    void beep() override;
    void showSelectionHint() override;
    void bringForward() override;
    bool confirmReach(const std::string& affected) override;
    bool confirmRun(const RunQuestion& question) override;
    bool confirmStop() override;
    std::optional<std::string> askListFile() override;
    void showHelp(bool modal) override;
    void showFreeSpace() override;
    // The list and the status line say a run's start and end already.
    void workStarted() override {}
    void workFinished(ShredResult) override {}
    void setSaveReportEnabled(bool enabled) override;
    std::optional<ReportTarget> askReportFile() override;
    std::string writeCertificate(const std::string& path, const std::string& report) override;
    bool isActive() override { return isActiveWindow(); }
    void notifyFinished(ShredResult result) override;
    void closeWindow() override;
    std::vector<ScreenRect> screens() override;
    std::optional<ScreenRect> primaryScreen() override;
    ScreenRect windowRect() override;
    FrameMargins frameMargins() override;
    bool minimized() override;
    void moveTo(int left, int top) override;
    void minimize() override;

    QLabel* statusPanel_ = nullptr;
    QStringList args_;
    QString choiceFile_;
    QString placementFile_;
    QtSettingsFiles files_;
    MainPresenter presenter_;
    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    int beeps_ = 0;
    bool startersEnabled_ = true;
    // The last click on the list fell on one of its lines.
    bool clickOnLine_ = false;
    bool watchingExposure_ = false;
};

// Loads the texts of the language: for Russian Qt's own (standard buttons,
// the file dialog) and the windows' forms of counted texts, for English the
// windows' catalogue. False when a translation is missing.
bool loadTranslations(Language language, QTranslator& qt, QTranslator& own);

// The folder of the choice and placement files for a program in
// `programFolder`, as settingsPlace decides: that folder, or the user's
// configuration folder (~/.config/nirvok), made when it is missing.
QString settingsFolderFor(const QString& programFolder);

// Starts the program: title, the three forms, the message loop. `started`
// runs once the main window is shown, before the loop (tests watch with it).
int runNirvok(int argc, char** argv, const std::function<void()>& started = {});

}  // namespace nirvok
