// The desktop program as the window tests drive it: the real program, plus a
// watcher that writes what the user is shown to the file named by
// NIRVOK_PROBE_LOG, one line each:
//   message <text>        a message box appeared
//   detail <text>         ... and the text under its first line, when it has one
//   list <text>           a line was added to the main window's list
//   list-reset            the main window's list was emptied (before it is
//                         filled anew: its lines are the ones after the last)
//   status <text>         the main window's status line changed
//   pass <text>           the pass text beside «Удалить» changed
//   focus <name>          the keyboard went to another control: its caption
//                         without the "&" of its Alt key, else its
//                         accessible name, else its object name
//   algorithm <caption>   the main window's checked algorithm changed
//   menu <a> | <b> ...    a menu opened with these entries ("(off)" after a
//                         disabled one)
//   tooltip <text>        a tooltip appeared
//   volume <columns>      a row of the free-space dialog's volume list, its
//                         columns joined by " | "
//   progress <detail> | <time left>   a shown progress window's pass line
//                         or estimate changed
// NIRVOK_PROBE_SLOW_WRITES=MS makes every data write take MS milliseconds
// longer, so that a run lasts long enough to be cancelled by hand.
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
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
                QObject::connect(list->model(), &QAbstractItemModel::modelReset, this,
                                 [this] { log_.write("list-reset\n"); });
            }
            // The free-space dialog is the main window's child: its own list only.
            if (auto* volumes = w->findChild<QTreeWidget*>("VolumeList"); volumes != nullptr && volumes->window() == w) {
                QObject::connect(volumes->model(), &QAbstractItemModel::rowsInserted, this,
                                 [this, volumes](const QModelIndex&, int first, int last) {
                                     for (int i = first; i <= last; ++i) {
                                         QStringList columns;
                                         for (int c = 0; c < volumes->columnCount(); ++c) {
                                             columns << volumes->topLevelItem(i)->text(c);
                                         }
                                         write("volume", columns.join(" | "));
                                     }
                                 });
            }
            const QList<QRadioButton*> algorithms = w->findChildren<QRadioButton*>(QRegularExpression("^RadioButton"));
            if (!algorithms.isEmpty()) {
                auto* timer = new QTimer(this);
                QObject::connect(timer, &QTimer::timeout, this, [this, algorithms] {
                    for (const QRadioButton* rb : algorithms) {
                        if (rb->isChecked() && rb->text() != lastAlgorithm_) {
                            lastAlgorithm_ = rb->text();
                            write("algorithm", QString(lastAlgorithm_).remove(QLatin1Char('&')));  // without its Alt key
                        }
                    }
                });
                timer->start(10);
            }
            poll(w->findChild<QLabel*>("StatusPanel"), "status");
            poll(w->findChild<QLabel*>("Panel1"), "pass");
        }
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now == nullptr) {
                return;
            }
            const auto* button = qobject_cast<QAbstractButton*>(now);
            QString name = button != nullptr ? QString(button->text()).remove('&') : QString();
            name = !name.isEmpty() ? name : !now->accessibleName().isEmpty() ? now->accessibleName() : now->objectName();
            write("focus", name);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                write("message", box->text());
                if (!box->informativeText().isEmpty()) {
                    write("detail", box->informativeText());
                }
            } else if (auto* menu = qobject_cast<QMenu*>(watched)) {
                QStringList entries;
                for (const QAction* a : menu->actions()) {
                    entries << a->text() + (a->isEnabled() ? "" : " (off)");
                }
                write("menu", entries.join(" | "));
            } else if (watched->inherits("QTipLabel")) {
                if (auto* tip = qobject_cast<QLabel*>(watched)) {
                    write("tooltip", tip->text());
                }
            }
        }
        return false;
    }

private:
    // Polled: a label tells no one of its changes. The timer also fires
    // inside a run's message pump.
    void poll(QLabel* label, const char* kind) {
        if (label == nullptr) {
            return;
        }
        auto* timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, this, [this, label, kind, last = QString()]() mutable {
            if (label->text() != last) {
                last = label->text();
                write(kind, last);
            }
        });
        timer->start(10);
    }

    void write(const char* kind, QString text) {
        text.replace('\n', "\\n");
        log_.write(QByteArray(kind) + ' ' + text.toUtf8() + '\n');
    }

    QFile log_;
    QString lastAlgorithm_;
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
