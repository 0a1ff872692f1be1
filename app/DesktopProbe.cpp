// The desktop program as the window tests drive it: the real program, plus a
// watcher that writes what the user is shown to the file named by
// NIRVOK_PROBE_LOG, one line each:
//   message <text>        a message box appeared
//   list <text>           a line was added to the main window's list
//   status <text>         the main window's status line changed
//   progress <detail> | <time left>   a shown progress window's pass line
//                         or estimate changed
// NIRVOK_PROBE_SLOW_WRITES=MS makes every data write take MS milliseconds
// longer, so that a run lasts long enough to be cancelled by hand.
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "app/main.h"
#include "sys/platform/FaultOs.h"

namespace {

class Probe : public QObject {
public:
    Probe(const QString& path, QObject* parent) : QObject(parent), log_(path) {
        (void)log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

    void watch() {
        qApp->installEventFilter(this);
        // Progress windows come and go (and are reused) during a run.
        auto* progressTimer = new QTimer(this);
        QObject::connect(progressTimer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "KVXProgressDialog" || !w->isVisible()) {
                    continue;
                }
                const auto* detail = w->findChild<QLabel*>("lblDetail");
                const auto* time = w->findChild<QLabel*>("lblEstTimeRemaining");
                if (detail == nullptr || time == nullptr) {
                    continue;
                }
                const QString line = detail->text() + " | " + time->text();
                if (line != lastProgress_) {
                    lastProgress_ = line;
                    write("progress", line);
                }
            }
        });
        progressTimer->start(10);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* list = w->findChild<QListWidget*>("ListBox1")) {
                QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, this,
                                 [this, list](const QModelIndex&, int first, int last) {
                                     for (int i = first; i <= last; ++i) {
                                         write("list", list->item(i)->text());
                                     }
                                 });
            }
            if (auto* status = w->findChild<QLabel*>("StatusPanel")) {
                // Polled: a label tells no one of its changes. The timer also
                // fires inside a run's message pump.
                auto* timer = new QTimer(this);
                QObject::connect(timer, &QTimer::timeout, this, [this, status] {
                    if (status->text() != lastStatus_) {
                        lastStatus_ = status->text();
                        write("status", lastStatus_);
                    }
                });
                timer->start(10);
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                write("message", box->text());
            }
        }
        return false;
    }

private:
    void write(const char* kind, QString text) {
        text.replace('\n', "\\n");
        log_.write(QByteArray(kind) + ' ' + text.toUtf8() + '\n');
    }

    QFile log_;
    QString lastStatus_;
    QString lastProgress_;
};

}  // namespace

int main(int argc, char** argv) {
    if (const char* slow = std::getenv("NIRVOK_PROBE_SLOW_WRITES")) {
        const long ms = std::strtol(slow, nullptr, 10);
        // Every write of the program slowed down: the wrapper lives as long
        // as the process.
        static nirvok::platform::FaultOs slowed([ms](nirvok::platform::Call call, std::string_view) {
            if (call == nirvok::platform::Call::write) {
                ::usleep(static_cast<useconds_t>(ms * 1000));
            }
            return std::error_code{};
        });
        nirvok::platform::Os::setDefaultOs(slowed);
    }
    return nirvok::runNirvok(argc, argv, [] {
        // Owned by the application, which outlives every window it watches.
        auto* probe = new Probe(QString::fromLocal8Bit(std::getenv("NIRVOK_PROBE_LOG")), qApp);
        probe->watch();
    });
}
