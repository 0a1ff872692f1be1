// TForm2, the free-space dialog: explains the wipe, offers the mounted
// volumes and wipes the free space of the chosen one.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <vector>

#include "engine/Shredder.h"
#include "ui/qt/KVXControls.h"

namespace nirvok {

// A volume as the drop-down lists it.
struct Volume {
    QString label;   // what the user reads
    QString folder;  // the folder the wipe works in
    QString rootPath;
    enum class Kind { fixed, removable, network, optical } kind = Kind::fixed;
};

// The mounted volumes a user would recognise, as a file manager lists them:
// the root file system and what is mounted under /home, /media, /run/media
// and /mnt, without the system's own pseudo file systems. Each volume is
// wiped in its mount point when the user can write there, else in the
// user's home folder when that lies on it.
std::vector<Volume> listVolumes();

class TForm2 : public TKVXForm {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    void Button1Click();
    // Closing the dialog (Escape, the close button) during a wipe cancels it.
    void reject() override;
    bool wiping() const { return wiping_; }
    // Adds a volume to the drop-down and selects it (tests, and folders the
    // list does not show).
    void addVolume(const Volume& volume, bool select);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* DriveComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    TShredder Shredder1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool wiping_ = false;
    bool cancelRequested_ = false;
};

}  // namespace nirvok
