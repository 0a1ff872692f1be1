#include "app/Disk.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "app/Certificate.h"
#include "app/DriveIcon.h"
#include "app/Notify.h"
#include "front/RunOutcome.h"
#include "ui/KVXDialogs.h"

namespace nirvok {

namespace {

const char* const kExplanation = QT_TRANSLATE_NOOP(
    "nirvok::TForm2",
    "Зачистка свободного места на диске от остаточных данных, для предотвращения их возможного "
    "восстановления. Не затрагивает и не стирает пользовательские данные.\n"
    "\n"
    "Процедура может занимать до нескольких часов в зависимости от размера диска и его "
    "быстродействия.\n"
    "\n"
    "Не рекомендуется проводить процедуру для SSD-дисков!");

QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

Language dialogLanguage() { return currentLanguage().value_or(Language::russian); }

}  // namespace

TForm2::TForm2(QWidget* parent)
    : TKVXForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint),
      presenter_(*this, Shredder1) {
    setObjectName("Form2");
    setWindowTitle(tr("Очистка дисков"));
    QFont font("Verdana");
    font.setPixelSize(13);
    setFont(font);
    setModal(true);

    Label1 = new QLabel(tr(kExplanation), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 = new QLabel(tr("&Укажите диск:"), this);
    Label2->setObjectName("Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);

    // A mount point or a device name can be long: every column takes the
    // width of its longest text, and the list scrolls sideways when they
    // do not fit; each row's tooltip holds the whole row as well.
    VolumeList = new QTreeWidget(this);
    VolumeList->setObjectName("VolumeList");
    VolumeList->setColumnCount(columnCount);
    VolumeList->setHeaderLabels({tr("Точка монтирования"), tr("Устройство"), tr("Тип"), tr("Размер"), tr("Свободно")});
    VolumeList->setRootIsDecorated(false);
    VolumeList->setItemsExpandable(false);
    VolumeList->setAllColumnsShowFocus(true);
    VolumeList->setSelectionMode(QAbstractItemView::SingleSelection);
    VolumeList->setTextElideMode(Qt::ElideNone);
    VolumeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    VolumeList->header()->setStretchLastSection(false);
    VolumeList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    VolumeList->headerItem()->setTextAlignment(columnSize, Qt::AlignRight | Qt::AlignVCenter);
    VolumeList->headerItem()->setTextAlignment(columnFree, Qt::AlignRight | Qt::AlignVCenter);
    // A few rows at the least, so that the dialog fits a small screen; it
    // opens taller where there is room (below).
    VolumeList->setMinimumHeight(VolumeList->fontMetrics().height() * 4);
    Label2->setBuddy(VolumeList);
    connect(VolumeList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const int row = item == nullptr ? -1 : VolumeList->indexOfTopLevelItem(item);
        presenter_.volumeChosen(row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row)));
    });
    // A double click on a volume asks as «Очистить» does; so does Enter on
    // the list, which the list leaves to the dialog's default button.
    connect(VolumeList, &QTreeWidget::itemDoubleClicked, this, [this] { Button1Click(); });

    Button1 = new QPushButton(tr("&Очистить"), this);
    Button1->setObjectName("Button1");
    // The dialog's default button: Enter on the list asks through it; the
    // question, not the button, stands between a key and a wipe.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    SaveReportButton = new QToolButton(this);
    SaveReportButton->setObjectName("SaveReportButton");
    SaveReportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SaveReportButton->setToolTip(tr("Сохранить отчёт…"));
    SaveReportButton->setAccessibleName(tr("Сохранить отчёт…"));
    SaveReportButton->setEnabled(false);
    connect(SaveReportButton, &QToolButton::clicked, this, [this] { presenter_.saveReportClicked(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(SaveReportButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addSpacing(fontMetrics().height() / 2);
    layout->addWidget(Label2);
    layout->addWidget(VolumeList, 1);
    layout->addLayout(buttons);
    setTabOrder(VolumeList, Button1);
    setTabOrder(Button1, SaveReportButton);
    // Wide enough for the explanation in a few lines and a list of the
    // usual mount points without scrolling.
    resize(fontMetrics().averageCharWidth() * 90, sizeHint().height() + fontMetrics().height() * 4);
    DoCreate();
}

void TForm2::showEvent(QShowEvent* event) {
    // Listed afresh at each opening: a stick may have come or gone since.
    // (Not when the window system shows it again: that is no opening.)
    if (listsMounted_ && !event->spontaneous()) {
        presenter_.offer(toPath(QDir::homePath()), toPath(QDir::currentPath()));
    }
    resize(fittingSize(this, size()));
    centreOnScreen(this);
    TKVXForm::showEvent(event);
    fitWhenFramed(this);
    VolumeList->setFocus(Qt::OtherFocusReason);
}

void TForm2::offerVolumes(std::vector<Volume> volumes) {
    listsMounted_ = false;
    presenter_.list(std::move(volumes), toPath(QDir::currentPath()));
}

void TForm2::showVolumes(const std::vector<Volume>& volumes, std::optional<std::size_t> selected) {
    const QSignalBlocker quiet(VolumeList);
    VolumeList->clear();
    const Language language = dialogLanguage();
    for (const Volume& v : volumes) {
        // Filled before it is added: whoever watches the list sees it whole.
        auto* item = new QTreeWidgetItem;
        item->setIcon(columnMountPoint, driveIcon(v.kind));
        item->setText(columnMountPoint, fromPath(v.mountPoint));
        item->setText(columnDevice, fromPath(v.device));
        item->setText(columnType, QString::fromStdString(v.fileSystem));
        const QString unknown = tr("неизвестно");
        item->setText(columnSize, v.spaceKnown ? QString::fromStdString(formatSize(v.size, language)) : unknown);
        item->setText(columnFree, v.spaceKnown ? QString::fromStdString(formatSize(v.freeBytes, language)) : unknown);
        item->setTextAlignment(columnSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(columnFree, Qt::AlignRight | Qt::AlignVCenter);
        // The whole row in one place, whatever the list's width shows of it.
        QString tip = tr("%1 — %2, %3").arg(item->text(columnMountPoint), item->text(columnDevice), item->text(columnType));
        if (v.spaceKnown) {
            tip += "\n" + tr("Размер: %1, свободно: %2").arg(item->text(columnSize), item->text(columnFree));
        }
        if (v.folder != v.mountPoint) {
            tip += "\n" + tr("Очистка работает в папке %1").arg(fromPath(v.folder));
        }
        for (int c = 0; c < columnCount; ++c) {
            item->setToolTip(c, tip);
        }
        VolumeList->addTopLevelItem(item);
    }
    if (selected && *selected < volumes.size()) {
        VolumeList->setCurrentItem(VolumeList->topLevelItem(static_cast<int>(*selected)));
    }
    Button1->setEnabled(!volumes.empty() && !presenter_.wiping());
}

void TForm2::Button1Click() { presenter_.wipeClicked(); }

void TForm2::reject() {
    if (presenter_.closeRequested()) {
        TKVXForm::reject();
    }
}

void TForm2::setWipeEnabled(bool enabled) {
    Button1->setEnabled(enabled && VolumeList->topLevelItemCount() > 0);
}

bool TForm2::confirmWipe(const WipeQuestion& question) {
    // Not the key of the dialog's «Очистить», which opens this question: a
    // key pressed twice, or held, would else answer it unread.
    return askToContinue(question.instruction, question.details, tr("Очи&стить").toStdString(),
                         tr("О&тмена").toStdString()) == IDOK;
}

std::optional<ReportTarget> TForm2::askReportFile() { return askReportTarget(this); }

std::string TForm2::writeCertificate(const std::string& path, const std::string& report) {
    return nirvok::writeCertificate(fromPath(path), QByteArray::fromStdString(report)).toStdString();
}

void TForm2::showErrorText(const std::string& text) {
    TaskMessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

QString TForm2::messageOf(const WipeEnding& outcome) {
    QString headline;
    switch (outcome.result) {
        case ShredResult::success: headline = tr("Очистка завершена успешно!"); break;
        case ShredResult::cancelled: headline = tr("Очистка отменена пользователем!"); break;
        case ShredResult::failure:
            headline = outcome.reason.empty() ? tr("Очистка не выполнена.")
                                              : tr("Очистка не выполнена: %1").arg(QString::fromStdString(outcome.reason));
            if (!headline.endsWith('.')) {
                headline += '.';
            }
            break;
    }
    return QString::fromStdString(wipeMessage(headline.toStdString(), outcome.notes));
}

void TForm2::notifyWipeOutcome(const WipeEnding& outcome) {
    (void)notifyDesktop(tr("Нирвок"), messageOf(outcome));
}

void TForm2::showWipeOutcome(const WipeEnding& outcome) {
    TaskMessageDlg(messageOf(outcome).toStdString(), TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, 0);
}

}  // namespace nirvok
