#include "ui/qt/ProgressWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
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
    resetState();
    DoCreate();
}

void TProgressWindow::resetState() {
    setWindowTitle("Ход работы");
    pgbOverall->setValue(0);
    lblStatus->clear();
    lblEstTimeRemaining->setText("<unknown>");
    lblEstTimeRemainText->hide();
    lblEstTimeRemaining->hide();
    pbCancel->setEnabled(true);
    pnlStatusText->show();
    setStatusPanelVisible(false);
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
class QtProgressView : public TProgressView {
public:
    QtProgressView(TProgressWindowPool& pool, TProgressWindow* window) : pool_(pool), w_(window) {}
    ~QtProgressView() override { pool_.giveBack(w_); }
    QtProgressView(const QtProgressView&) = delete;
    QtProgressView& operator=(const QtProgressView&) = delete;

    void setCancelHandler(std::function<void()> onCancel) override { w_->onCancel = std::move(onCancel); }
    void setCaption(const std::string& caption) override {
        w_->setWindowTitle(QString::fromStdString(caption));
    }
    void setBar(int min, int max, int position) override {
        if (w_->pgbOverall->minimum() != min || w_->pgbOverall->maximum() != max) {
            w_->pgbOverall->setRange(min, max);
        }
        w_->pgbOverall->setValue(position);
    }
    void setTimeRemainingVisible(bool visible) override {
        w_->lblEstTimeRemainText->setVisible(visible);
        w_->lblEstTimeRemaining->setVisible(visible);
    }
    void setTimeRemainingText(const std::string& text) override {
        w_->lblEstTimeRemaining->setText(QString::fromStdString(text));
    }
    void setStatusPanelVisible(bool visible) override { w_->setStatusPanelVisible(visible); }
    void setStatusText(const std::string& text) override {
        w_->lblStatus->setText(QString::fromStdString(text));
    }
    void setCancelEnabled(bool enabled) override { w_->pbCancel->setEnabled(enabled); }
    void show() override {
        w_->shownNow = true;
        if (!w_->isVisible()) {
            w_->centre();
            w_->show();
        }
        w_->raise();
    }
    // Painted by the message pump that follows every position update.
    void repaint() override { w_->update(); }

private:
    TProgressWindowPool& pool_;
    TProgressWindow* w_;
};

std::unique_ptr<TProgressView> TProgressWindowPool::createView() {
    TProgressWindow* window = idle_;
    idle_ = nullptr;
    if (window == nullptr) {
        window = new TProgressWindow();
    } else {
        window->resetState();
    }
    window->shownNow = false;
    last_ = window;
    hideSoonUnlessShown(window);
    return std::make_unique<QtProgressView>(*this, window);
}

void TProgressWindowPool::giveBack(TProgressWindow* window) {
    window->onCancel = nullptr;
    window->shownNow = false;
    if (idle_ != nullptr) {
        delete idle_;  // keep one spare window only
    }
    idle_ = window;
    hideSoonUnlessShown(window);
}

void TProgressWindowPool::hideSoonUnlessShown(TProgressWindow* window) {
    // A moment later, unless an operation showed it again meanwhile (as the
    // next file of a folder does), so the window neither flickers nor stays.
    QPointer<TProgressWindow> guard(window);
    QTimer::singleShot(150, window, [guard] {
        if (guard && !guard->shownNow) {
            guard->hide();
        }
    });
}

TProgressWindowPool::~TProgressWindowPool() { delete idle_; }

}  // namespace nirvok
