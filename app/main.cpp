#include "app/main.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTranslator>
#include <QUrl>
#include <cstdio>

#include "app/Disk.h"
#include "app/HandOver.h"
#include "app/Manual.h"
#include "app/Notify.h"
#include "front/Algorithms.h"
#include "front/ListFile.h"
#include "front/Reach.h"
#include "front/RunOutcome.h"
#include "front/Version.h"
#include "front/VisibleText.h"
#include "sys/platform/Platform.h"
#include "ui/Application.h"
#include "ui/KVXDialogs.h"
#include "ui/qt/QtFrontEnd.h"

namespace nirvok {

const char* const TForm1::kPlaceholder = QT_TRANSLATE_NOOP("nirvok::TForm1", "Перетащите сюда файлы или папки для удаления");

namespace {

const char* const kStatusWarning = QT_TRANSLATE_NOOP("nirvok::TForm1", "Будьте внимательны и осторожны при удалении информации!");
const char* const kResultSuccess = QT_TRANSLATE_NOOP("nirvok::TForm1", "Удаление успешно завершено.");
const char* const kResultFailure = QT_TRANSLATE_NOOP("nirvok::TForm1", "Ошибка удаления. Err# -1");
const char* const kResultCancelled = QT_TRANSLATE_NOOP("nirvok::TForm1", "Отменено пользователем.");

// Colours of the algorithm captions: black, green, green, maroon, maroon.
const char* const kCaptionColours[5] = {"#000000", "#008000", "#008000", "#800000", "#800000"};

// An algorithm's caption, hint or pass text in the windows' language.
QString translate(const char* text) { return QCoreApplication::translate("nirvok::Algorithms", text); }

// The language of the texts the window takes from below it.
Language language() { return currentLanguage().value_or(Language::russian); }

QFont verdana(int pixels, bool bold = false) {
    QFont font("Verdana");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Paths are bytes: an item keeps the exact bytes of its path, shown with
// whatever could hide what it is escaped.
QListWidgetItem* itemFor(const std::string& path) {
    auto* item = new QListWidgetItem(QString::fromStdString(visibleText(path)));
    item->setData(Qt::UserRole, QByteArray::fromStdString(path));
    return item;
}

}  // namespace

TForm1::TForm1(QStringList args, QString settingsFolder) : args_(std::move(args)) {
    setObjectName("Form1");
    setWindowTitle(tr("Нирвок 2.2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    setFont(verdana(16));
    setFixedSize(507, 305);
    setAcceptDrops(true);
    buildList();
    buildAlgorithms();
    buildButtons();
    buildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    Shredder1.IntSegmentLength = 1048576;
    // Closing the window during a run cancels the current item exactly as
    // the progress window's cancel button would.
    Shredder1.OnCheckForUserCancel = [this](TShredder&, bool& userCancelled) {
        userCancelled = userCancelled || stopAndClose_ || cancelItem_;
    };

    const QString folder = settingsFolder.isEmpty() ? settingsFolderFor(QCoreApplication::applicationDirPath()) : settingsFolder;
    choiceFile_ = QDir(folder).filePath("nirvok-cfg");
    placementFile_ = QDir(folder).filePath("Nirvok.ini");
    ListBox1->addItem(tr(kPlaceholder));
    FormCreate();
    Timer1->start();
}

void TForm1::buildList() {
    Label2 = new QLabel(tr("Список удаляемой информации:"), this);
    Label2->setGeometry(8, 8, 489, 18);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(8, 32, 489, 113);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setAcceptDrops(false);  // drops are the window's
    ListBox1->viewport()->installEventFilter(this);
    Label3 = new QLabel(tr("Всего будет удалено: "), this);
    Label3->setGeometry(8, 152, 188, 18);
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Label4->setGeometry(192, 152, 300, 18);  // room for the count and its words
    Label4->setFont(verdana(16, true));
}

void TForm1::buildAlgorithms() {
    RadioGroup1 = new QGroupBox(tr(" Алгоритм удаления "), this);
    RadioGroup1->setGeometry(8, 176, 249, 105);
    RadioGroup1->setFont(verdana(12));
    // The caption sits on the frame's top line, above the first button, and
    // not on a line of its own that the first button would cover.
    RadioGroup1->setStyleSheet(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 1px; }");
    const int tops[5] = {192, 208, 224, 240, 256};
    const int widths[5] = {153, 113, 233, 233, 161};
    for (int i = 0; i < 5; ++i) {
        const Algorithm& a = kAlgorithms[i];
        auto* rb = new QRadioButton(translate(a.caption), this);
        rb->setObjectName(QString("RadioButton%1").arg(i + 1));
        rb->setGeometry(16, tops[i], std::max(widths[i], 233), 17);
        rb->setFont(verdana(12));
        rb->setToolTip(translate(a.hint));
        rb->setStyleSheet(QString("QRadioButton { color: %1; }").arg(kCaptionColours[i]));
        const int value = a.value;
        connect(rb, &QRadioButton::toggled, this, [this, value](bool on) {
            if (on) {
                radioButtonClick(value);
            }
        });
        RadioButtons[static_cast<std::size_t>(i)] = rb;
    }
}

void TForm1::buildButtons() {
    Button1 = new QPushButton(tr("Удалить"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(264, 184, 153, 41);
    Button1->setFont(verdana(13));
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setGeometry(448, 184, 49, 41);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton1->setIconSize(QSize(24, 24));
    SpeedButton1->setToolTip(tr("Загрузить список файлов"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(264, 224, 153, 17);
    Panel1->setFont(verdana(13));
    Panel1->setAlignment(Qt::AlignCenter);
    Button3 = new QPushButton(tr("Очистка дисков"), this);
    Button3->setGeometry(264, 256, 153, 25);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    Button2 = new QPushButton(tr("Справка"), this);
    Button2->setGeometry(424, 256, 75, 25);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setGeometry(0, 305 - 19, 507, 19);
    StatusBar1->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(tr(kStatusWarning));
    statusPanel_->setObjectName("StatusPanel");
    statusPanel_->setAlignment(Qt::AlignCenter);
    statusPanel_->setFont(verdana(12));
    StatusBar1->addWidget(statusPanel_, 1);
}

TForm1::~TForm1() = default;

void TForm1::setForms(TForm2* form2, TForm3* form3) {
    form2_ = form2;
    form3_ = form3;
}

void TForm1::FormCreate() {
    QString line = QString::number(kDefaultAlgorithm);
    QFile file(choiceFile_);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            showError(tr("Не удалось прочитать файл %1: %2").arg(choiceFile_, file.errorString()));
            return;
        }
        line = QString::fromUtf8(file.readLine()).trimmed();
    }
    bool ok = false;
    const int value = line.toInt(&ok);
    if (!ok) {
        // A file of anything at all is quoted by its start only.
        constexpr int kQuoted = 40;
        const QString quoted = QString::fromStdString(visibleText(line.left(kQuoted).toStdString())) +
                               (line.size() > kQuoted ? "…" : "");
        showError(tr("'%1' - недопустимое целое значение (файл %2)").arg(quoted, choiceFile_));
        return;
    }
    if (const auto a = algorithmByValue(value)) {
        RadioButtons[static_cast<std::size_t>(value - 1)]->setChecked(true);
        Panel1->setText(translate(a->passText));
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!placementRestored_) {
        placementRestored_ = true;
        QSettings placement(placementFile_, QSettings::IniFormat);
        placement.beginGroup("Position");
        if (placement.contains("Left") && placement.contains("Top")) {
            // Left and Top are where the window's inside begins: the frame a
            // window manager adds is not known before the window is mapped,
            // so a frame position would drift by it at every start.
            const QRect wanted(QPoint(placement.value("Left").toInt(), placement.value("Top").toInt()),
                               size());
            // Only where the whole window is on a screen the user has now;
            // else in the middle of the primary one.
            const QList<QScreen*> screens = QGuiApplication::screens();
            const bool reachable = std::any_of(screens.begin(), screens.end(), [&](QScreen* s) {
                return s->availableGeometry().contains(wanted);
            });
            if (reachable) {
                setGeometry(wanted);
            } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
                setGeometry(QRect(primary->availableGeometry().center() - rect().center(), size()));
            }
        }
        if (placement.value("State").toString() == "Minimized") {
            setWindowState(windowState() | Qt::WindowMinimized);
        }
        placement.endGroup();
        FormShow();
    }
}

void TForm1::FormShow() {
    Label4->clear();
    Button1->setEnabled(false);
}

void TForm1::FormClose() {
    QFile file(choiceFile_);
    const int value = checkedAlgorithm();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(value == 0 ? QByteArray("\r\n") : QByteArray::number(value) + "\r\n");
    }
    // A choice that cannot be written is lost quietly: closing must complete.
    QSettings placement(placementFile_, QSettings::IniFormat);
    placement.beginGroup("Position");
    placement.setValue("Left", geometry().x());
    placement.setValue("Top", geometry().y());
    placement.setValue("State", isMinimized() ? "Minimized" : "Normal");
    placement.endGroup();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        if (!stopAndClose_ &&
            TaskMessageDlg(tr("Идёт удаление. Остановить его и закрыть программу?\r\n"
                              "Текущий элемент будет прерван, следующие не будут удалены.")
                               .toStdString(),
                           TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                           0) == IDYES) {
            stopAndClose_ = true;  // the run ends its current item and closes
        }
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Escape cancels the item being destroyed from here too, as from its
    // progress window: a click on this window takes the keyboard from it.
    if (running_ && event->key() == Qt::Key_Escape) {
        cancelItem_ = true;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::radioButtonClick(int value) {
    if (const auto a = algorithmByValue(value)) {
        Panel1->setText(translate(a->passText));
    }
}

int TForm1::checkedAlgorithm() const {
    for (std::size_t i = 0; i < RadioButtons.size(); ++i) {
        if (RadioButtons[i]->isChecked()) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

std::vector<std::string> TForm1::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QVariant path = ListBox1->item(i)->data(Qt::UserRole);
        if (path.isValid()) {
            items.push_back(path.toByteArray().toStdString());
        }
    }
    return items;
}

void TForm1::replaceList(const std::vector<std::string>& items) {
    ListBox1->clear();
    for (const auto& path : items) {
        ListBox1->addItem(itemFor(path));
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (canChangeList() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    if (!canChangeList()) {
        event->ignore();  // the run works on exactly the items it started with
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    WMDropFiles(paths);
}

void TForm1::WMDropFiles(const QStringList& paths) {
    if (!canChangeList()) {
        return;
    }
    std::vector<std::string> items;
    for (const QString& p : paths) {
        items.push_back(QFile::encodeName(p).toStdString());
    }
    replaceList(items);
    Label4->setText(tr("%1 файл(ов)/папок").arg(items.size()));
    Button1->setEnabled(true);
}

void TForm1::handOverItems(const QStringList& paths) {
    showNormal();
    raise();
    activateWindow();
    if (paths.isEmpty()) {
        return;  // a second start without paths: this window, brought forward
    }
    if (!canChangeList()) {
        pendingHandOver_ += paths;  // listed when the run is over
        return;
    }
    std::vector<std::string> items = Items();
    for (const QString& p : paths) {
        const std::string path = QFile::encodeName(p).toStdString();
        if (std::find(items.begin(), items.end(), path) == items.end()) {
            items.push_back(path);
        }
    }
    replaceList(items);
    Label4->setText(tr("%1 файл(ов)/папок").arg(items.size()));
    Button1->setEnabled(true);
}

void TForm1::loadListFile(const QString& path) {
    ListProblem problem;
    const auto lines = ReadListFile(QFile::encodeName(path).toStdString(), problem);
    if (!lines) {
        const QString why =
            QString::fromStdString(describeListProblem(problem, language()));
        showError(problem.kind == ListProblem::Kind::unreadable
                      ? tr("Не удалось открыть список %1: %2").arg(path, why)
                      : tr("Список %1 отклонён целиком: %2").arg(path, why));
        return;
    }
    replaceList(*lines);
    ListBox1->repaint();
    Button1->setEnabled(true);
}

void TForm1::SpeedButton1Click() {
    if (!canChangeList()) {
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(), tr("Список файлов - txt (*.txt);;Список файлов - lst (*.lst)"));
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        loadListFile(path);
    }
}

void TForm1::Timer1Timer() {
    Timer1->stop();
    // "Open with" from a file manager passes the items themselves: they are
    // listed as a drop would list them, never shredded by this alone.
    // Only when every argument names an existing path: "nirvok list.lst 3"
    // is a mistake to report, not two items to list.
    bool isNumber = false;
    args_.value(0).toInt(&isNumber);
    const bool allPaths = std::all_of(args_.begin(), args_.end(),
                                      [](const QString& a) { return QFileInfo::exists(a); });
    if (!args_.isEmpty() && !isNumber && allPaths && canChangeList()) {
        WMDropFiles(args_);
        return;
    }
    if (args_.size() < 2 || args_[0].isEmpty() || args_[1].isEmpty() || !canChangeList()) {
        return;
    }
    bool ok = false;
    const int value = args_[0].toInt(&ok);
    if (!ok) {
        showError(tr("'%1' - недопустимое целое значение").arg(args_[0]));
        return;
    }
    if (algorithmByValue(value)) {
        RadioButtons[static_cast<std::size_t>(value - 1)]->setChecked(true);
    }
    loadListFile(args_[1]);
}

void TForm1::Button1Click() {
    if (running_) {
        return;  // one run at a time
    }
    const std::vector<std::string> items = Items();
    // Refused before anything is touched, however the root is written.
    for (const std::string& item : items) {
        const RootRefusal rootRefusal = rootRefusalOf(item);
        if (rootRefusal == RootRefusal::rootFolder) {
            showError(tr("Корневая папка системы не удаляется: %1").arg(QString::fromStdString(item)));
            return;
        }
        if (rootRefusal == RootRefusal::dotName) {
            showError(tr("Папки «.» и «..» не удаляются: %1").arg(QString::fromStdString(item)));
            return;
        }
        if (const std::string refusal = TShredder::refusalOf(item); !refusal.empty()) {
            showError(QString::fromStdString(visibleText(item + ": " + refusal)));
            return;
        }
    }
    if (!reachConfirmed(items)) {
        return;
    }
    const WorkNotice notice(this);
    JournalScrub journals;
    RunOutcome run = runItems(items, journals);
    ListBox1->clear();
    beep();
    Label4->clear();
    if (!run.empty()) {
        const ShredResult r = run.result();
        ListBox1->addItem(tr(r == ShredResult::success   ? kResultSuccess
                             : r == ShredResult::failure ? kResultFailure
                                                         : kResultCancelled));
    }
    // Where the removed names may live on, said under the result.
    for (const std::string& note : journals.scrub(language())) {
        ListBox1->addItem(QString::fromStdString(visibleText(note)));
    }
    ListBox1->repaint();
    if (!run.empty()) {
        notice.finished(tr("Нирвок"), ListBox1->item(0)->text());
    }
    ListBox1->addItem(tr(kPlaceholder));
    Button1->setEnabled(false);
    if (stopAndClose_) {
        close();
        return;
    }
    if (!pendingHandOver_.isEmpty()) {
        handOverItems(std::exchange(pendingHandOver_, {}));
    }
}

bool TForm1::reachConfirmed(const std::vector<std::string>& items) {
    std::string affected;
    for (const std::string& item : items) {
        const ItemReach reach = checkReach(item);
        if (!reach.warnings.empty()) {
            affected += visibleText(item) + " — " + describeReach(reach, language()) + "\n\n";
        }
    }
    if (affected.empty()) {
        return true;
    }
    return askToContinue(tr("Перезапись на месте не может ручаться, что уничтожит все копии данных "
                            "этих элементов:")
                             .toStdString(),
                         affected + tr("Продолжить удаление?").toStdString(),
                         tr("Продолжить").toStdString(), tr("Отмена").toStdString()) == IDOK;
}

RunOutcome TForm1::runItems(const std::vector<std::string>& items, JournalScrub& journals) {
    // Whatever starts work or changes the list stays off while the run goes
    // on, and comes back however the run ends.
    running_ = true;
    const std::array<QWidget*, 3> starters{Button1, SpeedButton1, Button3};
    for (QWidget* w : starters) {
        w->setEnabled(false);
    }
    const auto restore = qScopeGuard([&] {
        for (QWidget* w : starters) {
            w->setEnabled(true);
        }
        statusPanel_->setText(tr(kStatusWarning));
        running_ = false;
    });
    if (const auto a = algorithmByValue(checkedAlgorithm())) {
        Shredder1.IntMethod = a->method;
    }
    RunOutcome run;
    RunItems plan(items);
    RunProgress progress(items);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (stopAndClose_) {
            break;
        }
        cancelItem_ = false;
        progress.startItem(i);
        statusPanel_->setText(QString::fromStdString(progress.text(language())));
        if (plan.alreadyDone(i)) {
            run.add(ShredResult::success);
            continue;
        }
        const ItemOutcome outcome = shredListedItem(Shredder1, items[i], false, false);
        if (outcome.raised) {
            showError(QString::fromStdString(outcome.message));
        }
        if (outcome.result == ShredResult::success) {
            plan.markDone(i);
            journals.noteItem(items[i]);
        }
        run.add(outcome.result);
        Application().ProcessMessages();
    }
    return run;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // After the list has handled the click and changed the selection.
        QTimer::singleShot(0, this, &TForm1::ListBox1Click);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::ListBox1Click() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.isEmpty()) {
        beep();
        return;
    }
    ListBox1->setToolTip(selected.first()->text());
}

void TForm1::Button2Click() {
    if (form3_ == nullptr) {
        return;
    }
    if (running_) {
        // A modal window opened inside the run's message pump would hold the
        // run until it closed: during a run the help is read beside it.
        form3_->setWindowModality(Qt::NonModal);
        form3_->show();
        form3_->raise();
        form3_->activateWindow();
        return;
    }
    form3_->setWindowModality(Qt::ApplicationModal);
    form3_->exec();
}

void TForm1::Button3Click() {
    if (form2_ != nullptr) {
        form2_->exec();
    }
}

void TForm1::showError(const QString& text) {
    TaskMessageDlg(text.toStdString(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

void TForm1::beep() {
    ++beeps_;
    QApplication::beep();
}

namespace {

const char* const kEnglishUsage =
    "Usage: nirvok [ALGORITHM LISTFILE | PATH...]\n"
    "Opens the window of Nirvok, which destroys files, folders and disks beyond recovery.\n"
    "\n"
    "  ALGORITHM LISTFILE  check the algorithm (1 random data, 2 RCMP (DSX), 3 US DoD\n"
    "                      5220.22-M (E), 4 US DoD 5220.22-M (ECE), 5 Gutmann) and list\n"
    "                      the paths in LISTFILE, one per line\n"
    "  PATH...             list these files and folders; a window that is open already\n"
    "                      adds them to its list\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Nothing is destroyed before the \"Shred\" button is pressed.\n";

const char* const kRussianUsage =
    "Использование: nirvok [АЛГОРИТМ СПИСОК | ПУТЬ...]\n"
    "Открывает окно Нирвока, программы для безвозвратного удаления файлов, папок, дисков.\n"
    "\n"
    "  АЛГОРИТМ СПИСОК  отметить алгоритм (1 случайные данные, 2 RCMP (DSX), 3 US DoD\n"
    "                   5220.22-M (E), 4 US DoD 5220.22-M (ECE), 5 Gutmann) и загрузить\n"
    "                   пути из файла СПИСОК, по одному в строке\n"
    "  ПУТЬ...          показать эти файлы и папки в списке; уже открытое окно\n"
    "                   добавит их к своему списку\n"
    "  -h, --help       показать эту справку и выйти\n"
    "  -V, --version    показать версию и выйти\n"
    "\n"
    "Ничто не удаляется до нажатия кнопки «Удалить».\n";

}  // namespace

// Beside the program only when it says it is portable, so that a program in
// a system folder never writes there, even as root, wherever it was
// installed; a folder that cannot be written falls back to the user's.
QString settingsFolderFor(const QString& programFolder) {
    const QDir beside(programFolder);
    if (QFileInfo::exists(beside.filePath("portable")) && QFileInfo(programFolder).isWritable()) {
        return programFolder;
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return config;
}

bool loadTranslations(Language language, QTranslator& qt, QTranslator& own) {
    if (language == Language::english) {
        // Qt's own texts are English already; the windows' come from their
        // catalogue.
        return own.load(":/i18n/nirvok_en.qm");
    }
    return qt.load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

int runNirvok(int argc, char** argv, const std::function<void()>& started) {
    if (argc == 2 && (std::string(argv[1]) == "--version" || std::string(argv[1]) == "-V")) {
        setLanguage(languageFromEnvironment());
        std::fputs(versionText("nirvok").c_str(), stdout);
        return 0;
    }
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(languageFromEnvironment() == Language::russian ? kRussianUsage : kEnglishUsage, stdout);
        return 0;
    }
    // One open folder per level of a tree being walked.
    (void)platform::raiseOpenFileLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName("nirvok");
    setLanguage(languageFromEnvironment());
    QTranslator qtTexts;
    QTranslator ownTexts;
    if (loadTranslations(*currentLanguage(), qtTexts, ownTexts)) {
        QApplication::installTranslator(&qtTexts);
        QApplication::installTranslator(&ownTexts);
    }
    QtFrontEnd frontEnd;
    Application().SetTitle(QCoreApplication::translate("nirvok::TForm1", "Нирвок").toStdString());
    QStringList args = QApplication::arguments();
    args.removeFirst();
    // Paths from a file manager (or a second start) go to the window that
    // is open already.
    const bool pathsOnly = std::all_of(args.begin(), args.end(), [](const QString& a) {
        bool isNumber = false;
        a.toInt(&isNumber);
        return !isNumber && QFileInfo::exists(a);
    });
    if (pathsOnly && HandOver::sendToRunningWindow(args)) {
        return 0;
    }
    // The forms in the order the program has always made them.
    TForm1 form1(args);
    // Owned by the main window so that they open above it: it stays on top.
    TForm3 form3(&form1);
    TForm2 form2(&form1);
    QApplication::setWindowIcon(QIcon(":/nirvok.png"));
    form1.setForms(&form2, &form3);
    frontEnd.setMainWindow(&form1);
    HandOver handOver;
    (void)handOver.listen([&form1](const QStringList& paths) { form1.handOverItems(paths); });
    form1.show();
    if (started) {
        started();
    }
    return QApplication::exec();
}

}  // namespace nirvok
