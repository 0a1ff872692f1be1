// Hands the paths a file manager gives to the window that is already open,
// so that a second hand-over adds to its list instead of opening a second
// window. The channel is a local socket in the user's runtime folder that
// only the user may connect to: whatever arrives through it only lists
// paths in the window, and a stranger must not be able to list any.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <functional>

namespace nirvok {

class HandOver : public QObject {
    Q_OBJECT
public:
    // The socket's path for this user (empty without a runtime folder).
    static QString socketPath();
    // Sends `paths` to a running window; true when one took them.
    static bool sendToRunningWindow(const QStringList& paths);
    // Listens for hand-overs; each arrives as the paths it carried (maybe
    // none: a second start without paths, which brings the window forward).
    bool listen(std::function<void(const QStringList&)> received);

private:
    QLocalServer server_;
    std::function<void(const QStringList&)> received_;
};

}  // namespace nirvok
