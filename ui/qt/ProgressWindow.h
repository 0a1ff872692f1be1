// The window of TKVXProgressDialog: a small always-on-top tool window with a
// caption, a bar, the estimated time left and a cancel button.
#pragma once

#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/KVXProgressDlg.h"
#include "ui/qt/KVXControls.h"

namespace nirvok {

class TProgressWindow : public TKVXForm {
    Q_OBJECT
public:
    explicit TProgressWindow(QWidget* parent = nullptr);

    QWidget* pnlStatusText = nullptr;
    TKVXTruncatingLabel* lblStatus = nullptr;
    QWidget* pnlProgressBar = nullptr;
    QWidget* pnlProgressBarPlaceholder = nullptr;
    QProgressBar* pgbOverall = nullptr;
    TKVProgressBarIndeterminate* pgbIndeterminate = nullptr;
    QLabel* lblEstTimeRemainText = nullptr;
    QLabel* lblEstTimeRemaining = nullptr;
    QPushButton* pbCancel = nullptr;

    std::function<void()> onCancel;
    // True once the dialog that drives it now has shown it.
    bool shownNow = false;

    void setStatusPanelVisible(bool visible);
    void centre();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// Hands out progress windows, keeping one free window to reuse: a folder
// run opens a window per file, and a new native window each time would make
// small files slow and the screen flicker.
class TProgressWindowPool {
public:
    std::unique_ptr<TProgressView> createView();
    // The window most recently handed out (for tests).
    TProgressWindow* lastWindow() const { return last_; }
    ~TProgressWindowPool();

private:
    friend class QtProgressView;
    void giveBack(TProgressWindow* window);
    void hideSoon();

    TProgressWindow* idle_ = nullptr;
    TProgressWindow* last_ = nullptr;
    std::unique_ptr<QTimer> hideTimer_;
};

}  // namespace nirvok
