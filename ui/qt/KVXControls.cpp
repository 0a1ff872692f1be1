#include "ui/qt/KVXControls.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>

#include "ui/KVXStdCtrls.h"

namespace nirvok {

TKVXForm::TKVXForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TKVXForm::DoCreate() {
    FormCreate();
    // The per-form translation hook: the program shows its texts as built.
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QPoint middle = screen->availableGeometry().center();
        window->setGeometry(QRect(middle - QPoint(window->width() / 2, window->height() / 2), window->size()));
    }
}

QString TKVXTruncatingLabel::GetLabelText() const {
    const QFontMetrics metrics(font());
    return QString::fromStdString(TruncateLabelText(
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

TKVProgressBarIndeterminate::TKVProgressBarIndeterminate(QWidget* parent) : QProgressBar(parent) {}

void TKVProgressBarIndeterminate::SetMarquee(bool on) {
    marquee_ = on;
    // A range of 0..0 is Qt's busy bar; the style animates it at its own pace.
    if (on) {
        setRange(0, 0);
    } else {
        setRange(0, 100);
    }
}

}  // namespace nirvok
