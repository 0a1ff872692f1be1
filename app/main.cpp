#include "app/main.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <climits>
#include <cstdio>

#include "app/Certificate.h"
#include "app/Disk.h"
#include "app/HandOver.h"
#include "app/Manual.h"
#include "app/Notify.h"
#include "front/Algorithms.h"
#include "front/DesktopCommand.h"
#include "front/RunOutcome.h"
#include "front/VisibleText.h"
#include "sys/platform/Os.h"
#include "ui/Application.h"
#include "ui/KVXDialogs.h"
#include "ui/qt/KVXControls.h"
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

// What a line of the list holds besides its text: an item's place among
// the presenter's items, and whether the line wraps.
constexpr int kItemIndexRole = Qt::UserRole + 1;
constexpr int kWrapRole = Qt::UserRole + 2;

// Paths are bytes: an item keeps the exact bytes of its path, shown with
// whatever could hide what it is escaped.
QListWidgetItem* itemFor(const std::string& path) {
    auto* item = new QListWidgetItem(QString::fromStdString(visibleText(path)));
    item->setData(Qt::UserRole, QByteArray::fromStdString(path));
    return item;
}

// A line of the list that is no item: read, not selected or removed.
QListWidgetItem* lineFor(const QString& text, bool wrap) {
    auto* item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setData(kWrapRole, wrap);
    return item;
}

// Draws the list's lines. An item's path stays on one line however long it
// is, and the list scrolls sideways to it; a line of a run's outcome wraps
// at the list's width, inside a long path too, so that it is read whole
// without scrolling.
class ListLineDelegate : public QStyledItemDelegate {
public:
    explicit ListLineDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.data(kWrapRole).toBool()) {
            return QStyledItemDelegate::sizeHint(option, index);
        }
        QTextLayout layout;
        const qreal height = lay(layout, index.data().toString(), option.font, wrapWidth());
        return {wrapWidth() + 2 * margin(), static_cast<int>(std::ceil(height)) + 2};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.data(kWrapRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();  // the background, selection and focus as for any line
        const QStyle* style = o.widget != nullptr ? o.widget->style() : list_->style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        QTextLayout layout;
        lay(layout, text, o.font, wrapWidth());  // as sizeHint laid it out
        painter->save();
        const QVariant foreground = index.data(Qt::ForegroundRole);
        painter->setPen(foreground.isValid() ? foreground.value<QBrush>().color()
                                             : o.palette.color(QPalette::Text));
        layout.draw(painter, QPointF(o.rect.left() + margin(), o.rect.top() + 1));
        painter->restore();
    }

private:
    int margin() const { return list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1; }
    // The list's inside with its vertical scroll bar, shown or not: a line
    // laid out before the bar comes never runs under it.
    int wrapWidth() const {
        return std::max(1, list_->width() - 2 * list_->frameWidth() -
                               list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_) -
                               2 * margin());
    }
    // Lays `text` out in lines of `width`; returns their height.
    static qreal lay(QTextLayout& layout, QString text, const QFont& font, int width) {
        text.replace('\n', QChar::LineSeparator);
        layout.setText(text);
        layout.setFont(font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }

    QListWidget* list_;
};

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
    setAcceptDrops(true);
    buildList();
    buildAlgorithms();
    buildButtons();
    buildStatusBar();
    buildLayout();
    giveMnemonics(this);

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

// The window is laid out by the metrics of the font it gets, not at places
// measured for one font: where the requested face is missing the fallback
// is wider or narrower, and fixed places then cut captions or leave gaps.
// The window still has one size (the one its contents ask for): the list
// scrolls, nothing else would use more room.
void TForm1::buildList() {
    Label2 = new QLabel(tr("Сп&исок удаляемой информации:"), this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    Label2->setBuddy(ListBox1);
    const QFontMetrics metrics(ListBox1->font());
    // Room for a usual path and about six lines of the list; more of a long
    // list is scrolled to, not made room for.
    ListBox1->setMinimumSize(metrics.averageCharWidth() * 52, metrics.height() * 6 + 2 * ListBox1->frameWidth());
    ListBox1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ListBox1->setAcceptDrops(false);  // drops are the window's
    ListBox1->viewport()->installEventFilter(this);
    // Each line as wide as its text: a long path is scrolled to, never cut.
    ListBox1->setTextElideMode(Qt::ElideNone);
    ListBox1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ListBox1->setItemDelegate(new ListLineDelegate(ListBox1));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    RemoveFromListAction = new QAction(tr("&Удалить из списка"), ListBox1);
    RemoveFromListAction->setShortcut(QKeySequence::Delete);
    RemoveFromListAction->setShortcutContext(Qt::WidgetShortcut);
    connect(RemoveFromListAction, &QAction::triggered, this, &TForm1::removeSelectedClick);
    ClearListAction = new QAction(tr("&Очистить список"), ListBox1);
    connect(ClearListAction, &QAction::triggered, this, &TForm1::clearListClick);
    ListBox1->addAction(RemoveFromListAction);
    ListBox1->addAction(ClearListAction);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm1::updateListActions);
    updateListActions();
    Label3 = new QLabel(tr("Всего будет удалено:"), this);
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Label4->setFont(verdana(16, true));
}

void TForm1::buildAlgorithms() {
    RadioGroup1 = new QGroupBox(tr(" Алгоритм удаления "), this);
    RadioGroup1->setFont(verdana(12));
    // The caption sits on the frame's top line, above the first button, and
    // not on a line of its own that would push the buttons down.
    RadioGroup1->setStyleSheet(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 1px; }");
    auto* column = new QVBoxLayout(RadioGroup1);
    const int line = QFontMetrics(RadioGroup1->font()).height();
    column->setContentsMargins(line / 2, line, line / 2, line / 3);
    column->setSpacing(0);
    for (int i = 0; i < 5; ++i) {
        const Algorithm& a = kAlgorithms[i];
        auto* rb = new QRadioButton(translate(a.caption), RadioGroup1);
        rb->setObjectName(QString("RadioButton%1").arg(i + 1));
        rb->setFont(verdana(12));
        // A line of the caption's font each, as a list of choices reads.
        rb->setMaximumHeight(std::max(line + 2, style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, rb)));
        rb->setToolTip(translate(a.hint));
        rb->setStyleSheet(QString("QRadioButton { color: %1; }").arg(kCaptionColours[i]));
        const int value = a.value;
        connect(rb, &QRadioButton::toggled, this, [this, value](bool on) {
            if (on) {
                presenter_.algorithmChosen(value);
            }
        });
        column->addWidget(rb);
        RadioButtons[static_cast<std::size_t>(i)] = rb;
    }
}

void TForm1::buildButtons() {
    Button1 = new QPushButton(tr("Уда&лить"), this);
    Button1->setObjectName("Button1");
    Button1->setFont(verdana(13));
    Button1->setMinimumHeight(QFontMetrics(Button1->font()).height() * 2 + 4);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    // An icon has no letter to underline: the key is named in the hint.
    const auto withKey = [](QAbstractButton* button, const QString& hint, const QString& key) {
        button->setShortcut(QKeySequence(key));
        button->setToolTip(QString("%1 (%2)").arg(hint, button->shortcut().toString(QKeySequence::NativeText)));
        button->setAccessibleName(hint);
    };
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SpeedButton1->setIconSize(QSize(24, 24));
    SpeedButton1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    withKey(SpeedButton1, tr("Загрузить список файлов"), tr("Alt+З"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFont(verdana(13));
    Panel1->setAlignment(Qt::AlignCenter);
    Button3 = new QPushButton(tr("&Очистка дисков"), this);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    Button2 = new QPushButton(tr("Сп&равка"), this);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    SaveReportButton = new QToolButton(this);
    SaveReportButton->setObjectName("SaveReportButton");
    SaveReportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    withKey(SaveReportButton, tr("Сохранить отчёт…"), tr("Alt+Т"));
    SaveReportButton->setEnabled(false);
    connect(SaveReportButton, &QToolButton::clicked, this, &TForm1::SaveReportClick);
    // F1 wherever the focus is in the window.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TForm1::Button2Click);
}

void TForm1::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(tr(kStatusWarning));
    statusPanel_->setObjectName("StatusPanel");
    statusPanel_->setAlignment(Qt::AlignCenter);
    statusPanel_->setFont(verdana(12));
    // A run's progress line is longer than the window is wide: it breaks
    // onto a second line rather than widening the window under the user.
    statusPanel_->setWordWrap(true);
    StatusBar1->addWidget(statusPanel_, 1);
}

void TForm1::buildLayout() {
    // The count follows its caption after one space of the caption's font.
    auto* total = new QHBoxLayout;
    total->setSpacing(QFontMetrics(Label3->font()).horizontalAdvance(' '));
    total->addWidget(Label3);
    total->addWidget(Label4, 1);

    // Right of the algorithms: the delete button with the list button beside
    // it, the pass text with the report button, and at the foot the free
    // space and help buttons, level with the group's bottom.
    auto* actions = new QGridLayout;
    actions->addWidget(Button1, 0, 0);
    actions->addWidget(SpeedButton1, 0, 1);
    actions->addWidget(Panel1, 1, 0);
    actions->addWidget(SaveReportButton, 1, 1);
    actions->setRowStretch(2, 1);
    const int spacing = QFontMetrics(font()).height() / 3;
    actions->setSpacing(spacing);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(spacing);
    foot->addWidget(Button3, 1);
    foot->addWidget(Button2);
    actions->addLayout(foot, 3, 0, 1, 2);

    auto* lower = new QHBoxLayout;
    lower->setSpacing(spacing);
    lower->addWidget(RadioGroup1, 0);
    lower->addLayout(actions, 1);

    auto* content = new QVBoxLayout;
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    content->setContentsMargins(margin, margin, margin, margin);
    content->setSpacing(spacing);
    content->addWidget(Label2);
    content->addWidget(ListBox1, 1);
    content->addLayout(total);
    content->addLayout(lower);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(content, 1);
    window->addWidget(StatusBar1);
    // One size, the one the contents ask for at this font.
    window->setSizeConstraint(QLayout::SetFixedSize);
    window->activate();
}

TForm1::~TForm1() = default;

void TForm1::setForms(TForm2* form2, TForm3* form3) {
    form2_ = form2;
    form3_ = form3;
    if (form2_ != nullptr) {
        // F1 in the free-space window too. That window is modal: the help
        // opens modal above it, or it could not be scrolled or closed.
        auto* help = new QShortcut(QKeySequence::HelpContents, form2_);
        connect(help, &QShortcut::activated, this, [this] { showHelp(true); });
    }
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
    if (!event->spontaneous()) {
        fitListToScreen();
    }
    QWidget::showEvent(event);
    if (QWindow* window = windowHandle(); window != nullptr && !watchingExposure_) {
        // The frame and the place the window manager chose are known once
        // the window is on the screen.
        window->installEventFilter(this);
        watchingExposure_ = true;
    }
    presenter_.shown();
}

void TForm1::fitListToScreen() {
    // On a small screen, or at a large scale, the list gives up lines (two
    // stay) so that the whole window, status bar and all, is on the screen:
    // the list scrolls, the buttons would be out of reach. The frame is not
    // known before the window is mapped; a title bar's height stands for it.
    const QScreen* where = screen();
    if (where == nullptr) {
        return;
    }
    const int frame = 2 * style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int over = sizeHint().height() - (where->availableGeometry().height() - frame);
    if (over <= 0) {
        return;
    }
    const int least = QFontMetrics(ListBox1->font()).height() * 2 + 2 * ListBox1->frameWidth();
    ListBox1->setMinimumHeight(std::max(least, ListBox1->minimumHeight() - over));
    layout()->activate();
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
    if (pressFocusedButton(this, event)) {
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
        clickOnLine_ = ListBox1->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != nullptr;
        // After the list has handled the click and changed the selection.
        QTimer::singleShot(0, this, &TForm1::ListBox1Click);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::ListBox1Click() {
    // A line of the outcome cannot be selected, but a click on it is no
    // click beside the lines.
    presenter_.listClicked(!ListBox1->selectedItems().isEmpty() || std::exchange(clickOnLine_, false));
}

void TForm1::removeSelectedClick() {
    std::vector<std::size_t> indexes;
    for (const QListWidgetItem* item : ListBox1->selectedItems()) {
        const QVariant index = item->data(kItemIndexRole);
        if (index.isValid()) {
            indexes.push_back(index.value<qulonglong>());
        }
    }
    presenter_.removeItems(indexes);
}

void TForm1::clearListClick() { presenter_.clearList(); }

void TForm1::updateListActions() {
    RemoveFromListAction->setEnabled(startersEnabled_ && !ListBox1->selectedItems().isEmpty());
    // Anything but the lone placeholder can be cleared.
    ClearListAction->setEnabled(startersEnabled_ && (ListBox1->count() > 1 || !presenter_.items().empty()));
}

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
        QListWidgetItem* item = nullptr;
        switch (row.kind) {
            case ListRow::Kind::item:
                item = itemFor(row.text);
                item->setData(kItemIndexRole, QVariant::fromValue<qulonglong>(row.index));
                break;
            case ListRow::Kind::result:
                item = lineFor(tr(row.result == ShredResult::success   ? kResultSuccess
                                  : row.result == ShredResult::failure ? kResultFailure
                                                                       : kResultCancelled),
                               true);
                break;
            case ListRow::Kind::outcome: {
                const QString path = QString::fromStdString(visibleText(row.text));
                const QString detail = QString::fromStdString(visibleText(row.detail));
                switch (row.fate) {
                    case ItemFate::destroyed: item = lineFor(tr("Уничтожено: %1").arg(path), true); break;
                    case ItemFate::failed:
                        item = lineFor(tr("Не уничтожено: %1 — %2").arg(path, detail), true);
                        item->setForeground(QColor(0x80, 0, 0));
                        break;
                    case ItemFate::cancelled: item = lineFor(tr("Прервано: %1 — %2").arg(path, detail), true); break;
                    case ItemFate::leftAlone:
                        item = lineFor(tr("Не тронуто: %1 — удаление остановлено раньше").arg(path), true);
                        break;
                }
                break;
            }
            case ListRow::Kind::heading: item = lineFor(tr("Список для следующего удаления:"), true); break;
            case ListRow::Kind::note: item = lineFor(QString::fromStdString(visibleText(row.text)), true); break;
            case ListRow::Kind::placeholder: item = lineFor(tr(kPlaceholder), false); break;
        }
        item->setToolTip(item->text());  // the whole line, however it is cut on the screen
        ListBox1->addItem(item);
    }
    updateListActions();
    ListBox1->repaint();
}

void TForm1::showCount(std::optional<std::size_t> count) {
    if (count) {
        Label4->setText(tr("Файлов и папок: %n", nullptr,
                           static_cast<int>(std::min<std::size_t>(*count, INT_MAX))));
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
    // The algorithm is the run's: a click during it would show another.
    for (QRadioButton* rb : RadioButtons) {
        rb->setEnabled(enabled);
    }
    startersEnabled_ = enabled;
    updateListActions();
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
        case MainError::pathsMissing: showErrorBox(tr("Не найдено, в список не внесено:\n%1").arg(s)); break;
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

bool TForm1::confirmRun(const RunQuestion& question) {
    const Language language = currentLanguage().value_or(Language::russian);
    const int count = static_cast<int>(question.items.size());
    const int named = std::min(count, 8);
    QString content = tr("В список добавлены элементы из другой программы, после того как вы его меняли.") + "\n\n";
    for (int i = 0; i < named; ++i) {
        content += QString::fromStdString(visibleText(question.items[static_cast<std::size_t>(i)])) + "\n";
    }
    if (count > named) {
        content += tr("… и ещё %n", nullptr, count - named) + "\n";
    }
    const ItemTally& tally = question.tally;
    content += "\n" + tr("Файлов: %1, папок: %2, всего %3.")
                          .arg(tally.files)
                          .arg(tally.folders)
                          .arg(QString::fromStdString(formatSize(tally.bytes, language)));
    if (!tally.complete) {
        content += " " + tr("Не всё удалось просмотреть: уничтожено будет не меньше.");
    }
    return askToContinue(
               tr("Уничтожить без возможности восстановления? Элементов: %n", nullptr, count)
                   .toStdString(),
               content.toStdString(), tr("Уничтожить").toStdString(),
               tr("Отмена").toStdString()) == IDOK;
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
    // The windows are written in Russian; their catalogue holds only the
    // forms of counted texts (один файл, два файла, пять файлов).
    const bool counted = own.load(":/i18n/nirvok_ru.qm");
    return qt.load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_",
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
           counted;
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
    // Whatever of them loaded: Qt's own texts may be missing from the
    // machine, the program's catalogue is built in.
    (void)loadTranslations(*currentLanguage(), qtTexts, ownTexts);
    for (QTranslator* texts : {&qtTexts, &ownTexts}) {
        if (!texts->isEmpty()) {
            QApplication::installTranslator(texts);
        }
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
