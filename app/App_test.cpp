// The windows, driven as a user would, on the offscreen platform.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QRegularExpression>
#include <QMimeData>
#include <QTranslator>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/Certificate.h"
#include "app/Disk.h"
#include "app/Manual.h"
#include "app/main.h"
#include "sys/platform/Os.h"
#include "tests/support/SpeakIn.h"
#include "tests/support/TestSupport.h"
#include "ui/KVXDialogs.h"
#include "ui/qt/KVXControls.h"
#include "ui/qt/QtFrontEnd.h"

namespace nirvok {
namespace {

using Names = std::vector<std::string>;

// A registered Qt front end whose messages are answered, not shown.
struct Desktop {
    // The hooks set in the constructor capture `this`, so a Desktop has to stay at the address it
    // was built at for as long as its front end may call them.
    QtFrontEnd fe;
    // Dialogs and plain messages land here in the order they came, so a test can count them by
    // size and read the latest with back(). A question answered through passReachQuestions is not
    // recorded and does not disturb such counts.
    std::vector<TaskDialogRequest> messages;
    // Read when a message arrives, not when the hook is set, so a test can change the answer
    // between two runs of the same form.
    int answer = IDOK;
    // As root the tests' files are on a tmpfs, which the question before a
    // run names (its pages may be in swap): answered "go on" unless a test
    // looks at that question itself.
    bool passReachQuestions = true;
    Desktop() {
        Application().SetTitle("Нирвок");
        fe.taskDialogHook = [this](const TaskDialogRequest& r) {
            if (passReachQuestions && r.mainInstruction.starts_with("Перезапись на месте")) {
                return IDOK;
            }
            messages.push_back(r);
            return answer;
        };
        // A plain message brings only its text, so the rest of the request is filled with blanks
        // and its type is dropped. A check for TaskDialogIcon::error or question therefore cannot
        // be met by a message from this hook.
        fe.messageDlgHook = [this](const std::string& text, TMsgDlgType) {
            messages.push_back({"", "", text, 0, TaskDialogIcon::none, {}, 0});
            return answer;
        };
    }
};

// The rows are taken as shown, the placeholder row included. A form with nothing to shred thus
// gives one line, TForm1::kPlaceholder, and not an empty list.
QStringList listLines(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        out << list->item(i)->text();
    }
    return out;
}

TEST(TForm1, FirstStartChecksValueThreeAndWritesItAtClose) {
    Desktop desktop;
    test::TempDir settings;
    {
        // The first form lives in a scope of its own, so that it is closed and destroyed before
        // the files it leaves behind are read.
        TForm1 form({}, QString::fromStdString(settings.path()));
        form.show();
        EXPECT_EQ(form.checkedAlgorithm(), 3);
        EXPECT_EQ(form.Panel1->text(), "в 3 прохода");
        EXPECT_FALSE(form.Button1->isEnabled());
        EXPECT_EQ(listLines(form.ListBox1), QStringList{TForm1::kPlaceholder});
        // RadioButtons counts from 0 and checkedAlgorithm() from 1: index 4 is the choice of 35
        // passes, and index 2 is algorithm 3. The click on index 2 comes last, so '3' is what the
        // file must hold after the close, followed by CR and LF.
        form.RadioButtons[4]->click();
        EXPECT_EQ(form.Panel1->text(), "в 35 проходов");
        form.RadioButtons[2]->click();
        form.close();
    }
    EXPECT_EQ(test::readFile(settings / "nirvok-cfg"), (std::vector<std::uint8_t>{'3', '\r', '\n'}));
    EXPECT_TRUE(platform::Os::standard().fileExists(settings / "Nirvok.ini"));

    // A value other than the default of 3 shows that the start really reads the file: with 3 in
    // it, a form that ignored the file would pass too.
    test::writeFile(settings / "nirvok-cfg", "5\r\n");
    TForm1 again({}, QString::fromStdString(settings.path()));
    EXPECT_EQ(again.checkedAlgorithm(), 5);

    test::writeFile(settings / "nirvok-cfg", "\r\n");  // no integer: an error, nothing checked
    TForm1 broken({}, QString::fromStdString(settings.path()));
    EXPECT_EQ(broken.checkedAlgorithm(), 0);
    // The count covers all three forms, so it also proves that neither the start without a file
    // nor the one with a valid file raised a message.
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].icon, TaskDialogIcon::error);
}

// An installed program never writes its settings into its own folder, even
// as root: only a program marked portable keeps them beside itself.
TEST(TForm1, SettingsLieBesideTheProgramOnlyWhenItIsMarkedPortable) {
    test::TempDir program;
    test::TempDir home;
    // The environment and the application name belong to the whole process. Both are saved here
    // and put back at the end, or later tests would look for their settings in a folder that is
    // gone.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldName = QCoreApplication::applicationName();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home / "config"));
    QCoreApplication::setApplicationName("nirvok");
    const QString folder = QString::fromStdString(program.path());
    // The expected folder is XDG_CONFIG_HOME followed by the application name. Nothing has created
    // it under the new temporary home, so the isDir check after the first call shows that
    // settingsFolderFor makes the folder it returns.
    const QString user = QString::fromStdString(home / "config/nirvok");
    EXPECT_EQ(settingsFolderFor(folder), user);
    EXPECT_TRUE(QFileInfo(user).isDir());
    // The marker counts by its presence: an empty file is enough.
    test::writeFile(program / "portable", "");
    EXPECT_EQ(settingsFolderFor(folder), folder);
    // Without write permission even a program marked portable falls back to the user's folder.
    // Root passes permission checks regardless, so the chmod would prove nothing there. The mode
    // is restored afterwards because entries cannot be removed from a folder that is not writable.
    if (!test::runningAsRoot()) {  // root writes anywhere
        ::chmod(program.path().c_str(), 0555);
        EXPECT_EQ(settingsFolderFor(folder), user);
        ::chmod(program.path().c_str(), 0755);
    }
    QCoreApplication::setApplicationName(oldName);
    // qgetenv gives a null array for a variable that was not set and an empty, non-null one for a
    // variable set to "". The test for null keeps these apart, so an unset variable is unset again
    // and not left empty.
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(TForm1, ADropReplacesALoadedListAndTheRunShredsExactlyIt) {
    Desktop desktop;
    test::TempDir settings;
    test::TempDir dir;
    std::string list;
    // These ten files are the bystanders: they are loaded from the list and then replaced by the
    // drop, so all ten must still be there after the run.
    for (int i = 0; i < 10; ++i) {
        test::writeFile(dir / ("listed" + std::to_string(i)), "x");
        list += dir / ("listed" + std::to_string(i)) + "\n";
    }
    // The list file lies in the settings folder and not in `dir`, so that listNames(dir) at the
    // end counts the listed files alone.
    test::writeFile(settings / "list.txt", list);
    for (const char* name : {"d1", "d2", "d3 с пробелом"}) {
        test::writeFile(dir / name, "y");
    }
    TForm1 form({}, QString::fromStdString(settings.path()));
    form.show();
    form.loadListFile(QString::fromStdString(settings / "list.txt"));
    EXPECT_EQ(form.Items().size(), 10u);

    // The drop event keeps only a pointer to the mime data, so `mime` has to live until the event
    // has been handled.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "d1")),
                  QUrl::fromLocalFile(QString::fromStdString(dir / "d2")),
                  QUrl::fromLocalFile(QString::fromStdString(dir / "d3 с пробелом"))});
    QDropEvent drop(QPointF(100, 80), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // QWidget declares event() protected, while QObject has it public. Through a QObject reference
    // the call compiles, and being virtual it still reaches the form's own handling.
    static_cast<QObject&>(form).event(&drop);
    EXPECT_EQ(form.Items(), (Names{dir / "d1", dir / "d2", dir / "d3 с пробелом"}));
    EXPECT_EQ(form.Label4->text(),
              "Файлов и папок: 3");  // no catalogue installed: the text as written
    EXPECT_TRUE(form.Button1->isEnabled());

    form.RadioButtons[0]->click();
    form.Button1->click();
    Names left = test::listNames(dir.path());
    EXPECT_EQ(left.size(), 10u);
    EXPECT_EQ(left.front(), "listed0");
    const QString d = QString::fromStdString(dir.path());
    // After a success nothing is queued any more, so the placeholder stands below the outcome
    // lines. The same empty queue is why Button1 is off and Label4 is blank.
    EXPECT_EQ(listLines(form.ListBox1),
              (QStringList{"Удаление успешно завершено.", "Уничтожено: " + d + "/d1", "Уничтожено: " + d + "/d2",
                           "Уничтожено: " + d + "/d3 с пробелом", TForm1::kPlaceholder}));
    EXPECT_FALSE(form.Button1->isEnabled());
    EXPECT_EQ(form.Label4->text(), "");
}

TEST(TForm1, CommandLineSelectsAndLoadsButNeverRuns) {
    Desktop desktop;
    test::TempDir settings;
    test::TempDir dir;
    test::writeFile(dir / "keep", "x");
    // The line ends in CR LF, yet the item is compared below with the bare path: the loader has to
    // drop the CR too, or the run would look for a name ending in one.
    test::writeFile(settings / "filelist.txt", dir / "keep" + "\r\n");
    // Two arguments of this shape mean the algorithm's number and then the list file.
    TForm1 form({"2", QString::fromStdString(settings / "filelist.txt")},
                QString::fromStdString(settings.path()));
    form.show();
    // The arguments are acted on from the event loop after the form is shown, so the test has to
    // turn the loop. It leaves as soon as an item appears and gives up after 50 rounds of up to
    // about 15 ms each, roughly 0.75 s, so a failure ends in the checks below and not in a hang.
    for (int i = 0; i < 50 && form.Items().empty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(5000);
    }
    EXPECT_EQ(form.checkedAlgorithm(), 2);
    EXPECT_EQ(form.Items(), Names{dir / "keep"});
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "keep"));
    EXPECT_FALSE(form.Timer1->isActive());

    // "Open with" from a file manager: the items are listed, not shredded.
    TForm1 openWith({QString::fromStdString(dir / "keep"), QString::fromStdString(settings.path())},
                    QString::fromStdString(settings.path()));
    // Calling the timer's handler directly handles the arguments at once, with no window shown and
    // no event loop. Both arguments are existing paths, a file and a folder, so they are taken as
    // items and not as an algorithm and a list.
    openWith.Timer1Timer();
    EXPECT_EQ(openWith.Items(), (Names{dir / "keep", settings.path()}));
    EXPECT_EQ(openWith.Label4->text(), "Файлов и папок: 2");
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "keep"));

    TForm1 bad({"x", "whatever"}, QString::fromStdString(settings.path()));
    bad.Timer1Timer();
    // The bad number leaves the choice at 3, which is what a start without a saved choice checks.
    EXPECT_EQ(bad.checkedAlgorithm(), 3);
    EXPECT_EQ(desktop.messages.size(), 1u);  // "x" is no integer
}

TEST(TForm1, TheResultLineReportsTheWorstItem) {
    Desktop desktop;
    test::TempDir settings;
    test::TempDir dir;
    test::writeFile(dir / "locked", "x");
    test::writeFile(dir / "fine", "y");
    // An flock lock belongs to the open file description and not to the process. A second open of
    // the same file from this very process therefore meets the lock, and the test can play the
    // other program itself. The lock holds until this descriptor is closed after the run.
    const int fd = ::open((dir / "locked").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    TForm1 form({}, QString::fromStdString(settings.path()));
    form.show();
    form.WMDropFiles({QString::fromStdString(dir / "locked"), QString::fromStdString(dir / "fine")});
    // The beep counter is compared with its value before the run, so that beeps from the setup do
    // not matter.
    const int beeps = form.beeps();
    form.Button1Click();
    ::close(fd);
    // The failed one named with its reason, and kept for another try.
    const QString locked = QString::fromStdString(dir / "locked");
    const QStringList lines = listLines(form.ListBox1);
    // Five rows: the result, the reason for the failed item, the destroyed item, the heading of
    // the list for the next run, and the item kept in it.
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "Ошибка удаления. Err# -1");
    EXPECT_TRUE(lines[1].startsWith("Не уничтожено: " + locked + " — ")) << lines[1].toStdString();
    // The expected reason is taken from the standard error code and not written out, so the check
    // follows whatever wording the system's library gives for a busy file.
    EXPECT_TRUE(lines[1].endsWith(QString::fromStdString(std::make_error_code(std::errc::device_or_resource_busy).message())))
        << lines[1].toStdString();
    EXPECT_EQ(lines.mid(2), (QStringList{"Уничтожено: " + QString::fromStdString(dir / "fine"),
                                         "Список для следующего удаления:", locked}));
    EXPECT_EQ(form.Items(), Names{dir / "locked"});
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "fine"));  // the run went on
    EXPECT_EQ(form.beeps(), beeps + 1);

    // An exception of an item is shown and counts as a failure.
    form.Shredder1.FileDirUseInt = false;
    // With FileDirUseInt off, files go to the external command named here instead of the built-in
    // overwrite. This command text makes the item fail with an exception, and the message shown
    // for it has to quote the text so that the user can find the setting to blame.
    form.Shredder1.ExtFileExe = "wipe %d";
    test::writeFile(dir / "other", "z");
    form.WMDropFiles({QString::fromStdString(dir / "other")});
    form.Button1Click();
    EXPECT_EQ(listLines(form.ListBox1).first(), "Ошибка удаления. Err# -1");
    ASSERT_FALSE(desktop.messages.empty());
    // Only the latest message is looked at, since the first run may have added its own.
    EXPECT_NE(desktop.messages.back().content.find("wipe %d"), std::string::npos);
}

// Careless input to the window: what it shows, and that nothing is touched.
TEST(TForm1, BadInputIsShownAndNeverQueued) {
    Desktop desktop;
    test::TempDir settings;
    test::TempDir dir;
    // The list is valid and names a path, so if the swapped arguments were sorted out silently an
    // item would show up in Items() below. An existing path next to "3" is not taken as a list of
    // items either.
    test::writeFile(settings / "one.lst", dir / "keep" + "\n");
    // Swapped arguments: the list file and the algorithm.
    TForm1 swapped({QString::fromStdString(settings / "one.lst"), "3"},
                   QString::fromStdString(settings.path()));
    swapped.Timer1Timer();
    EXPECT_EQ(swapped.Items(), Names{});
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].content,
              "'" + settings / "one.lst" + "' - недопустимое целое значение");

    // A choice file of anything at all: quoted by its start only.
    test::writeFile(settings / "nirvok-cfg", std::string(200000, 'Z'));
    TForm1 longChoice({}, QString::fromStdString(settings.path()));
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[1].content, "'" + std::string(40, 'Z') + "…' - недопустимое целое "
                                           "значение (файл " + settings / "nirvok-cfg" + ")");
    ::unlink((settings / "nirvok-cfg").c_str());

    // A list with a NUL byte is refused whole, naming the line.
    test::writeFile(settings / "nul.lst", dir / "a\n" + dir / "keep" + std::string(1, '\0') + "x\n");
    swapped.loadListFile(QString::fromStdString(settings / "nul.lst"));
    ASSERT_EQ(desktop.messages.size(), 3u);
    EXPECT_EQ(desktop.messages[2].content,
              "Список " + settings / "nul.lst" +
                  " отклонён целиком: строка 2 содержит нулевой байт (список в UTF-16 или двоичный?)");

    // A name with control characters is shown with them visible.
    const std::string odd = dir / "odd\x1b[2Jname";
    test::writeFile(odd, "x");
    swapped.WMDropFiles({QString::fromStdString(odd)});
    // The one escape byte 0x1b becomes the four visible characters \x1b in the list, and the rest
    // of the name stays as it is. Items() must keep the raw byte, since the file can be found on
    // disk only under its real name.
    EXPECT_EQ(listLines(swapped.ListBox1), QStringList{QString::fromStdString(dir / "odd\\x1b[2Jname")});
    EXPECT_EQ(swapped.Items(), Names{odd});  // the real name is kept
}

// A position saved for a screen that is gone puts the window on one there is.
TEST(TForm1, ARestoredPositionKeepsTheWindowOnAScreen) {
    Desktop desktop;
    // One position lies far to the right and below, the other to the left and above, so that both
    // ends of each axis are tried.
    for (const auto& [left, top] : {std::pair{5000, 5000}, std::pair{-3000, -40}}) {
        test::TempDir settings;
        test::writeFile(settings / "Nirvok.ini", "[Position]\nLeft=" + std::to_string(left) +
                                                     "\nTop=" + std::to_string(top) + "\n");
        TForm1 form({}, QString::fromStdString(settings.path()));
        form.show();
        // The frame's corner is checked, title bar included, because that is what the user needs
        // to drag the window. The test does not ask for the whole window to fit.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(form.frameGeometry().topLeft())) << left << "," << top;
    }
}

TEST(TForm1, TheRootOfTheSystemStopsTheRunBeforeItStarts) {
    Desktop desktop;
    test::TempDir settings;
    test::TempDir dir;
    test::writeFile(dir / "first", "kept");
    TForm1 form({}, QString::fromStdString(settings.path()));
    // Were the refusal missing, only this harmless program would run.
    form.Shredder1.FileDirUseInt = false;
    // The external command for folders is the one set here because "/etc/.." is a folder; `true`
    // does nothing and reports success.
    form.Shredder1.ExtDirExe = "true";
    form.show();
    // "/etc/.." leads to the root without being spelled "/", so a comparison of the text alone
    // would miss it. The harmless file stands before it on purpose: that it survives shows that
    // the whole list is checked before the first item is touched. The message quotes the path as
    // the user gave it.
    form.WMDropFiles({QString::fromStdString(dir / "first"), "/etc/.."});
    form.Button1Click();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].content, "Корневая папка системы не удаляется: /etc/..");
    EXPECT_EQ(desktop.messages[0].icon, TaskDialogIcon::error);
    EXPECT_TRUE(platform::Os::standard().fileExists(dir / "first"));
    // Two rows are the two items: no result line has been added, as no run took place.
    EXPECT_EQ(listLines(form.ListBox1).size(), 2);  // the list stays for the user to mend
}

TEST(TForm1, AListClickOnNoItemOnlyBeeps) {
    Desktop desktop;
    test::TempDir settings;
    TForm1 form({}, QString::fromStdString(settings.path()));
    // Neither path has to exist: a drop only lists names, and a missing file would first show when
    // the run starts.
    form.WMDropFiles({"/tmp/a very long path/that needs a hint.txt", "/tmp/b"});
    // A marker text: if the click without a selection changed the hint at all, even to an empty
    // one, the comparison below would fail.
    form.ListBox1->setToolTip("before");
    form.ListBox1->clearSelection();
    const int beeps = form.beeps();
    form.ListBox1Click();
    EXPECT_EQ(form.beeps(), beeps + 1);
    EXPECT_EQ(form.ListBox1->toolTip(), "before");
    form.ListBox1->item(0)->setSelected(true);
    form.ListBox1Click();
    EXPECT_EQ(form.ListBox1->toolTip(), "/tmp/a very long path/that needs a hint.txt");
    // Still one more than at the start: the click on a real item sets the hint and makes no sound.
    EXPECT_EQ(form.beeps(), beeps + 1);
}

// Every line can be read whole: a long path keeps one line, which the list
// scrolls to, with the whole path as its hint; a line of a run's outcome
// wraps inside the list's width.
TEST(TForm1, LongPathsScrollSidewaysAndOutcomeLinesWrap) {
    Desktop desktop;
    test::TempDir settings;
    test::TempDir dir;
    // Two components of 70 characters are each within a file system's limit for a name, but
    // together with the folder they are wider than the list. The path is never created, so the run
    // below fails and gives an outcome line that carries it.
    const std::string missing = dir / (std::string(70, 'n') + "/" + std::string(70, 'm'));
    TForm1 form({}, QString::fromStdString(settings.path()));
    form.show();
    form.WMDropFiles({QString::fromStdString(missing)});
    QListWidget* list = form.ListBox1;
    // Item views lay out their rows and set their scroll ranges lazily, so pending events are
    // handled before anything is measured. The same goes for the rows added by the run.
    QCoreApplication::processEvents();
    EXPECT_GT(list->visualItemRect(list->item(0)).width(), list->viewport()->width());
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->item(0)->toolTip(), QString::fromStdString(missing));

    form.Button1Click();  // fails: it is not there
    QCoreApplication::processEvents();
    ASSERT_GE(list->count(), 2);
    EXPECT_TRUE(list->item(1)->text().startsWith("Не уничтожено: "));
    // Three lines at least for the 150 characters, each inside the list.
    EXPECT_GE(list->visualItemRect(list->item(1)).height(), 3 * list->fontMetrics().lineSpacing());
    // The delegate is asked for its own wish, since a row's rectangle may be stretched to the
    // width of the view. A wish no wider than the viewport means that this row never needs
    // sideways scrolling.
    EXPECT_LE(list->itemDelegate()->sizeHint(QStyleOptionViewItem(), list->model()->index(1, 0)).width(),
              list->viewport()->width());
}

// Delete and the list's context menu take out the selected items, or all;
// neither is on while nothing can be taken out.
TEST(TForm1, TheContextMenuTakesOutTheSelectedItemsOrAll) {
    Desktop desktop;
    test::TempDir settings;
    TForm1 form({}, QString::fromStdString(settings.path()));
    form.show();
    EXPECT_FALSE(form.RemoveFromListAction->isEnabled());
    EXPECT_FALSE(form.ClearListAction->isEnabled());
    EXPECT_EQ(form.RemoveFromListAction->shortcut(), QKeySequence(QKeySequence::Delete));
    form.WMDropFiles({"/tmp/a", "/tmp/b", "/tmp/c"});
    EXPECT_EQ(form.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Rows 0 and 2 are chosen so that removing one shifts the other: once "/tmp/a" is gone,
    // "/tmp/c" has moved from row 2 to row 1. Only a removal that allows for this leaves exactly
    // "/tmp/b".
    form.ListBox1->item(0)->setSelected(true);
    form.ListBox1->item(2)->setSelected(true);
    EXPECT_TRUE(form.RemoveFromListAction->isEnabled());
    form.RemoveFromListAction->trigger();
    EXPECT_EQ(form.Items(), Names{"/tmp/b"});
    EXPECT_FALSE(form.RemoveFromListAction->isEnabled());  // nothing selected now
    EXPECT_TRUE(form.ClearListAction->isEnabled());
    // Clearing needs no selection: nothing is selected at this point, and the list still goes back
    // to its placeholder with the run switched off.
    form.ClearListAction->trigger();
    EXPECT_EQ(listLines(form.ListBox1), QStringList{TForm1::kPlaceholder});
    EXPECT_FALSE(form.ClearListAction->isEnabled());
    EXPECT_FALSE(form.Button1->isEnabled());
}

TEST(TForm1, ItemsAnOverwriteCannotFullyReachAreNamedBeforeTheRunCancelFirst) {
    Desktop desktop;
    // The question is the subject here, so it must be recorded and get the answer chosen below,
    // not the ready-made IDOK.
    desktop.passReachQuestions = false;
    test::TempDir settings;
    test::TempDir dir;
    test::writeFile(dir / "linked", "secret");
    // Both names now lead to one inode. Shredding "linked" wipes the content that "other" shows
    // too, while removing only the first name, and that is what the user has to be told
    // beforehand.
    ASSERT_EQ(::link((dir / "linked").c_str(), (dir / "other").c_str()), 0);
    TForm1 form({}, QString::fromStdString(settings.path()));
    form.show();
    // IDCANCEL has to come first, because it leaves the file in place for the second round,
    // whereas IDOK uses it up.
    for (const int answer : {IDCANCEL, IDOK}) {
        desktop.messages.clear();
        desktop.answer = answer;
        form.WMDropFiles({QString::fromStdString(dir / "linked")});
        form.Button1Click();
        ASSERT_EQ(desktop.messages.size(), 1u);
        const TaskDialogRequest& asked = desktop.messages[0];
        EXPECT_EQ(asked.customButtons,
                  (std::vector<std::pair<int, std::string>>{{IDOK, "Продолжить"}, {IDCANCEL, "Отмена"}}));
        // Cancel is the default, so that a hasty Enter does not start an overwrite.
        EXPECT_EQ(asked.defaultButton, IDCANCEL);
        // The item, then its reasons (as root, also that the test's tmpfs may swap).
        EXPECT_TRUE(asked.content.starts_with(dir / "linked" + " — ")) << asked.content;
        // The number leaves out the dropped name itself: two links to the inode make "ещё 1 имя".
        EXPECT_NE(asked.content.find("у него есть ещё 1 имя (жёсткая ссылка)"), std::string::npos)
            << asked.content;
        if (answer == IDCANCEL) {  // nothing touched
            EXPECT_EQ(test::readFile(dir / "linked"), (std::vector<std::uint8_t>{'s', 'e', 'c', 'r', 'e', 't'}));
            EXPECT_EQ(listLines(form.ListBox1), QStringList{QString::fromStdString(dir / "linked")});
        }
    }
    EXPECT_FALSE(platform::Os::standard().fileExists(dir / "linked"));
    // The other name reads back empty: through the shared inode its content is gone and its length
    // is 0.
    EXPECT_EQ(test::readFile(dir / "other"), std::vector<std::uint8_t>{});
    // Under the result, a line for a journal that could not be scrubbed
    // (without root).
    const QStringList lines = listLines(form.ListBox1);
    // Only the first and last rows are compared, since the rows between them depend on the rights
    // the test runs with.
    EXPECT_EQ(lines.first(), "Удаление успешно завершено.");
    EXPECT_EQ(lines.last(), TForm1::kPlaceholder);
}

TEST(TForm1, ClosingDuringARunAsksThenStopsAfterTheCurrentItem) {
    Desktop desktop;
    desktop.answer = IDYES;
    test::TempDir settings;
    test::TempDir dir;
    // 64 << 20 bytes is 64 MiB. With 35 passes over it the run is still going when the second pass
    // starts. "second" follows it, so that there is an item left which the close must spare.
    test::writeFile(dir / "big", std::string(64 << 20, 'x'));
    test::writeFile(dir / "second", "kept");
    TForm1 form({}, QString::fromStdString(settings.path()));
    form.show();
    form.RadioButtons[4]->click();  // Gutmann: long enough to close during it
    form.WMDropFiles({QString::fromStdString(dir / "big"), QString::fromStdString(dir / "second")});
    int presses = 0;
    int starts = 0;
    // Once the first pass is whole, however long it took on a busy machine.
    form.Shredder1.OnStartingFileOverwritePass = [&](TShredder&, const std::string&, std::int32_t, std::int32_t) {
        if (++starts != 2) {
            return;
        }
        // Nothing that changes the run or its list is on meanwhile.
        EXPECT_FALSE(form.RadioButtons[0]->isEnabled());
        EXPECT_FALSE(form.ClearListAction->isEnabled());
        // An item is selected first, since without a selection the action would be off anyway and
        // the check would say nothing about the run.
        form.ListBox1->item(1)->setSelected(true);
        EXPECT_FALSE(form.RemoveFromListAction->isEnabled());
        form.Button1Click();  // a second press during the run is refused
        ++presses;
        form.close();
    };
    form.Button1Click();
    // One press means that the callback got past the nested Button1Click, which therefore came
    // back at once and did not start a second run.
    EXPECT_EQ(presses, 1);
    // The question before the close is the sole message, so the refused press inside the run gave
    // none. Its answer is the IDYES set at the top.
    EXPECT_EQ(desktop.messages.size(), 1u);  // the question
    EXPECT_EQ(desktop.messages[0].icon, TaskDialogIcon::question);
    EXPECT_EQ(test::listNames(dir.path()), Names{"second"});  // the cancelled one still went
    // The window is gone once the outer Button1Click has returned: the close asked for during the
    // run has been carried out by then.
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.running());
}

TEST(TKVXTruncatingLabel, FitsExactlyShortensAndLeavesEmptyAlone) {
    TKVXTruncatingLabel label;
    // Without margins the text has the label's full width, so the widths set below are exactly the
    // widths the text is given.
    label.setContentsMargins(0, 0, 0, 0);
    const QString caption = "Очистка свободного места";
    // Measured with the label's own font, so that the test holds for whatever font the machine
    // has.
    const int width = QFontMetrics(label.font()).horizontalAdvance(caption);
    label.setText(caption);
    label.resize(width, 20);
    EXPECT_EQ(label.GetLabelText(), caption);
    // One pixel less than the exact fit is the nearest width at which the text has to be cut;
    // together the two sizes pin down the border.
    label.resize(width - 1, 20);
    const QString shortened = label.GetLabelText();
    EXPECT_TRUE(shortened.endsWith("...")) << shortened.toStdString();
    // Apart from the three dots at least one character has to go, or the dots would merely have
    // been appended.
    EXPECT_LT(shortened.size() - 3, caption.size());
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(shortened), width - 1);
    label.setText("");
    EXPECT_EQ(label.GetLabelText(), "");
}

TEST(ProgressWindow, ShowsPercentEstimateAndCancelsOnce) {
    // The estimate and the pass line are compared with Russian texts below.
    const test::SpeakIn russian(Language::russian);
    Desktop desktop;
    // The clock counts in days, so 30 seconds are 30.0 / 86400. It is moved by hand, which makes
    // the estimate independent of how fast the machine is.
    double now = 45000.0;
    TKVXProgressDialog dlg;
    dlg.Clock = [&] { return now; };
    ProgressWindow* window = desktop.fe.progressWindows().lastWindow();
    ASSERT_NE(window, nullptr);
    dlg.SetShowTimeRemaining(true);
    dlg.SetCaption("Shredding (Zeros pass 1/1) /tmp/x");
    dlg.Show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Shredding (Zeros pass 1/1) /tmp/x");
    EXPECT_TRUE(window->lblEstTimeRemaining->isVisibleTo(window));
    dlg.SetMin64(0);
    dlg.SetMax64(1000);
    // The window paints at most 25 times a second: each step waits for that.
    auto step = [&](std::int64_t position) {
        ::usleep(45000);
        dlg.SetPosition64(position);
    };
    now += 30.0 / 86400;
    step(10);  // 1 % after 30 s
    EXPECT_EQ(window->pgbOverall->value(), 1);
    // 10 of 1000 in 30 s makes 3000 s for the whole; 2970 s are left, which is 49 minutes and 30
    // seconds.
    EXPECT_EQ(window->lblEstTimeRemaining->text(), "49 минут, 30 секунд");
    // The pass, where no window manager cuts it off.
    dlg.SetPass(3, 7);
    // 999 of 1000 is 99.9 %, shown as 99: the value is cut and not rounded, so 100 does not appear
    // before the end.
    step(999);
    EXPECT_EQ(window->lblDetail->text(), "проход 3 из 7");
    EXPECT_TRUE(window->lblDetail->isVisibleTo(window));
    EXPECT_EQ(window->pgbOverall->value(), 99);
    // A position beyond the maximum of 1000 is held at 100 %.
    step(2000);
    EXPECT_EQ(window->pgbOverall->value(), 100);

    EXPECT_TRUE(window->pbCancel->isDefault());
    window->pbCancel->click();
    EXPECT_TRUE(dlg.UserCancelled());
    EXPECT_FALSE(window->pbCancel->isEnabled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape is a second way to cancel. Sent after the button has been used, it must leave the
    // dialog cancelled.
    QApplication::sendEvent(window, &escape);
    EXPECT_TRUE(dlg.UserCancelled());
}

TEST(QtFrontEnd, EachMessageButtonAnswersItsOwnValue) {
    // No hook is set on this front end, unlike in Desktop, so messageDlg opens a real message box.
    QtFrontEnd fe;
    // NoButton: the button of mbAll, which has no standard button of its own.
    const struct {
        QMessageBox::StandardButton press;
        int answer;
    } cases[] = {{QMessageBox::Yes, IDYES}, {QMessageBox::NoButton, 8}, {QMessageBox::NoToAll, 9},
                 {QMessageBox::YesToAll, 10}};
    for (const auto& c : cases) {
        // messageDlg does not return before the box is closed, so the press is queued first and
        // runs from the box's own event loop.
        QTimer::singleShot(0, [press = c.press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QAbstractButton* button = box->button(press);
            for (QAbstractButton* b : box->buttons()) {
                // The "Все" button can be found only by its caption, compared without the "&" of
                // its Alt key. For the other cases the loop leaves the button that was looked up
                // by its standard value.
                button = (press == QMessageBox::NoButton && b->text().remove('&') == "Все") ? b : button;
            }
            ASSERT_NE(button, nullptr);
            button->click();
        });
        const int answer = fe.messageDlg(
            "?", TMsgDlgType::mtConfirmation,
            {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbAll, TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll}, 0);
        EXPECT_EQ(answer, c.answer) << "button " << c.press;
    }
}

TEST(QtFrontEnd, QtsOwnButtonsSpeakRussian) {
    QTranslator translator;
    // loadTranslations fills two translators, but only the first, with Qt's own texts, is
    // installed here. So the captions below cannot come from the program's catalogue.
    QTranslator unused;
    ASSERT_TRUE(loadTranslations(Language::russian, translator, unused))
        << "is qt6-translations-l10n installed?";
    QApplication::installTranslator(&translator);
    QMessageBox box(QMessageBox::Question, "", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Да");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Нет");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Отмена");
    // Translators are installed for the whole application, so this one is taken out again for the
    // tests that follow.
    QApplication::removeTranslator(&translator);
}

// Every text a window shows: its title, and each label, button, group,
// hint, list line and text box in it.
QStringList textsOf(const QWidget& window) {
    QStringList texts{window.windowTitle()};
    // findChildren goes down through all levels, so controls inside groups are covered too. A hint
    // is collected from any kind of widget, the other texts by type.
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        texts << w->toolTip();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            texts << label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            texts << button->text();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            texts << group->title();
        } else if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w)) {
            texts << edit->toPlainText();
        } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
            texts << listLines(list);
        }
    }
    // Widgets without a hint or caption leave empty strings behind, which are of no use in the
    // searches.
    texts.removeAll(QString());
    return texts;
}

TEST(Windows, SpeakRussianUnderARussianLocaleAndEnglishUnderAnyOther) {
    test::TempDir settings;
    const QRegularExpression cyrillic("[\\x{0400}-\\x{04FF}]");
    for (const Language language : {Language::english, Language::russian}) {
        // The language is set and both translators are installed before the windows are built, so
        // that texts fetched in their constructors are already translated.
        setLanguage(language);
        QTranslator qt;
        QTranslator own;
        ASSERT_TRUE(loadTranslations(language, qt, own));
        QApplication::installTranslator(&qt);
        // Qt searches the translators in reverse order of installation, so the program's own
        // catalogue is asked before Qt's.
        QApplication::installTranslator(&own);
        {
            const TForm1 main({}, QString::fromStdString(settings.path()));
            const TForm2 freeSpace;
            const TForm3 help;
            const ProgressWindow progress;
            QStringList texts;
            for (const QWidget* w : std::initializer_list<const QWidget*>{&main, &freeSpace, &help, &progress}) {
                texts << textsOf(*w);
            }
            if (language == Language::english) {
                // Only English is searched for stray letters: a Russian window may rightly hold
                // Latin ones, such as file names or key names.
                for (const QString& t : texts) {
                    EXPECT_FALSE(t.contains(cyrillic)) << t.toStdString();
                }
                EXPECT_TRUE(texts.contains("&Shred") && texts.contains("Nirvok 2.2") &&
                            texts.contains("Estimated time left:"));
            } else {
                EXPECT_TRUE(texts.contains("Уда&лить") && texts.contains("Нирвок 2.2") &&
                            texts.contains("Примерное время работы:"));
            }
        }
        QApplication::removeTranslator(&own);
        QApplication::removeTranslator(&qt);
    }
    // Without this the language of the last round would stay set for later tests.
    setLanguage(std::nullopt);
}

// The catalogue's translator of a language, installed for the scope.
struct InstalledLanguage {
    // The application keeps pointers to both translators, so they have to live until the
    // destructor has taken them out.
    QTranslator qt;
    QTranslator own;
    explicit InstalledLanguage(Language language) {
        setLanguage(language);
        // EXPECT and not ASSERT, since gtest's ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(loadTranslations(language, qt, own));
        QApplication::installTranslator(&qt);
        QApplication::installTranslator(&own);
    }
    ~InstalledLanguage() {
        QApplication::removeTranslator(&own);
        QApplication::removeTranslator(&qt);
        setLanguage(std::nullopt);
    }
};

TEST(Windows, CountedTextsTakeTheFormOfTheirNumber) {
    // The Russian numbers cover the three plural forms: 1 and 21 take the first, 2 and 22 the
    // second, 5 and 25 the third. 11 ends in 1 and yet takes the third, so a rule that looked at
    // the last digit alone would fail. English needs only one and many, and there 21 is many.
    const struct {
        Language language;
        int n;
        const char* files;
        const char* passes;
        const char* destroy;
    } cases[] = {
        {Language::russian, 1, "1 файл/папка", "1 проход",
         "Уничтожить 1 элемент без возможности восстановления?"},
        {Language::russian, 2, "2 файла/папки", "2 прохода",
         "Уничтожить 2 элемента без возможности восстановления?"},
        {Language::russian, 5, "5 файлов/папок", "5 проходов",
         "Уничтожить 5 элементов без возможности восстановления?"},
        {Language::russian, 11, "11 файлов/папок", "11 проходов",
         "Уничтожить 11 элементов без возможности восстановления?"},
        {Language::russian, 21, "21 файл/папка", "21 проход",
         "Уничтожить 21 элемент без возможности восстановления?"},
        {Language::russian, 22, "22 файла/папки", "22 прохода",
         "Уничтожить 22 элемента без возможности восстановления?"},
        {Language::russian, 25, "25 файлов/папок", "25 проходов",
         "Уничтожить 25 элементов без возможности восстановления?"},
        {Language::english, 1, "1 file/folder", "1 pass", "Destroy 1 item beyond recovery?"},
        {Language::english, 2, "2 files/folders", "2 passes", "Destroy 2 items beyond recovery?"},
        {Language::english, 5, "5 files/folders", "5 passes", "Destroy 5 items beyond recovery?"},
        {Language::english, 21, "21 files/folders", "21 passes",
         "Destroy 21 items beyond recovery?"},
    };
    test::TempDir settings;
    for (const auto& c : cases) {
        const InstalledLanguage installed(c.language);
        const auto counted = [&](const char* context, const char* text) {
            // The count picks the plural form and also replaces %n. Context and source text are
            // the key into the catalogue, so they must match the program's own spelling to the
            // letter; otherwise the text comes back untranslated.
            return QCoreApplication::translate(context, text, nullptr, c.n);
        };
        EXPECT_EQ(counted("nirvok::TForm1", "Файлов и папок: %n"), c.files);
        EXPECT_EQ(counted("nirvok::Certificate", "проходов: %n"), c.passes);
        EXPECT_EQ(
            counted("nirvok::TForm1", "Уничтожить без возможности восстановления? Элементов: %n"),
            c.destroy);
        // Two items are enough to tell a counted text from the plain one, and a row with 2 exists
        // for both languages.
        if (c.n == 2) {  // and as the window shows it
            TForm1 form({}, QString::fromStdString(settings.path()));
            form.WMDropFiles({"/tmp/a", "/tmp/b"});
            EXPECT_EQ(form.Label4->text(), c.files);
        }
    }
}

// What a control's caption says of its Alt+letter key (the letter after
// "&"), or for an icon-only button its Alt+letter shortcut.
QChar altKeyOf(const QWidget* w) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (button->text().isEmpty()) {
            // Only the first combination of the shortcut counts, and its modifier must be Alt
            // alone. Ctrl+Alt+S, say, gives a null character, which the caller reports as a
            // missing key.
            const QKeyCombination key = button->shortcut()[0];
            return key.keyboardModifiers() == Qt::AltModifier ? QChar(static_cast<char16_t>(key.key())) : QChar();
        }
        return mnemonicOf(button->text());
    }
    // The cast is unchecked: the caller has to pass either a button or a label.
    return mnemonicOf(static_cast<const QLabel*>(w)->text());
}

// Every button and every label of a control in `window` has an Alt key,
// and no two share one (on either keyboard layout).
void expectOwnAltKeys(const QWidget* window, int atLeast) {
    QMap<QChar, QString> keys;  // key -> the control that has it
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(w);
        // Widgets of another window nested below this one are left out, since their Alt keys work
        // only there. A label counts only if it has a buddy, the control that its Alt key moves
        // the focus to; plain text needs no key.
        if (w->window() != window ||
            (qobject_cast<const QAbstractButton*>(w) == nullptr && (label == nullptr || label->buddy() == nullptr))) {
            continue;
        }
        const QString name = w->objectName() + " " + w->accessibleName() + " " +
                             (label ? label->text() : static_cast<const QAbstractButton*>(w)->text());
        const QChar letter = altKeyOf(w);
        // A failed ASSERT leaves this function only, so the remaining controls of the window go
        // unchecked while the calling test continues.
        ASSERT_FALSE(letter.isNull()) << name.toStdString() << " has no Alt key";
        // Letters are compared by the key they are typed with, so a Cyrillic С and a Latin C in
        // one window count as a clash although the characters differ.
        const QChar key = mnemonicKey(letter);
        EXPECT_FALSE(keys.contains(key)) << "Alt+" << QString(letter).toStdString() << " twice: "
                                         << keys.value(key).toStdString() << " and " << name.toStdString();
        keys.insert(key, name);
    }
    // The minimum keeps the check from passing because hardly any controls were found. Two
    // controls on one key fill a single entry and so count once.
    EXPECT_GE(keys.size(), atLeast) << window->windowTitle().toStdString();
}

TEST(Windows, EveryControlHasAnAltKeyOfItsOwnInBothLanguages) {
    // С (Cyrillic) is typed with the key of C: one key, whatever the layout.
    EXPECT_EQ(mnemonicKey(QChar(u'с')), QChar('C'));
    EXPECT_EQ(mnemonicKey(QChar(u'Д')), QChar('L'));
    EXPECT_EQ(mnemonicKey(QChar('g')), QChar('G'));
    test::TempDir settings;
    for (const Language language : {Language::english, Language::russian}) {
        // Declared before the windows and thus destroyed after them: the translators stay
        // installed for as long as a window of this round exists.
        const InstalledLanguage installed(language);
        Desktop desktop;
        desktop.fe.taskDialogHook = nullptr;  // the real box
        const TForm1 main({}, QString::fromStdString(settings.path()));
        const TForm2 freeSpace;
        expectOwnAltKeys(&main, 11);
        expectOwnAltKeys(&freeSpace, 3);
        // The question before a run, with the program's own buttons.
        bool asked = false;
        // The box blocks askToContinue in an event loop of its own, so the check is queued
        // beforehand and runs while the box is open. reject() then closes it, which lets the call
        // return.
        QTimer::singleShot(0, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            expectOwnAltKeys(box, 2);
            asked = true;
            box->reject();
        });
        (void)askToContinue("?", "?", TForm1::tr("Продолжить").toStdString(), TForm1::tr("Отмена").toStdString());
        // If no box appeared, the ASSERT would end the lambda before `asked` is set, and if the
        // lambda never ran, the flag would stay false as well.
        EXPECT_TRUE(asked);
    }
}

// In a dialog, Enter goes to the default button unless the focused button
// takes it: a focused tool button (the report's) must not start a wipe.
TEST(TKVXForm, EnterPressesTheFocusedButtonNotTheDefaultOne) {
    TKVXForm form;
    auto* wipe = new QPushButton("Очистить", &form);
    wipe->setDefault(true);
    auto* save = new QToolButton(&form);
    int wiped = 0;
    int saved = 0;
    QObject::connect(wipe, &QPushButton::clicked, [&wiped] { ++wiped; });
    QObject::connect(save, &QToolButton::clicked, [&saved] { ++saved; });
    form.show();
    // Qt gives the focus only within the active window, and the focus is what this test is about;
    // the ASSERT below stops it early if the window did not get it.
    QApplication::setActiveWindow(&form);
    save->setFocus();
    ASSERT_EQ(form.focusWidget(), save);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(save, &enter);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(wiped, 0);
    save->setEnabled(false);  // the focus moves on; Enter is the dialog's again
    wipe->setFocus();
    // A fresh event is used because the first one carries its accepted state from the earlier
    // delivery.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(wipe, &again);
    EXPECT_EQ(wiped, 1);
}

TEST(TKVProgressBarIndeterminate, SweepsAtTheStoredPaceFromTheNextStart) {
    TKVProgressBarIndeterminate bar;
    EXPECT_EQ(bar.MarqueeUpdate(), 200);
    bar.SetMarqueeUpdate(20);
    EXPECT_EQ(bar.marqueeInterval(), 0);  // stored only
    bar.SetMarquee(true);
    EXPECT_EQ(bar.marqueeInterval(), 20);
    bar.SetMarqueeUpdate(500);
    EXPECT_EQ(bar.marqueeInterval(), 20);  // until the next start
    QElapsedTimer waited;
    waited.start();
    // Three steps at 20 ms take some 60 ms. The limit of 5 s only matters on a very busy machine
    // or when the bar does not move, and then the check below fails instead of the loop running
    // on.
    while (bar.marqueeStep() < 3 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_GE(bar.marqueeStep(), 3);
    bar.SetMarquee(false);
    EXPECT_EQ(bar.marqueeInterval(), 0);
}

// Each wipe is asked about first; the outcome names how it ended and, when
// it failed, why.
TEST(TForm2, TheThreeMessagesOfAWipe) {
    // A small file system of its own, 12 MiB, so that filling its free space is quick and does not
    // touch the machine's disks. Where it cannot be mounted the test is skipped, not failed.
    test::ScratchMount mnt(test::ScratchMount::Kind::tmpfs, 12 << 20);
    if (!mnt.ok()) {
        GTEST_SKIP() << mnt.reason();
    }
    Desktop desktop;
    TForm2 form;
    const std::string question = "Очистить свободное место тома " + mnt.mountPoint() + " (tmpfs)?";
    // The outcome of the last wipe, after its question.
    const auto outcome = [&] {
        EXPECT_GE(desktop.messages.size(), 2u);
        EXPECT_EQ(desktop.messages.end()[-2].mainInstruction, question);
        return desktop.messages.back().content;
    };
    form.offerVolumes({Volume{mnt.mountPoint(), "tmpfs", "tmpfs", mnt.mountPoint()}});
    ASSERT_EQ(form.VolumeList->topLevelItemCount(), 1);
    EXPECT_EQ(form.VolumeList->currentItem()->text(TForm2::columnMountPoint), QString::fromStdString(mnt.mountPoint()));
    form.Button1Click();
    EXPECT_EQ(outcome(), "Очистка завершена успешно!");
    EXPECT_EQ(desktop.messages.back().title, "Нирвок");
    EXPECT_EQ(desktop.messages.back().icon, TaskDialogIcon::none);
    EXPECT_EQ(desktop.messages.back().commonButtons, TDCBF_OK_BUTTON);
    EXPECT_TRUE(form.Button1->isEnabled());

    // Said no to: nothing happens.
    desktop.answer = IDCANCEL;
    // Exactly one message more means that the question was asked and no outcome followed.
    const std::size_t shown = desktop.messages.size();
    form.Button1Click();
    ASSERT_EQ(desktop.messages.size(), shown + 1);
    EXPECT_EQ(desktop.messages.back().mainInstruction, question);
    // Has to be set back, or the wipes below would be declined at their question.
    desktop.answer = IDOK;

    // The cancel button of the wipe's window.
    QTimer::singleShot(0, &form, [] {
        // Runs from the event loop while Button1Click is still at work. Only a visible progress
        // window is pressed, since hidden ones may exist beside it.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* p = qobject_cast<ProgressWindow*>(w); p != nullptr && p->isVisible()) {
                p->pbCancel->click();
            }
        }
    });
    form.Button1Click();
    EXPECT_EQ(outcome(), "Очистка отменена пользователем!");

    // Closing the dialog during a wipe cancels the wipe, not the dialog.
    form.show();
    // Queued so that it arrives in the middle of the wipe that the next line starts. The same
    // reject() once the wipe has ended does hide the dialog, as checked below.
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    form.Button1Click();
    EXPECT_EQ(outcome(), "Очистка отменена пользователем!");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Button1->isEnabled());
    form.reject();
    EXPECT_FALSE(form.isVisible());

    // A folder of the user's that only looks like a wipe's is left, and said.
    test::makeDir(mnt.mountPoint() + "/~QRWfree5.tmp");
    // The foreign folder does not turn the outcome into a failure: the wipe succeeds, and the
    // remark about the folder is added below it. The folder is then removed by the test, so that
    // the last check can expect an empty volume.
    form.Button1Click();
    EXPECT_EQ(outcome(), "Очистка завершена успешно!\n\nПапка " + mnt.mountPoint() +
                             "/~QRWfree5.tmp оставлена нетронутой: её создала не очистка этой программы.");
    ::rmdir((mnt.mountPoint() + "/~QRWfree5.tmp").c_str());

    // On a volume remounted read-only the wipe already fails at creating its temporary folder,
    // which gives a failure that can be repeated at will.
    ASSERT_EQ(::mount(nullptr, mnt.mountPoint().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    form.Button1Click();
    const QString failed = QString::fromStdString(outcome());
    EXPECT_TRUE(failed.startsWith("Очистка не выполнена: " + QString::fromStdString(mnt.mountPoint()) + "/~QRW"))
        << failed.toStdString();
    // The reason after the colon is the system's own wording and is left out of the comparison.
    EXPECT_TRUE(failed.contains(".tmp: cannot create the temporary folder: ")) << failed.toStdString();
    // Neither the failed wipe nor those before it may leave anything on the volume.
    EXPECT_EQ(test::listNames(mnt.mountPoint()), Names{});
}

TEST(TForm3, HelpTextAndItsEdits) {
    TForm3 form;
    const QStringList lines = form.Memo1->toPlainText().split('\n');
    // The exact number of lines pins the text, so a change to the help has to be followed here.
    EXPECT_EQ(lines.size(), 81);
    EXPECT_TRUE(lines[0].startsWith("Программа для безвозвратного удаления файлов, папок, дисков."));
    for (const char* heading : {"ВОЗМОЖНОСТИ ПРОГРАММЫ", "ОПИСАНИЕ", "РАБОТА СО СПИСКАМИ",
                                "ПРИМЕНЯЕМЫЕ АЛГОРИТМЫ И СТАНДАРТЫ",
                                "Лицензия и ограничение об ответственности", "ПРОЧЕЕ"}) {
        // contains() compares whole lines, so the stars and the nine spaces before the heading
        // count too.
        EXPECT_TRUE(lines.contains(QString("******         ") + heading)) << heading;
    }
    EXPECT_FALSE(form.Memo1->isReadOnly());
    form.Memo1->appendPlainText("заметка");
    form.show();
    // Hiding the window keeps the form and its text, so a note typed into the help is still there
    // when it is shown again.
    form.hide();
    EXPECT_TRUE(form.Memo1->toPlainText().endsWith("заметка"));
}

}  // namespace
}  // namespace nirvok

namespace nirvok {
namespace {

// The number of pages a PDF file holds, by its page objects.
int pdfPages(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // If the file cannot be opened the test fails but goes on; the data is then empty and the
    // count 0.
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    int pages = 0;
    // The character after "/Page" must not be an "s", so the "/Type /Pages" nodes of the page tree
    // are not counted. The page objects have to stand in the file uncompressed for this. Latin-1
    // turns each byte into one character, so binary streams in between do no harm.
    for (auto it = QRegularExpression("/Type\\s*/Page[^s]").globalMatch(QString::fromLatin1(pdf)); it.hasNext();
         it.next()) {
        ++pages;
    }
    return pages;
}

// The certificate stays on one page for a free-space wipe and for a run
// over more items than a page holds at its usual size; a report that is
// not JSON is refused.
TEST(Certificate, OnePageForAWipeAndForALongRun) {
    test::TempDir dir;
    const QByteArray wipe = R"({"schema": 1, "program": {"name": "nirvok", "version": "2.2.0.0"},
        "free_space": {"volume": "/mnt/vol", "method": {"code": "random", "text": "Random data"},
                       "passes": {"planned": 1, "written": 1}, "result": {"code": "wiped", "text": "wiped"}},
        "claim": {"code": "none", "text": "none"}, "items": []})";
    // writeCertificate returns an empty string on success and the text of the error otherwise.
    EXPECT_EQ(writeCertificate(QString::fromStdString(dir / "wipe.pdf"), wipe), QString());
    EXPECT_EQ(pdfPages(dir / "wipe.pdf"), 1);

    QByteArray many = R"({"schema": 1, "items": [)";
    for (int i = 0; i < 120; ++i) {
        // The comma goes before each entry but the first, so the array stays valid JSON. The 120
        // entries come without a program, claim or free-space part, and the certificate has to be
        // written all the same.
        many += (i ? "," : "") + QByteArray(R"({"path": "/mnt/vol/a rather long folder name/file)") +
                QByteArray::number(i) + R"(.dat", "result": {"code": "destroyed", "text": "overwritten"}})";
    }
    many += "]}";
    EXPECT_EQ(writeCertificate(QString::fromStdString(dir / "many.pdf"), many), QString());
    EXPECT_EQ(pdfPages(dir / "many.pdf"), 1);

    EXPECT_NE(writeCertificate(QString::fromStdString(dir / "bad.pdf"), "not json"), QString());
    // A refused report must not leave an empty or half-written PDF that could be mistaken for a
    // certificate.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir / "bad.pdf")));
}

}  // namespace
}  // namespace nirvok
