// The desktop front end: the facade filled in with Qt (message pump, cursor,
// message boxes, progress windows).
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/Application.h"
#include "ui/KVXDialogs.h"
#include "ui/qt/ProgressWindow.h"

namespace nirvok {

class QtFrontEnd : public FrontEnd {
public:
    // Registers itself for its lifetime.
    QtFrontEnd();
    ~QtFrontEnd() override;
    QtFrontEnd(const QtFrontEnd&) = delete;
    QtFrontEnd& operator=(const QtFrontEnd&) = delete;

    void processMessages() override;
    void cursorChanged(TCursor cursor) override;
    bool taskDialogAvailable() override { return taskDialogs; }
    int showTaskDialog(const TaskDialogRequest& request) override;
    int messageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                   int helpContext) override;
    std::unique_ptr<ProgressView> createProgressView() override;

    ProgressWindowPool& progressWindows() { return pool_; }

    // The window that message boxes and progress windows belong to when no
    // modal dialog is open: the main window, which stays on top, so that
    // they are stacked above it and not hidden behind it.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    // The open modal dialog, else the main window (or null).
    QWidget* dialogParent() const;

    // False: messages take the standard message dialog instead.
    bool taskDialogs = true;
    // For tests: answers messages instead of showing them.
    std::function<int(const TaskDialogRequest&)> taskDialogHook;
    std::function<int(const std::string&, TMsgDlgType)> messageDlgHook;

private:
    ProgressWindowPool pool_;
    QElapsedTimer pumped_;
    QPointer<QWidget> mainWindow_;
};

}  // namespace nirvok
