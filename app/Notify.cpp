#include "app/Notify.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

#include "ui/Application.h"

namespace nirvok {

bool notifyDesktop(const QString& summary, const QString& body) {
    // Called without asking first whether the service is there: a bus may
    // start one on the call.
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "Notify");
    call << QString::fromStdString(Application().Title()) << uint{0} << QString("nirvok") << summary << body << QStringList()
         << QVariantMap() << int{-1};
    const QDBusReply<uint> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    return reply.isValid();
}

}  // namespace nirvok
