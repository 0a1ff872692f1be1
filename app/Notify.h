// Desktop notifications (org.freedesktop.Notifications on the session bus),
// for a long run or wipe that ends while the user looks elsewhere; when one
// is due, the presenters decide (WorkNotice).
#pragma once

#include <QString>

namespace nirvok {

// Sends one notification; false when no notification service answers.
bool notifyDesktop(const QString& summary, const QString& body);

}  // namespace nirvok
