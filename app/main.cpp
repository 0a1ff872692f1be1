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
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTranslator>
#include <QUrl>
#include <QWindow>
#include <cstdio>

#include "app/Certificate.h"
#include "app/Disk.h"
#include "app/HandOver.h"
#include "app/Manual.h"
#include "app/Notify.h"
#include "front/Algorithms.h"
#include "front/DesktopCommand.h"
#include "front/VisibleText.h"
#include "sys/platform/Os.h"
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

namespace {

std::vector<StartArgument> startArguments(const QStringList& args) {
    std::vector<StartArgument> out;
    for (const QString& a : args) {
        out.push_back({QFile::encodeName(a).toStdString(), QFileInfo::exists(a)});
    }
    return out;
}

std::vector<std::string> encodedPaths(const QStringList& paths) {
    std::vector<std::string> out;
    for (const QString& p : paths) {
        out.push_back(QFile::encodeName(p).toStdString());
    }
    return out;
}

ScreenRect screenRectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// A line for whoever started the program from a terminal or a script.
void printProblem(const QString& text) {
    std::fprintf(stderr, "nirvok: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

TForm1::TForm1(QStringList args, QString settingsFolder)
    : args_(std::move(args)), presenter_(*this, Shredder1, files_) {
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

    const QString folder = settingsFolder.isEmpty() ? settingsFolderFor(QCoreApplication::applicationDirPath()) : settingsFolder;
    choiceFile_ = QDir(folder).filePath(kChoiceFileName);
    placementFile_ = QDir(folder).filePath(kPlacementFileName);
    files_.setPaths(choiceFile_, placementFile_);
    presenter_.created();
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
                presenter_.algorithmChosen(value);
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
    SaveReportButton = new QToolButton(this);
    SaveReportButton->setObjectName("SaveReportButton");
    SaveReportButton->setGeometry(448, 228, 49, 24);
    SaveReportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SaveReportButton->setToolTip(tr("Сохранить отчёт…"));
    SaveReportButton->setAccessibleName(tr("Сохранить отчёт…"));
    SaveReportButton->setEnabled(false);
    connect(SaveReportButton, &QToolButton::clicked, this, &TForm1::SaveReportClick);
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

std::optional<std::string> QtSettingsFiles::readChoiceLine(std::string& error) {
    QFile file(choiceFile_);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString().toStdString();
        return std::nullopt;
    }
    return QString::fromUtf8(file.readLine()).trimmed().toStdString();
}

void QtSettingsFiles::writeChoice(const std::string& bytes) {
    QFile file(choiceFile_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QByteArray::fromStdString(bytes));
    }
}

Placement QtSettingsFiles::readPlacement() {
    QSettings placement(placementFile_, QSettings::IniFormat);
    placement.beginGroup("Position");
    Placement out;
    if (placement.contains("Left") && placement.contains("Top")) {
        out.position = {placement.value("Left").toInt(), placement.value("Top").toInt()};
    }
    out.minimized = placement.value("State").toString() == "Minimized";
    placement.endGroup();
    return out;
}

void QtSettingsFiles::writePlacement(int left, int top, bool minimized) {
    QSettings placement(placementFile_, QSettings::IniFormat);
    placement.beginGroup("Position");
    placement.setValue("Left", left);
    placement.setValue("Top", top);
    placement.setValue("State", minimized ? "Minimized" : "Normal");
    placement.endGroup();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle(); window != nullptr && !watchingExposure_) {
        // The frame and the place the window manager chose are known once
        // the window is on the screen.
        window->installEventFilter(this);
        watchingExposure_ = true;
    }
    presenter_.shown();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (presenter_.closeRequested()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && presenter_.escapePressed()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (presenter_.canChangeList() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    if (!presenter_.canChangeList()) {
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

void TForm1::WMDropFiles(const QStringList& paths) { presenter_.dropped(encodedPaths(paths)); }

void TForm1::handOverItems(const QStringList& paths) { presenter_.handedOver(encodedPaths(paths)); }

void TForm1::loadListFile(const QString& path) {
    presenter_.loadListFile(QFile::encodeName(path).toStdString());
}

void TForm1::SpeedButton1Click() { presenter_.loadListClicked(); }

void TForm1::Timer1Timer() {
    Timer1->stop();
    presenter_.argumentsDue(startArguments(args_));
}

void TForm1::Button1Click() { presenter_.deleteClicked(); }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // Once: later exposures are the user's moves and restores.
        windowHandle()->removeEventFilter(this);
        presenter_.framed();
    }
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // After the list has handled the click and changed the selection.
        QTimer::singleShot(0, this, &TForm1::ListBox1Click);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::ListBox1Click() { presenter_.listClicked(!ListBox1->selectedItems().isEmpty()); }

void TForm1::Button2Click() { presenter_.helpClicked(); }

void TForm1::Button3Click() { presenter_.freeSpaceClicked(); }

void TForm1::SaveReportClick() { presenter_.saveReportClicked(); }

void TForm1::setSaveReportEnabled(bool enabled) { SaveReportButton->setEnabled(enabled); }

std::optional<ReportTarget> TForm1::askReportFile() { return askReportTarget(this); }

std::string TForm1::writeCertificate(const std::string& path, const std::string& report) {
    return nirvok::writeCertificate(QFile::decodeName(QByteArray::fromStdString(path)),
                                    QByteArray::fromStdString(report))
        .toStdString();
}

void TForm1::showList(const std::vector<ListRow>& rows) {
    ListBox1->clear();
    for (const ListRow& row : rows) {
        switch (row.kind) {
            case ListRow::Kind::item: ListBox1->addItem(itemFor(row.text)); break;
            case ListRow::Kind::result:
                ListBox1->addItem(tr(row.result == ShredResult::success   ? kResultSuccess
                                     : row.result == ShredResult::failure ? kResultFailure
                                                                          : kResultCancelled));
                break;
            case ListRow::Kind::note: ListBox1->addItem(QString::fromStdString(visibleText(row.text))); break;
            case ListRow::Kind::placeholder: ListBox1->addItem(tr(kPlaceholder)); break;
        }
    }
    ListBox1->repaint();
}

void TForm1::showCount(std::optional<std::size_t> count) {
    if (count) {
        Label4->setText(tr("%1 файл(ов)/папок").arg(*count));
    } else {
        Label4->clear();
    }
}

void TForm1::checkAlgorithm(int value) {
    RadioButtons[static_cast<std::size_t>(value - 1)]->setChecked(true);
}

void TForm1::showPassText(int value) {
    if (const auto a = algorithmByValue(value)) {
        Panel1->setText(translate(a->passText));
    }
}

void TForm1::setDeleteEnabled(bool enabled) { Button1->setEnabled(enabled); }

void TForm1::setStartersEnabled(bool enabled) {
    for (QWidget* w : std::array<QWidget*, 3>{Button1, SpeedButton1, Button3}) {
        w->setEnabled(enabled);
    }
}

void TForm1::showStatus(const std::optional<std::string>& text) {
    statusPanel_->setText(text ? QString::fromStdString(*text) : tr(kStatusWarning));
}

void TForm1::showError(MainError error, const std::string& subject, const std::string& detail) {
    const QString s = QString::fromStdString(subject);
    const QString d = QString::fromStdString(detail);
    switch (error) {
        case MainError::choiceUnreadable: showErrorBox(tr("Не удалось прочитать файл %1: %2").arg(s, d)); break;
        case MainError::choiceNotInteger:
            showErrorBox(tr("'%1' - недопустимое целое значение (файл %2)").arg(d, s));
            break;
        case MainError::argumentNotInteger: showErrorBox(tr("'%1' - недопустимое целое значение").arg(s)); break;
        case MainError::listUnreadable: showErrorBox(tr("Не удалось открыть список %1: %2").arg(s, d)); break;
        case MainError::listRefused: showErrorBox(tr("Список %1 отклонён целиком: %2").arg(s, d)); break;
        case MainError::rootFolder: showErrorBox(tr("Корневая папка системы не удаляется: %1").arg(s)); break;
        case MainError::dotName: showErrorBox(tr("Папки «.» и «..» не удаляются: %1").arg(s)); break;
    }
}

void TForm1::showErrorText(const std::string& text) { showErrorBox(QString::fromStdString(text)); }

void TForm1::showSelectionHint() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (!selected.isEmpty()) {
        ListBox1->setToolTip(selected.first()->text());
    }
}

void TForm1::bringForward() {
    showNormal();
    raise();
    activateWindow();
}

bool TForm1::confirmReach(const std::string& affected) {
    return askToContinue(tr("Перезапись на месте не может ручаться, что уничтожит все копии данных "
                            "этих элементов:")
                             .toStdString(),
                         affected + tr("Продолжить удаление?").toStdString(),
                         tr("Продолжить").toStdString(), tr("Отмена").toStdString()) == IDOK;
}

bool TForm1::confirmStop() {
    return TaskMessageDlg(tr("Идёт удаление. Остановить его и закрыть программу?\r\n"
                             "Текущий элемент будет прерван, следующие не будут удалены.")
                              .toStdString(),
                          TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == IDYES;
}

std::optional<std::string> TForm1::askListFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(), tr("Список файлов - txt (*.txt);;Список файлов - lst (*.lst)"));
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return QFile::encodeName(path).toStdString();
}

void TForm1::showHelp(bool modal) {
    if (form3_ == nullptr) {
        return;
    }
    if (!modal) {
        form3_->setWindowModality(Qt::NonModal);
        form3_->show();
        form3_->raise();
        form3_->activateWindow();
        return;
    }
    form3_->setWindowModality(Qt::ApplicationModal);
    form3_->exec();
}

void TForm1::showFreeSpace() {
    if (form2_ != nullptr) {
        form2_->exec();
    }
}

void TForm1::notifyFinished(ShredResult result) {
    (void)notifyDesktop(tr("Нирвок"), tr(result == ShredResult::success   ? kResultSuccess
                                       : result == ShredResult::failure ? kResultFailure
                                                                        : kResultCancelled));
}

void TForm1::closeWindow() { close(); }

std::vector<ScreenRect> TForm1::screens() {
    std::vector<ScreenRect> out;
    for (const QScreen* s : QGuiApplication::screens()) {
        out.push_back(screenRectOf(s->availableGeometry()));
    }
    return out;
}

std::optional<ScreenRect> TForm1::primaryScreen() {
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        return screenRectOf(primary->availableGeometry());
    }
    return std::nullopt;
}

ScreenRect TForm1::windowRect() { return screenRectOf(geometry()); }

FrameMargins TForm1::frameMargins() {
    const QMargins m = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    return {m.left(), m.top(), m.right(), m.bottom()};
}

bool TForm1::minimized() { return isMinimized(); }

void TForm1::moveTo(int left, int top) { setGeometry(QRect(QPoint(left, top), size())); }

void TForm1::minimize() { setWindowState(windowState() | Qt::WindowMinimized); }

void TForm1::showErrorBox(const QString& text) {
    TaskMessageDlg(text.toStdString(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

void TForm1::beep() {
    ++beeps_;
    QApplication::beep();
}

QString settingsFolderFor(const QString& programFolder) {
    const bool portable = QFileInfo::exists(QDir(programFolder).filePath(kPortableMarker));
    const bool writable = QFileInfo(programFolder).isWritable();
    if (settingsPlace(portable, writable) == SettingsPlace::besideProgram) {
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
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const DesktopCommand command = desktopCommand(arguments, languageFromEnvironment());
    if (command.action != DesktopCommand::Action::openWindow) {
        std::fputs(command.output.c_str(), stdout);
        return 0;
    }
    // One open folder per level of a tree being walked.
    (void)platform::Os::defaultOs().raiseOpenFileLimit();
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
    // is open already. When they cannot, this start opens a window for them
    // and says why, so that two windows are never a silent surprise.
    QString notHandedOver;
    if (handedOverPaths(startArguments(args))) {
        const HandOver::Sent sent = HandOver::sendToRunningWindow(args);
        using Outcome = HandOver::Sent::Outcome;
        if (sent.outcome == Outcome::taken) {
            return 0;
        }
        if (sent.outcome == Outcome::noAnswer || sent.outcome == Outcome::unusable) {
            // A start without paths only wanted the open window brought forward.
            const auto text = [&](const char* withPaths, const char* without) {
                return QCoreApplication::translate("nirvok::TForm1", args.isEmpty() ? without : withPaths)
                    .arg(sent.reason);
            };
            notHandedOver = text(QT_TRANSLATE_NOOP("nirvok::TForm1", "Пути не переданы уже открытому окну Нирвок, "
                                                                     "поэтому открыто это окно.\n%1"),
                                 QT_TRANSLATE_NOOP("nirvok::TForm1", "Открыто новое окно Нирвок.\n%1"));
            printProblem(text(QT_TRANSLATE_NOOP("nirvok::TForm1", "Пути не переданы открытому окну: %1"),
                              QT_TRANSLATE_NOOP("nirvok::TForm1", "Открыто новое окно: %1")));
        }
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
    const HandOver::Listening listening =
        handOver.listen([&form1](const QStringList& paths) { form1.handOverItems(paths); });
    // A window that answers keeps the socket: this one then takes no
    // hand-overs, and needs say nothing of it.
    if (listening.outcome == HandOver::Listening::Outcome::unusable && notHandedOver.isEmpty()) {
        printProblem(QCoreApplication::translate("nirvok::TForm1", "Пути из других запусков не попадут в это окно: %1")
                         .arg(listening.reason));
    }
    form1.show();
    if (!notHandedOver.isEmpty()) {
        // Once the window is up, above it.
        QTimer::singleShot(0, &form1, [notHandedOver] {
            TaskMessageDlg(notHandedOver.toStdString(), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        });
    }
    if (started) {
        started();
    }
    return QApplication::exec();
}

}  // namespace nirvok
