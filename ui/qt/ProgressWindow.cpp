#include "ui/qt/ProgressWindow.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

namespace nirvok {

namespace {

constexpr int kClientWidth = 383;
constexpr int kClientHeight = 101;
constexpr int kStatusHeight = 29;

}  // namespace

TProgressWindow::TProgressWindow(QWidget* parent)
    : TKVXForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) {
    setObjectName("KVXProgressDialog");
    setWindowTitle("Ход работы");
    setModal(false);
    QFont small = font();
    small.setPixelSize(11);  // the small dialog font the layout was made for
    setFont(small);

    pnlStatusText = new QWidget(this);
    pnlStatusText->setObjectName("pnlStatusText");
    pnlStatusText->setGeometry(0, 0, kClientWidth, kStatusHeight);
    lblStatus = new TKVXTruncatingLabel(pnlStatusText);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(5, 8, kClientWidth - 10, 16);

    pnlProgressBar = new QWidget(this);
    pnlProgressBar->setObjectName("pnlProgressBar");
    pnlProgressBar->setGeometry(0, kStatusHeight, kClientWidth, kClientHeight - kStatusHeight);
    pnlProgressBarPlaceholder = new QWidget(pnlProgressBar);
    pnlProgressBarPlaceholder->setGeometry(5, 10, 371, 21);
    pgbOverall = new QProgressBar(pnlProgressBarPlaceholder);
    pgbOverall->setObjectName("pgbOverall");
    pgbOverall->setGeometry(0, 0, 371, 21);
    pgbOverall->setRange(0, 100);
    pgbOverall->setValue(0);
    pgbOverall->setTextVisible(false);
    pgbIndeterminate = new TKVProgressBarIndeterminate(pnlProgressBarPlaceholder);
    pgbIndeterminate->setGeometry(0, 0, 371, 21);
    pgbIndeterminate->SetMarqueeUpdate(200);
    pgbIndeterminate->SetMarquee(false);
    pgbIndeterminate->hide();

    lblEstTimeRemainText = new QLabel("Примерное время работы:", pnlProgressBar);
    lblEstTimeRemainText->setObjectName("lblEstTimeRemainText");
    lblEstTimeRemainText->move(12, 40);
    lblEstTimeRemainText->adjustSize();
    lblEstTimeRemaining = new QLabel(pnlProgressBar);
    lblEstTimeRemaining->setObjectName("lblEstTimeRemaining");
    // Right after the fixed text whatever the font's width, up to the button.
    const int estLeft = std::max(150, 12 + lblEstTimeRemainText->width() + 4);
    lblEstTimeRemaining->setGeometry(estLeft, 40, 301 - 4 - estLeft, lblEstTimeRemainText->height());

    pbCancel = new QPushButton("&Отмена", pnlProgressBar);
    pbCancel->setObjectName("pbCancel");
    pbCancel->setGeometry(301, 37, 75, 25);
    pbCancel->setDefault(true);
    pbCancel->setAutoDefault(true);
    QObject::connect(pbCancel, &QPushButton::clicked, this, [this] {
        if (onCancel) {
            onCancel();
        }
    });
    setFixedSize(kClientWidth, kClientHeight);
    // A window starts without the estimate and without the status panel;
    // each dialog's view then sets the state it wants.
    lblEstTimeRemaining->setText("<unknown>");
    lblEstTimeRemainText->hide();
    lblEstTimeRemaining->hide();
    setStatusPanelVisible(false);
    DoCreate();
}

void TProgressWindow::setStatusPanelVisible(bool visible) {
    // The window's height changes by the panel's; the bar panel moves with it.
    pnlStatusText->setVisible(visible);
    const int top = visible ? kStatusHeight : 0;
    pnlProgressBar->move(0, top);
    setFixedSize(kClientWidth, top + kClientHeight - kStatusHeight);
}

void TProgressWindow::centre() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TProgressWindow::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape press the cancel button, as long as it is enabled.
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (pbCancel->isEnabled()) {
            pbCancel->click();
        }
        event->accept();
        return;
    }
    TKVXForm::keyPressEvent(event);
}

void TProgressWindow::closeEvent(QCloseEvent* event) {
    // No close box: the operation frees its window when it ends.
    event->ignore();
}

// The view a dialog drives: a window of the pool while the dialog lives.
// The window's state is kept here and reaches the widgets when the window
// is painted, at most 25 times a second: a run over many small files drives
// a window through thousands of states a second, and painting each would
// cost more than the writing itself. Each dialog starts from a fresh state.
class QtProgressView : public TProgressView {
public:
    QtProgressView(TProgressWindowPool& pool, TProgressWindow* window) : pool_(pool), w_(window) {}
    ~QtProgressView() override { pool_.giveBack(w_); }
    QtProgressView(const QtProgressView&) = delete;
    QtProgressView& operator=(const QtProgressView&) = delete;

    void setCancelHandler(std::function<void()> onCancel) override { w_->onCancel = std::move(onCancel); }
    void setCaption(const std::string& caption) override { set(state_.caption, QString::fromStdString(caption)); }
    void setBar(int min, int max, int position) override {
        set(state_.min, min);
        set(state_.max, max);
        set(state_.position, position);
    }
    void setTimeRemainingVisible(bool visible) override { set(state_.timeVisible, visible); }
    void setTimeRemainingText(const std::string& text) override {
        set(state_.timeText, QString::fromStdString(text));
    }
    void setStatusPanelVisible(bool visible) override { set(state_.statusVisible, visible); }
    void setStatusText(const std::string& text) override {
        set(state_.statusText, QString::fromStdString(text));
    }
    void setCancelEnabled(bool enabled) override {
        set(state_.cancelEnabled, enabled);
        if (!enabled) {
            w_->pbCancel->setEnabled(false);  // at once: it was just pressed
        }
    }
    void show() override {
        w_->shownNow = true;
        if (!w_->isVisible()) {
            flush();
            w_->centre();
            w_->show();
            w_->raise();
        } else {
            repaint();
        }
    }
    // Painted by the message pump that follows every position update.
    void repaint() override {
        if (dirty_ && w_->shownNow && (!painted_.isValid() || painted_.elapsed() >= 40)) {
            flush();
        }
    }

private:
    struct State {
        QString caption = "Ход работы";
        int min = 0;
        int max = 100;
        int position = 0;
        bool timeVisible = false;
        QString timeText = "<unknown>";
        bool statusVisible = false;
        QString statusText;
        bool cancelEnabled = true;
    };

    template <typename T>
    void set(T& field, const T& value) {
        if (field != value) {
            field = value;
            dirty_ = true;
        }
    }

    void flush() {
        if (w_->windowTitle() != state_.caption) {
            w_->setWindowTitle(state_.caption);
        }
        if (w_->pgbOverall->minimum() != state_.min || w_->pgbOverall->maximum() != state_.max) {
            w_->pgbOverall->setRange(state_.min, state_.max);
        }
        if (w_->pgbOverall->value() != state_.position) {
            w_->pgbOverall->setValue(state_.position);
        }
        if (w_->lblEstTimeRemaining->isVisibleTo(w_) != state_.timeVisible) {
            w_->lblEstTimeRemainText->setVisible(state_.timeVisible);
            w_->lblEstTimeRemaining->setVisible(state_.timeVisible);
        }
        if (w_->lblEstTimeRemaining->text() != state_.timeText) {
            w_->lblEstTimeRemaining->setText(state_.timeText);
        }
        if (w_->pnlStatusText->isVisibleTo(w_) != state_.statusVisible) {
            w_->setStatusPanelVisible(state_.statusVisible);
        }
        if (w_->lblStatus->text() != state_.statusText) {
            w_->lblStatus->setText(state_.statusText);
        }
        if (w_->pbCancel->isEnabled() != state_.cancelEnabled) {
            w_->pbCancel->setEnabled(state_.cancelEnabled);
        }
        dirty_ = false;
        painted_.start();
    }

    TProgressWindowPool& pool_;
    TProgressWindow* w_;
    State state_;
    bool dirty_ = true;
    QElapsedTimer painted_;
};

std::unique_ptr<TProgressView> TProgressWindowPool::createView() {
    TProgressWindow* window = idle_;
    idle_ = nullptr;
    if (window == nullptr) {
        window = new TProgressWindow();
    }
    window->shownNow = false;
    last_ = window;
    hideSoon();
    return std::make_unique<QtProgressView>(*this, window);
}

void TProgressWindowPool::giveBack(TProgressWindow* window) {
    window->onCancel = nullptr;
    window->shownNow = false;
    if (idle_ != nullptr && idle_ != window) {
        if (last_ == idle_) {
            last_ = nullptr;
        }
        delete idle_;  // keep one spare window only
    }
    idle_ = window;
    hideSoon();
}

void TProgressWindowPool::hideSoon() {
    // A moment later, windows that no operation shows are hidden; the next
    // file of a folder takes the window before that, so it never flickers.
    if (!hideTimer_) {
        hideTimer_ = std::make_unique<QTimer>();
        hideTimer_->setSingleShot(true);
        QObject::connect(hideTimer_.get(), &QTimer::timeout, [this] {
            if (idle_ != nullptr && idle_->isVisible()) {
                idle_->hide();
            }
            if (last_ != nullptr && last_ != idle_ && !last_->shownNow && last_->isVisible()) {
                last_->hide();
            }
        });
    }
    hideTimer_->start(150);
}

TProgressWindowPool::~TProgressWindowPool() {
    if (last_ == idle_) {
        last_ = nullptr;
    }
    delete idle_;
}

}  // namespace nirvok
