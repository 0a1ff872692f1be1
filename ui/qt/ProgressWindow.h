// The window of TKVXProgressDialog: a small always-on-top tool window with a
// caption, a bar, the estimated time left and a cancel button.
#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/KVXProgressDlg.h"
#include "ui/qt/KVXControls.h"

namespace nirvok {

class ProgressWindow : public TKVXForm {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    QFrame* pnlStatusText = nullptr;
    TKVXTruncatingLabel* lblStatus = nullptr;
    QFrame* pnlProgressBar = nullptr;
    // Where the work is: the file of a folder and the pass.
    QLabel* lblDetail = nullptr;
    QFrame* pnlProgressBarPlaceholder = nullptr;
    QProgressBar* pgbOverall = nullptr;
    TKVProgressBarIndeterminate* pgbIndeterminate = nullptr;
    QLabel* lblEstTimeRemainText = nullptr;
    QLabel* lblEstTimeRemaining = nullptr;
    QPushButton* pbCancel = nullptr;

    // What the window should show. Views write here; the widgets follow at
    // most 25 times a second, and at the latest 40 ms after the last change.
    struct State {
        QString caption = kDefaultCaption;
        int min = 0;
        int max = 100;
        int position = 0;
        bool timeVisible = false;
        QString timeText = kUnknownTime;
        bool statusVisible = false;
        QString statusText;
        QString detailText;
        bool cancelEnabled = true;
    };
    State state;

    std::function<void()> onCancel;
    // True once the dialog that drives it now has shown it.
    bool shownNow = false;

    void setStatusPanelVisible(bool visible);
    void centre();
    // Paints the state now when the last paint is 40 ms old, else soon.
    void requestPaint();
    // Paints the state at the next pump, or 40 ms after the last paint.
    void paintSoon();
    // Brings the state to the widgets.
    void paintState();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The estimate's labels and the cancel button, below the bar.
    void buildEstimateAndCancel();

    QElapsedTimer painted_;
    QTimer paintTimer_;
};

// Hands out progress windows, keeping one free window to reuse: a folder
// run opens a window per file, and a new native window each time would make
// small files slow and the screen flicker.
class ProgressWindowPool {
public:
    // A view on a window owned by `parent` (null: a window of its own). A
    // window above the main window, or inside the modal dialog that started
    // the work, takes the user's clicks and keys; one without a parent would
    // sit behind them, blocked.
    std::unique_ptr<ProgressView> createView(QWidget* parent);
    // The window most recently handed out (for tests).
    ProgressWindow* lastWindow() const { return last_.data(); }
    ~ProgressWindowPool();

private:
    friend class QtProgressView;
    void giveBack(ProgressWindow* window);
    void hideSoon();

    // Guarded: a window dies with the dialog it belongs to.
    QPointer<ProgressWindow> idle_;
    QPointer<ProgressWindow> last_;
    std::unique_ptr<QTimer> hideTimer_;
};

}  // namespace nirvok
