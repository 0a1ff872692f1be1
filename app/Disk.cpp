#include "app/Disk.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStyle>

#include "app/Certificate.h"
#include "app/DriveIcon.h"
#include "app/Notify.h"
#include "ui/KVXDialogs.h"

namespace nirvok {

namespace {

const char* const kExplanation = QT_TRANSLATE_NOOP(
    "nirvok::TForm2",
    "Зачистка свободно места на диске от остаточных данных,\n"
    "для предотвращения их возможного восстановления. Не\n"
    "затрагивает и не стирает пользовательские данные.\n"
    "\n"
    "Процедура может занимать до нескольких часов в зависимости\n"
    "от размера диска и его быстродействия.\n"
    "\n"
    "Не рекомендуется проводить процедуру для SSD-дисков!");

}  // namespace

std::vector<MountedVolume> mountedVolumes() {
    std::vector<MountedVolume> out;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        out.push_back({QFile::encodeName(info.rootPath()).toStdString(), info.displayName().toStdString(),
                       info.fileSystemType().toStdString(), info.isValid() && info.isReady(),
                       QFileInfo(info.rootPath()).isWritable()});
    }
    return out;
}

TForm2::TForm2(QWidget* parent)
    : TKVXForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint),
      presenter_(*this, Shredder1) {
    setObjectName("Form2");
    setWindowTitle(tr("Очистка дисков"));
    QFont font("Verdana");
    font.setPixelSize(13);
    setFont(font);
    setFixedSize(480, 217);
    setModal(true);

    Label1 = new QLabel(tr(kExplanation), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 8, 464, 128);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 = new QLabel(tr("Укажите диск:"), this);
    Label2->setGeometry(8, 160, 200, 16);
    QFont bold = font;
    bold.setBold(true);
    Label2->setFont(bold);
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName("DriveComboBox1");
    DriveComboBox1->setGeometry(8, 184, 145, 22);
    // Wide enough to read long mount points when it is open.
    DriveComboBox1->view()->setMinimumWidth(320);
    Button1 = new QPushButton(tr("Очистить"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(160, 184, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    SaveReportButton = new QToolButton(this);
    SaveReportButton->setObjectName("SaveReportButton");
    SaveReportButton->setGeometry(243, 184, 30, 25);
    SaveReportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SaveReportButton->setToolTip(tr("Сохранить отчёт…"));
    SaveReportButton->setAccessibleName(tr("Сохранить отчёт…"));
    SaveReportButton->setEnabled(false);
    connect(SaveReportButton, &QToolButton::clicked, this, [this] { presenter_.saveReportClicked(); });
    const QString home = QDir::homePath();
    presenter_.offer(mountedVolumes(), QFile::encodeName(home).toStdString(),
                     QFile::encodeName(QStorageInfo(home).rootPath()).toStdString(),
                     QFile::encodeName(QStorageInfo(QDir::currentPath()).rootPath()).toStdString());
    DoCreate();
}

void TForm2::showEvent(QShowEvent* event) {
    centreOnScreen(this);
    TKVXForm::showEvent(event);
}

void TForm2::addVolume(const Volume& volume, bool select) {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(volume.folder));
    DriveComboBox1->addItem(driveIcon(volume.kind), QString::fromStdString(volume.label), folder);
    DriveComboBox1->setItemData(DriveComboBox1->count() - 1, folder, Qt::ToolTipRole);
    if (select) {
        DriveComboBox1->setCurrentIndex(DriveComboBox1->count() - 1);
    }
}

void TForm2::Button1Click() {
    presenter_.wipe(QFile::encodeName(DriveComboBox1->currentData().toString()).toStdString());
}

void TForm2::reject() {
    if (presenter_.closeRequested()) {
        TKVXForm::reject();
    }
}

void TForm2::setWipeEnabled(bool enabled) { Button1->setEnabled(enabled); }

std::optional<ReportTarget> TForm2::askReportFile() { return askReportTarget(this); }

std::string TForm2::writeCertificate(const std::string& path, const std::string& report) {
    return nirvok::writeCertificate(QFile::decodeName(QByteArray::fromStdString(path)),
                                    QByteArray::fromStdString(report))
        .toStdString();
}

void TForm2::showErrorText(const std::string& text) {
    TaskMessageDlg(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

QString TForm2::headlineOf(ShredResult result) {
    return result == ShredResult::success   ? tr("Очистка завершена успешно!")
           : result == ShredResult::failure ? tr("Ошибка операции. Код: #-1")
                                            : tr("Очистка отменена пользователем!");
}

void TForm2::notifyWipeOutcome(ShredResult result, const std::vector<std::string>& notes) {
    const std::string message = wipeMessage(headlineOf(result).toStdString(), notes);
    (void)notifyDesktop(tr("Нирвок"), QString::fromStdString(message));
}

void TForm2::showWipeOutcome(ShredResult result, const std::vector<std::string>& notes) {
    TaskMessageDlg(wipeMessage(headlineOf(result).toStdString(), notes), TMsgDlgType::mtCustom,
                   {TMsgDlgBtn::mbOK}, 0);
}

}  // namespace nirvok
