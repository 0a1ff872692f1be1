// Desktop notifications (org.freedesktop.Notifications on the session bus),
// for a long run or wipe that ends while the user looks elsewhere.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

namespace nirvok {

// Work that took longer than this is worth a notification.
constexpr qint64 kNotifyAfterMs = 10'000;

// Sends one notification; false when no notification service answers.
bool notifyDesktop(const QString& summary, const QString& body);

// Times a piece of work; at its end, notifies when it took long and the
// window is not the active one.
class WorkNotice {
public:
    explicit WorkNotice(const QWidget* window) : window_(window) { timer_.start(); }
    void finished(const QString& summary, const QString& body) const;

private:
    const QWidget* window_;
    QElapsedTimer timer_;
};

}  // namespace nirvok
