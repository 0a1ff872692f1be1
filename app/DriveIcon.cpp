#include "app/DriveIcon.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace nirvok {

namespace {

class DriveIconEngine : public QIconEngine {
public:
    explicit DriveIconEngine(Volume::Kind kind) : kind_(kind) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Drawn on a square of 16 units in the middle of `rect`.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 16, side / 16);
        const bool disabled = mode == QIcon::Disabled;
        const QColor edge = disabled ? QColor(150, 150, 150) : QColor(64, 64, 72);
        const QColor light = disabled ? QColor(225, 225, 225) : QColor(236, 238, 242);
        const QColor dark = disabled ? QColor(190, 190, 190) : QColor(160, 166, 178);
        const QColor lamp = disabled ? QColor(170, 170, 170) : QColor(40, 170, 60);
        QPen pen(edge, 0.8);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        switch (kind_) {
            case Volume::Kind::optical: {
                QRadialGradient disc(8, 8, 7.2);
                disc.setColorAt(0.2, light);
                disc.setColorAt(1, dark);
                painter->setBrush(disc);
                painter->drawEllipse(QPointF(8, 8), 7.1, 7.1);
                painter->setBrush(Qt::white);
                painter->drawEllipse(QPointF(8, 8), 1.8, 1.8);
                break;
            }
            case Volume::Kind::removable: {
                painter->setBrush(dark);
                painter->drawRect(QRectF(6, 1, 4, 4));
                painter->setBrush(vertical(light, dark));
                painter->drawRoundedRect(QRectF(4, 5, 8, 10), 1.5, 1.5);
                painter->setPen(Qt::NoPen);
                painter->setBrush(lamp);
                painter->drawEllipse(QPointF(8, 12.5), 1, 1);
                break;
            }
            case Volume::Kind::fixed: {
                painter->setBrush(vertical(light, dark));
                painter->drawRoundedRect(QRectF(1, 3, 14, 10), 1.5, 1.5);
                painter->drawLine(QPointF(3, 10.5), QPointF(10, 10.5));
                painter->setPen(Qt::NoPen);
                painter->setBrush(lamp);
                painter->drawEllipse(QPointF(12.5, 10.5), 0.9, 0.9);
                break;
            }
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }

    // Drawn for the screen's scale, not enlarged from a small picture.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap out(size * scale);
        out.fill(Qt::transparent);
        {
            QPainter painter(&out);
            paint(&painter, QRect(QPoint(), out.size()), mode, state);
        }
        out.setDevicePixelRatio(scale);
        return out;
    }

    QIconEngine* clone() const override { return new DriveIconEngine(kind_); }

private:
    static QLinearGradient vertical(const QColor& top, const QColor& bottom) {
        QLinearGradient g(0, 0, 0, 16);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        return g;
    }

    Volume::Kind kind_;
};

}  // namespace

QIcon driveIcon(Volume::Kind kind) { return QIcon(new DriveIconEngine(kind)); }

}  // namespace nirvok
