#include "ui/qt/KVXControls.h"

#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QStyle>
#include <QStyleOption>

#include "ui/KVXStdCtrls.h"

namespace nirvok {

TKVXForm::TKVXForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TKVXForm::DoCreate() {
    FormCreate();
    // The per-form translation hook: the program shows its texts as built.
}

namespace {

const QScreen* screenOf(const QWidget* window) {
    const QScreen* screen = window->screen();
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// The frame `window` has, or will have: its own once it is on the screen;
// before, that of the nearest window it belongs to that is.
QMargins frameOf(const QWidget* window) {
    for (const QWidget* w = window; w != nullptr; w = w->parentWidget()) {
        if (const QWindow* handle = w->window()->windowHandle(); handle != nullptr && handle->isExposed()) {
            return handle->frameMargins();
        }
    }
    return {};
}

}  // namespace

void centreOnScreen(QWidget* window) {
    if (const QScreen* screen = screenOf(window)) {
        const QRect area = screen->availableGeometry();
        const QMargins frame = frameOf(window);
        const QSize outer = window->size().grownBy(frame);
        const QPoint middle = area.center();
        const QPoint corner(std::max(area.left(), middle.x() - outer.width() / 2),
                            std::max(area.top(), middle.y() - outer.height() / 2));
        window->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), window->size()));
    }
}

QSize fittingSize(const QWidget* window, QSize wanted) {
    if (const QScreen* screen = screenOf(window)) {
        const QSize room = screen->availableGeometry().size().shrunkBy(frameOf(window));
        return wanted.boundedTo(room).expandedTo(window->minimumSize());
    }
    return wanted;
}

namespace {

class FitWhenFramed : public QObject {
public:
    FitWhenFramed(QWidget* window, QWindow* handle) : QObject(window), window_(window), handle_(handle) {
        handle_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && handle_->isExposed()) {
            handle_->removeEventFilter(this);
            deleteLater();
            fit();
        }
        return false;
    }

private:
    void fit() {
        const QScreen* screen = screenOf(window_);
        if (screen == nullptr) {
            return;
        }
        const QRect area = screen->availableGeometry();
        const QMargins frame = handle_->frameMargins();
        if (window_->minimumSize() != window_->maximumSize()) {
            window_->resize(window_->size().boundedTo(area.size().shrunkBy(frame)).expandedTo(window_->minimumSize()));
        }
        const QRect outer = window_->geometry().marginsAdded(frame);
        QPoint corner = outer.topLeft();
        corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - outer.width())));
        corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - outer.height())));
        if (corner != outer.topLeft()) {
            window_->setGeometry(window_->geometry().translated(corner - outer.topLeft()));
        }
    }

    QWidget* window_;
    QWindow* handle_;
};

}  // namespace

void fitWhenFramed(QWidget* window) {
    if (QWindow* handle = window->windowHandle(); handle != nullptr && !handle->isExposed()) {
        new FitWhenFramed(window, handle);  // owned by the window, gone once it has fitted it
    }
}

QString TKVXTruncatingLabel::GetLabelText() const {
    const QFontMetrics metrics(font());
    return QString::fromStdString(truncateLabelText(
        text().toStdString(), contentsRect().width(),
        [&](const std::string& s) { return metrics.horizontalAdvance(QString::fromStdString(s)); }));
}

void TKVXTruncatingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), option.palette,
                          isEnabled(), GetLabelText(), foregroundRole());
}

void ClearPanel(QFrame* panel) {
    // A frame has no caption of its own to empty.
    panel->setFrameShape(QFrame::NoFrame);
    panel->setFrameShadow(QFrame::Plain);
    panel->setLineWidth(0);
    panel->setMidLineWidth(0);
}

TKVProgressBarIndeterminate::TKVProgressBarIndeterminate(QWidget* parent) : QProgressBar(parent) {
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        ++step_;
        update();
    });
}

void TKVProgressBarIndeterminate::SetMarquee(bool on) {
    marquee_ = on;
    step_ = 0;
    if (on) {
        timer_.start(std::max(1, marqueeUpdate_));
    } else {
        timer_.stop();
    }
    update();
}

void TKVProgressBarIndeterminate::paintEvent(QPaintEvent* event) {
    if (!marquee_) {
        QProgressBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    // A block a quarter of the groove wide, sweeping left to right in 20 steps.
    const QRect groove = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    const int block = std::max(1, groove.width() / 4);
    const int travel = groove.width() + block;
    const int left = groove.left() - block + (step_ % 20) * travel / 20;
    painter.fillRect(QRect(left, groove.top(), block, groove.height()).intersected(groove),
                     palette().highlight());
}

}  // namespace nirvok
