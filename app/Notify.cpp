#include "app/Notify.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariantMap>

namespace nirvok {

bool NotifyDesktop(const QString& summary, const QString& body) {
    QDBusInterface service("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", QDBusConnection::sessionBus());
    if (!service.isValid()) {
        return false;
    }
    const QDBusReply<uint> reply = service.call("Notify", QString("Нирвок"), uint{0}, QString("nirvok"),
                                                summary, body, QStringList(), QVariantMap(), int{-1});
    return reply.isValid();
}

void WorkNotice::finished(const QString& summary, const QString& body) const {
    if (timer_.elapsed() >= kNotifyAfterMs && (window_ == nullptr || !window_->isActiveWindow())) {
        (void)NotifyDesktop(summary, body);
    }
}

}  // namespace nirvok
