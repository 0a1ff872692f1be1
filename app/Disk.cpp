#include "app/Disk.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QStyle>

#include "app/Notify.h"
#include "front/Reach.h"
#include "front/RunOutcome.h"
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

bool writable(const QString& folder) {
    return QFileInfo(folder).isWritable();
}

Volume::Kind kindOf(const QStorageInfo& info) {
    const QByteArray type = info.fileSystemType();
    if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" ||
        type.startsWith("fuse.sshfs")) {
        return Volume::Kind::network;
    }
    if (type == "iso9660" || type == "udf") {
        return Volume::Kind::optical;
    }
    const QString root = info.rootPath();
    if (root.startsWith("/media/") || root.startsWith("/run/media/")) {
        return Volume::Kind::removable;
    }
    return Volume::Kind::fixed;
}

QIcon iconOf(Volume::Kind kind, const QStyle* style) {
    switch (kind) {
        case Volume::Kind::removable: return style->standardIcon(QStyle::SP_DriveFDIcon);
        case Volume::Kind::network: return style->standardIcon(QStyle::SP_DriveNetIcon);
        case Volume::Kind::optical: return style->standardIcon(QStyle::SP_DriveCDIcon);
        case Volume::Kind::fixed: break;
    }
    return style->standardIcon(QStyle::SP_DriveHDIcon);
}

}  // namespace

std::vector<Volume> listVolumes() {
    std::vector<Volume> out;
    const QString home = QDir::homePath();
    const QStorageInfo homeVolume(home);
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        const QString root = info.rootPath();
        const bool shown = root == "/" || root.startsWith("/home") || root.startsWith("/media/") ||
                           root.startsWith("/run/media/") || root.startsWith("/mnt/");
        if (!info.isValid() || !info.isReady() || !shown) {
            continue;
        }
        Volume v;
        v.rootPath = root;
        v.kind = kindOf(info);
        const QString name = info.displayName();
        v.label = (name.isEmpty() || name == root) ? root : name + " (" + root + ")";
        v.folder = root;
        if (!writable(root) && homeVolume.rootPath() == root) {
            v.folder = home;  // where an ordinary user can make the wipe's folder
        }
        out.push_back(v);
    }
    return out;
}

TForm2::TForm2(QWidget* parent)
    : TKVXForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint) {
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
    Shredder1.IntSegmentLength = 1048576;
    Shredder1.OnCheckForUserCancel = [this](TShredder&, bool& userCancelled) {
        userCancelled = userCancelled || cancelRequested_;
    };

    const QString current = QStorageInfo(QDir::currentPath()).rootPath();
    for (const Volume& v : listVolumes()) {
        addVolume(v, v.rootPath == current);
    }
    DoCreate();
}

void TForm2::showEvent(QShowEvent* event) {
    centreOnScreen(this);
    TKVXForm::showEvent(event);
}

void TForm2::addVolume(const Volume& volume, bool select) {
    DriveComboBox1->addItem(iconOf(volume.kind, style()), volume.label, volume.folder);
    DriveComboBox1->setItemData(DriveComboBox1->count() - 1, volume.folder, Qt::ToolTipRole);
    if (select) {
        DriveComboBox1->setCurrentIndex(DriveComboBox1->count() - 1);
    }
}

void TForm2::Button1Click() {
    // One wipe at a time: the button stays off while this one runs, and
    // comes back however it ends.
    Button1->setEnabled(false);
    wiping_ = true;
    cancelRequested_ = false;
    const auto restore = qScopeGuard([this] {
        wiping_ = false;
        Button1->setEnabled(true);
    });
    const QString folder = DriveComboBox1->currentData().toString();
    const WorkNotice notice(this);
    const FreeSpaceOutcome wipe = wipeFreeSpace(Shredder1, QFile::encodeName(folder).toStdString(),
                                                currentLanguage().value_or(Language::russian));
    const ShredResult r = wipe.outcome.result;
    std::string message = (r == ShredResult::success   ? tr("Очистка завершена успешно!")
                           : r == ShredResult::failure ? tr("Ошибка операции. Код: #-1")
                                                       : tr("Очистка отменена пользователем!"))
                              .toStdString();
    // What the wipe could not reach, or left alone, is said with the result;
    // then where the fill files' names may stay in the journal.
    for (const std::string& note : wipe.outcome.notes) {
        message += "\n\n" + note;
    }
    for (const std::string& note : wipe.journalNotes) {
        message += "\n\n" + note;
    }
    notice.finished(tr("Нирвок"), QString::fromStdString(message));
    TaskMessageDlg(message, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}, 0);
}

void TForm2::reject() {
    // Closing the dialog during a wipe cancels the wipe; the dialog stays
    // to say how it ended.
    if (wiping_) {
        cancelRequested_ = true;
        return;
    }
    TKVXForm::reject();
}

}  // namespace nirvok
