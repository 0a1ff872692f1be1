#include "ui/qt/KVXControls.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QWindow>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <vector>

#include "ui/KVXStdCtrls.h"

namespace nirvok {

TKVXForm::TKVXForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TKVXForm::DoCreate() {
    FormCreate();
    // The per-form translation hook: the program shows its texts as built.
    giveMnemonics(this);
}

void TKVXForm::keyPressEvent(QKeyEvent* event) {
    if (!pressFocusedButton(this, event)) {
        QDialog::keyPressEvent(event);
    }
}

QChar mnemonicKey(QChar letter) {
    // The Russian layout (JCUKEN) over the Latin keys (QWERTY), place by place.
    static const QString cyrillic = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
    static const QString latin = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");
    const QChar upper = letter.toUpper();
    const auto at = cyrillic.indexOf(upper);
    return at >= 0 ? latin[at] : upper;
}

QChar mnemonicOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (caption[i + 1] != '&') {
                return caption[i + 1];
            }
            ++i;  // "&&" draws one ampersand
        }
    }
    return {};
}

namespace {

// A control that takes an Alt+letter key from its caption: a button with a
// caption, or a label that hands the focus to its buddy.
struct Captioned {
    QWidget* widget;
    QString caption;
    bool iconOnly = false;
};

std::vector<Captioned> captionedControls(QWidget* window) {
    std::vector<Captioned> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) {
            continue;  // a window of its own, with keys of its own
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            out.push_back({w, button->text()});
            if (button->text().isEmpty() && button->shortcut().isEmpty()) {
                // An icon: its name chooses the letter, its hint tells it.
                out.back().caption = button->accessibleName().isEmpty() ? button->toolTip() : button->accessibleName();
                out.back().iconOnly = true;
            }
        } else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy() != nullptr) {
            out.push_back({w, label->text()});
        }
    }
    return out;
}

void setCaption(const Captioned& control, qsizetype at) {
    QWidget* widget = control.widget;
    if (control.iconOnly) {
        auto* button = static_cast<QAbstractButton*>(widget);
        button->setShortcut(QKeySequence(QStringLiteral("Alt+") + control.caption[at].toUpper()));
        if (!button->toolTip().isEmpty()) {
            button->setToolTip(QString("%1 (%2)").arg(button->toolTip(),
                                                      button->shortcut().toString(QKeySequence::NativeText)));
        }
        return;
    }
    const QString caption = QString(control.caption).insert(at, '&');
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(caption);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(caption);
    }
}

// Where to put the mark in `caption`: a word's first letter before any
// other, and only on a key not yet taken; -1 when every letter's key is.
qsizetype mnemonicPlace(const QString& caption, const QSet<QChar>& taken) {
    for (const bool wordStartsOnly : {true, false}) {
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption[i];
            const bool wordStart = i == 0 || !caption[i - 1].isLetterOrNumber();
            if (c.isLetterOrNumber() && (wordStart || !wordStartsOnly) && !taken.contains(mnemonicKey(c))) {
                return i;
            }
        }
    }
    return -1;
}

}  // namespace

void giveMnemonics(QWidget* window) {
    const std::vector<Captioned> controls = captionedControls(window);
    QSet<QChar> taken;
    for (const Captioned& c : controls) {
        if (const QChar letter = c.iconOnly ? QChar() : mnemonicOf(c.caption); !letter.isNull()) {
            taken.insert(mnemonicKey(letter));
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(c.widget)) {
            const QKeyCombination key = button->shortcut()[0];
            if (key.keyboardModifiers() == Qt::AltModifier) {
                taken.insert(mnemonicKey(QChar(static_cast<char16_t>(key.key()))));
            }
        }
    }
    for (const Captioned& c : controls) {
        if (c.caption.isEmpty() || (!c.iconOnly && !mnemonicOf(c.caption).isNull())) {
            continue;
        }
        const qsizetype at = mnemonicPlace(c.caption, taken);
        if (at >= 0) {
            taken.insert(mnemonicKey(c.caption[at]));
            setCaption(c, at);
        }
    }
}

bool pressFocusedButton(QWidget* window, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    QWidget* focused = window->focusWidget();
    if (qobject_cast<QPushButton*>(focused) == nullptr && qobject_cast<QToolButton*>(focused) == nullptr) {
        return false;
    }
    auto* button = static_cast<QAbstractButton*>(focused);
    if (!button->isEnabled() || !button->isVisible()) {
        return false;
    }
    button->click();  // as a push button takes its own Enter
    event->accept();
    return true;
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
