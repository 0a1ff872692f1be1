// TForm2, the free-space dialog: explains the wipe, lists the volumes whose
// free space can be wiped and wipes the free space of the chosen one. It
// draws what its presenter (FreeSpacePresenter) says and forwards its events
// to it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>
#include <vector>

#include "engine/Shredder.h"
#include "front/FreeSpacePresenter.h"
#include "ui/qt/KVXControls.h"

namespace nirvok {

class TForm2 : public TKVXForm, private FreeSpaceView {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // «Очистить», and Enter or a double click on a volume: asks, then wipes.
    void Button1Click();
    // Closing the dialog (Escape, the close button) during a wipe cancels it.
    void reject() override;
    bool wiping() const { return presenter_.wiping(); }
    // Offers `volumes` in place of the mounted ones, from now on (tests).
    void offerVolumes(std::vector<Volume> volumes);

    // One row per volume: mount point, device, type, size, free space.
    enum Column { columnMountPoint, columnDevice, columnType, columnSize, columnFree, columnCount };

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QTreeWidget* VolumeList = nullptr;
    QPushButton* Button1 = nullptr;
    // «Сохранить отчёт…»: on once a wipe has left its report.
    QToolButton* SaveReportButton = nullptr;
    TShredder Shredder1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // FreeSpaceView: what the presenter has the dialog show.
    void showVolumes(const std::vector<Volume>& volumes, std::optional<std::size_t> selected) override;
    void setWipeEnabled(bool enabled) override;
    bool confirmWipe(const WipeQuestion& question) override;
    void workStarted() override {}  // the button, off meanwhile, says it
    bool isActive() override { return isActiveWindow(); }
    void notifyWipeOutcome(const WipeEnding& outcome) override;
    void showWipeOutcome(const WipeEnding& outcome) override;
    void setSaveReportEnabled(bool enabled) override { SaveReportButton->setEnabled(enabled); }
    std::optional<ReportTarget> askReportFile() override;
    std::string writeCertificate(const std::string& path, const std::string& report) override;
    void showErrorText(const std::string& text) override;
    // How a wipe ended, in the dialog's language.
    static QString messageOf(const WipeEnding& outcome);

    FreeSpacePresenter presenter_;
    // Whether the list shows volumes of the system's (not a test's own).
    bool listsMounted_ = true;
};

}  // namespace nirvok
