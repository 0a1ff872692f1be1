// Hands the paths a file manager gives to the window that is already open,
// so that a second hand-over adds to its list instead of opening a second
// window. The channel is a local socket in the user's runtime folder, which
// only the user may enter: whatever arrives through it only lists paths in
// the window, and a stranger must not be able to list any.
//
// The window that listens owns the socket for as long as it is open; no
// other start takes it from a window that answers on it. A socket nobody
// answers on any more (left by a window that was killed) is taken over.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <functional>

namespace nirvok {

class HandOver : public QObject {
    Q_OBJECT
public:
    // How long a start waits for the open window to take its paths.
    static constexpr int kAnswerTimeoutMs = 5000;

    // The socket's path for this user (empty without a runtime folder).
    static QString socketPath();

    struct Sent {
        enum class Outcome {
            taken,     // the open window listed the paths
            noWindow,  // no window listens: this start opens the window
            noAnswer,  // a window listens but did not take them in time
            unusable,  // the socket cannot be used; `reason` says why
        } outcome = Outcome::noWindow;
        QString reason;  // for noAnswer and unusable, in the windows' language
    };
    // Sends `paths` to a running window listening on `socketFile`.
    static Sent sendToRunningWindow(const QStringList& paths, const QString& socketFile = socketPath(),
                                    int timeoutMs = kAnswerTimeoutMs);

    struct Listening {
        enum class Outcome {
            listening,    // hand-overs come to this window
            otherWindow,  // another window answers on the socket and keeps it
            unusable,     // `reason` says why
        } outcome = Outcome::unusable;
        QString reason;
    };
    // Listens on `socketFile` for hand-overs; each arrives as the paths it
    // carried (maybe none: a second start without paths, which brings the
    // window forward).
    Listening listen(std::function<void(const QStringList&)> received, const QString& socketFile = socketPath());

private:
    QLocalServer server_;
    std::function<void(const QStringList&)> received_;
};

}  // namespace nirvok
