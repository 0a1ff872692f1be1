#include "ui/qt/ProgressWindow.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "sys/KVXi18n.h"

namespace nirvok {

namespace {

constexpr int kClientWidth = 383;
// The bar panel holds, from the top, the line saying where the work is
// (file, pass), the bar, and the estimate beside the cancel button.
constexpr int kDetailHeight = 18;
constexpr int kClientHeight = 101 + kDetailHeight;
constexpr int kStatusHeight = 29;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : TKVXForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint) {
    setObjectName("KVXProgressDialog");
    setWindowTitle(QString::fromStdString(TranslateText(kDefaultCaption)));
    setModal(false);
    QFont small = font();
    small.setPixelSize(11);  // the small dialog font the layout was made for
    setFont(small);

    pnlStatusText = new QFrame(this);
    pnlStatusText->setObjectName("pnlStatusText");
    pnlStatusText->setGeometry(0, 0, kClientWidth, kStatusHeight);
    lblStatus = new TKVXTruncatingLabel(pnlStatusText);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(5, 8, kClientWidth - 10, 16);

    pnlProgressBar = new QFrame(this);
    pnlProgressBar->setObjectName("pnlProgressBar");
    pnlProgressBar->setGeometry(0, kStatusHeight, kClientWidth, kClientHeight - kStatusHeight);
    lblDetail = new QLabel(pnlProgressBar);
    lblDetail->setObjectName("lblDetail");
    lblDetail->setGeometry(5, 8, 371, std::max(kDetailHeight - 2, fontMetrics().height()));
    pnlProgressBarPlaceholder = new QFrame(pnlProgressBar);
    pnlProgressBarPlaceholder->setGeometry(5, 10 + kDetailHeight, 371, 21);
    ClearPanel(pnlProgressBarPlaceholder);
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

    buildEstimateAndCancel();
    setFixedSize(kClientWidth, kClientHeight);
    paintTimer_.setSingleShot(true);
    QObject::connect(&paintTimer_, &QTimer::timeout, this, &ProgressWindow::paintState);
    // A window starts without the estimate and without the status panel;
    // each dialog's view then sets the state it wants.
    lblEstTimeRemaining->setText(QString::fromStdString(TranslateText(kUnknownTime)));
    lblEstTimeRemainText->hide();
    lblEstTimeRemaining->hide();
    setStatusPanelVisible(false);
    ClearPanel(pnlStatusText);
    ClearPanel(pnlProgressBar);
    DoCreate();
}

void ProgressWindow::buildEstimateAndCancel() {
    lblEstTimeRemainText = new QLabel(tr("Примерное время работы:"), pnlProgressBar);
    lblEstTimeRemainText->setObjectName("lblEstTimeRemainText");
    lblEstTimeRemainText->move(12, 40 + kDetailHeight);
    lblEstTimeRemainText->adjustSize();
    lblEstTimeRemaining = new QLabel(pnlProgressBar);
    lblEstTimeRemaining->setObjectName("lblEstTimeRemaining");
    // Right after the fixed text whatever the font's width, up to the button.
    const int estLeft = std::max(150, 12 + lblEstTimeRemainText->width() + 4);
    lblEstTimeRemaining->setGeometry(estLeft, 40 + kDetailHeight, 301 - 4 - estLeft,
                                     lblEstTimeRemainText->height());

    pbCancel = new QPushButton(tr("&Отмена"), pnlProgressBar);
    pbCancel->setObjectName("pbCancel");
    pbCancel->setGeometry(301, 37 + kDetailHeight, 75, 25);
    pbCancel->setDefault(true);
    pbCancel->setAutoDefault(true);
    QObject::connect(pbCancel, &QPushButton::clicked, this, [this] {
        if (onCancel) {
            onCancel();
        }
    });
}

void ProgressWindow::setStatusPanelVisible(bool visible) {
    // The window's height changes by the panel's; the bar panel moves with it.
    pnlStatusText->setVisible(visible);
    const int top = visible ? kStatusHeight : 0;
    pnlProgressBar->move(0, top);
    setFixedSize(kClientWidth, top + kClientHeight - kStatusHeight);
}

void ProgressWindow::centre() { centreOnScreen(this); }

void ProgressWindow::requestPaint() {
    if (!painted_.isValid() || painted_.elapsed() >= 40) {
        paintTimer_.stop();
        paintState();
    } else {
        paintSoon();
    }
}

void ProgressWindow::paintSoon() {
    if (!paintTimer_.isActive()) {
        const qint64 since = painted_.isValid() ? painted_.elapsed() : 40;
        paintTimer_.start(static_cast<int>(std::max<qint64>(0, 40 - since)));
    }
}

void ProgressWindow::paintState() {
    if (windowTitle() != state.caption) {
        setWindowTitle(state.caption);
    }
    if (pgbOverall->minimum() != state.min || pgbOverall->maximum() != state.max) {
        pgbOverall->setRange(state.min, state.max);
    }
    if (pgbOverall->value() != state.position) {
        pgbOverall->setValue(state.position);
    }
    if (lblEstTimeRemaining->isVisibleTo(this) != state.timeVisible) {
        lblEstTimeRemainText->setVisible(state.timeVisible);
        lblEstTimeRemaining->setVisible(state.timeVisible);
    }
    if (lblEstTimeRemaining->text() != state.timeText) {
        lblEstTimeRemaining->setText(state.timeText);
    }
    if (pnlStatusText->isVisibleTo(this) != state.statusVisible) {
        setStatusPanelVisible(state.statusVisible);
    }
    if (lblDetail->text() != state.detailText) {
        lblDetail->setText(state.detailText);
    }
    if (lblStatus->text() != state.statusText) {
        lblStatus->setText(state.statusText);
    }
    if (pbCancel->isEnabled() != state.cancelEnabled) {
        pbCancel->setEnabled(state.cancelEnabled);
    }
    painted_.start();
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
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

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // No close box: the operation frees its window when it ends. The
    // program's own close (at quit) goes through, or it would stop the quit.
    if (event->spontaneous()) {
        event->ignore();
    } else {
        TKVXForm::closeEvent(event);
    }
}

// The view a dialog drives: a window of the pool while the dialog lives.
// The state reaches the widgets at most 25 times a second: a run over many
// small files drives a window through thousands of states a second, and
// painting each would cost more than the writing itself. The last state is
// always painted, so each file's caption shows even when it takes a moment.
class QtProgressView : public ProgressView {
public:
    QtProgressView(ProgressWindowPool& pool, ProgressWindow* window) : pool_(pool), w_(window) {
        w_->state = ProgressWindow::State{};
        w_->state.caption = QString::fromStdString(TranslateText(kDefaultCaption));
        w_->state.timeText = QString::fromStdString(TranslateText(kUnknownTime));
    }
    ~QtProgressView() override { pool_.giveBack(w_); }
    QtProgressView(const QtProgressView&) = delete;
    QtProgressView& operator=(const QtProgressView&) = delete;

    void setCancelHandler(std::function<void()> onCancel) override { w_->onCancel = std::move(onCancel); }
    void setCaption(const std::string& caption) override {
        w_->state.caption = QString::fromStdString(caption);
    }
    void setBar(int min, int max, int position) override {
        w_->state.min = min;
        w_->state.max = max;
        w_->state.position = position;
    }
    void setTimeRemainingVisible(bool visible) override { w_->state.timeVisible = visible; }
    void setTimeRemainingText(const std::string& text) override {
        w_->state.timeText = QString::fromStdString(text);
    }
    void setStatusPanelVisible(bool visible) override { w_->state.statusVisible = visible; }
    void setStatusText(const std::string& text) override {
        w_->state.statusText = QString::fromStdString(text);
    }
    void setDetailText(const std::string& text) override {
        w_->state.detailText = QString::fromStdString(text);
    }
    void setCancelEnabled(bool enabled) override {
        w_->state.cancelEnabled = enabled;
        if (!enabled) {
            w_->pbCancel->setEnabled(false);  // at once: it was just pressed
        }
    }
    void show() override {
        w_->shownNow = true;
        if (!w_->isVisible()) {
            w_->paintState();
            w_->centre();
            w_->show();
            w_->raise();
            // Focused, so that Enter and Escape reach its cancel button.
            w_->activateWindow();
        } else {
            // Not now: the dialog names its file right after showing it.
            w_->paintSoon();
        }
    }
    // Painted by the message pump that follows every position update.
    void repaint() override {
        if (w_->shownNow) {
            w_->requestPaint();
        }
    }

private:
    ProgressWindowPool& pool_;
    ProgressWindow* w_;
};

std::unique_ptr<ProgressView> ProgressWindowPool::createView(QWidget* parent) {
    ProgressWindow* window = idle_.data();
    idle_ = nullptr;
    if (window != nullptr && window->parentWidget() != parent) {
        delete window;  // one of another dialog's
        window = nullptr;
    }
    if (window == nullptr) {
        window = new ProgressWindow(parent);
    }
    window->shownNow = false;
    last_ = window;
    hideSoon();
    return std::make_unique<QtProgressView>(*this, window);
}

void ProgressWindowPool::giveBack(ProgressWindow* window) {
    window->onCancel = nullptr;
    window->shownNow = false;
    if (idle_ != nullptr && idle_ != window) {
        delete idle_.data();  // keep one spare window only
    }
    idle_ = window;
    hideSoon();
}

void ProgressWindowPool::hideSoon() {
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

ProgressWindowPool::~ProgressWindowPool() { delete idle_.data(); }

}  // namespace nirvok
