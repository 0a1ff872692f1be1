// TForm1, the main window: the list of items to destroy (dropped from a file
// manager, loaded from a list file or named on the command line), the five
// algorithms, and the delete run. Also the program entry.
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
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "front/Reach.h"
#include "front/RunOutcome.h"

class QGroupBox;
class QTranslator;

namespace nirvok {

class TForm2;
class TForm3;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `settingsFolder` holds the choice file and the placement file; empty
    // means the program's folder, or the user's configuration folder when the
    // program's folder cannot be written. `args` are the command-line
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

    // The value of the checked radio button (1 to 5), or 0 when none is.
    int checkedAlgorithm() const;
    // The items the next run would shred (the placeholder is no item).
    std::vector<std::string> Items() const;
    bool running() const { return running_; }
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
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    TShredder Shredder1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, part by part, at their places.
    void buildList();
    void buildAlgorithms();
    void buildButtons();
    void buildStatusBar();
    void FormCreate();
    void FormShow();
    void FormClose();
    void radioButtonClick(int value);
    void replaceList(const std::vector<std::string>& items);
    // Shows what an overwrite in place cannot reach for these items, if
    // anything, and asks whether to go on; Cancel is the default.
    bool reachConfirmed(const std::vector<std::string>& items);
    RunOutcome runItems(const std::vector<std::string>& items, JournalScrub& journals);
    void showError(const QString& text);
    void beep();
    bool canChangeList() const { return !running_; }

    QLabel* statusPanel_ = nullptr;
    QStringList pendingHandOver_;
    QStringList args_;
    QString choiceFile_;
    QString placementFile_;
    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    bool running_ = false;
    bool stopAndClose_ = false;
    bool cancelItem_ = false;
    bool placementRestored_ = false;
    int beeps_ = 0;
};

// Loads the texts of the language: Qt's own (standard buttons, the file
// dialog) for Russian, the windows' catalogue for English. False when the
// translation is missing.
bool loadTranslations(Language language, QTranslator& qt, QTranslator& own);

// The folder of the choice and placement files for a program in
// `programFolder`: that folder when a file named "portable" lies in it (the
// build tree has one) and it can be written, else the user's configuration
// folder (~/.config/nirvok).
QString settingsFolderFor(const QString& programFolder);

// Starts the program: title, the three forms, the message loop. `started`
// runs once the main window is shown, before the loop (tests watch with it).
int runNirvok(int argc, char** argv, const std::function<void()>& started = {});

}  // namespace nirvok
