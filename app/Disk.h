// TForm2, the free-space dialog: explains the wipe, offers the mounted
// volumes and wipes the free space of the chosen one. It draws what its
// presenter (FreeSpacePresenter) says and forwards its events to it.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QString>
#include <optional>
#include <vector>

#include "engine/Shredder.h"
#include "front/FreeSpacePresenter.h"
#include "ui/qt/KVXControls.h"

namespace nirvok {

// The mounted file systems as Qt reports them, with what the presenter
// needs to know of each.
std::vector<MountedVolume> mountedVolumes();

class TForm2 : public TKVXForm, private FreeSpaceView {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    void Button1Click();
    // Closing the dialog (Escape, the close button) during a wipe cancels it.
    void reject() override;
    bool wiping() const { return presenter_.wiping(); }
    // Adds a volume to the drop-down and selects it (tests, and folders the
    // list does not show).
    void addVolume(const Volume& volume, bool select) override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* DriveComboBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    // «Сохранить отчёт…»: on once a wipe has left its report.
    QToolButton* SaveReportButton = nullptr;
    TShredder Shredder1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // FreeSpaceView: what the presenter has the dialog show.
    void setWipeEnabled(bool enabled) override;
    void workStarted() override {}  // the button, off meanwhile, says it
    bool isActive() override { return isActiveWindow(); }
    void notifyWipeOutcome(ShredResult result, const std::vector<std::string>& notes) override;
    void showWipeOutcome(ShredResult result, const std::vector<std::string>& notes) override;
    void setSaveReportEnabled(bool enabled) override { SaveReportButton->setEnabled(enabled); }
    std::optional<ReportTarget> askReportFile() override;
    std::string writeCertificate(const std::string& path, const std::string& report) override;
    void showErrorText(const std::string& text) override;
    // How a wipe ended, in the dialog's language.
    static QString headlineOf(ShredResult result);

    FreeSpacePresenter presenter_;
};

}  // namespace nirvok
