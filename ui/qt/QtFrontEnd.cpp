#include "ui/qt/QtFrontEnd.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "ui/qt/KVXControls.h"

namespace nirvok {

namespace {

QMessageBox::Icon iconOf(TaskDialogIcon icon) {
    switch (icon) {
        case TaskDialogIcon::warning: return QMessageBox::Warning;
        case TaskDialogIcon::error: return QMessageBox::Critical;
        case TaskDialogIcon::information: return QMessageBox::Information;
        case TaskDialogIcon::question: return QMessageBox::Question;
        case TaskDialogIcon::none: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QtFrontEnd::QtFrontEnd() { registerFrontEnd(this); }

QtFrontEnd::~QtFrontEnd() {
    if (currentFrontEnd() == this) {
        registerFrontEnd(nullptr);
    }
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
}

void QtFrontEnd::processMessages() {
    // A pump per buffer write of every small file would cost more than the
    // writing; a few hundred a second keep the windows and the cancel button
    // just as responsive.
    if (pumped_.isValid() && pumped_.nsecsElapsed() < 3'000'000) {
        return;
    }
    QCoreApplication::processEvents();
    pumped_.start();
}

void QtFrontEnd::cursorChanged(TCursor cursor) {
    while (QApplication::overrideCursor() != nullptr) {
        QApplication::restoreOverrideCursor();
    }
    if (cursor == TCursor::crHourGlass) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (cursor == TCursor::crAppStart) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
}

int QtFrontEnd::showTaskDialog(const TaskDialogRequest& request) {
    if (taskDialogHook) {
        return taskDialogHook(request);
    }
    QMessageBox box(iconOf(request.icon), qs(request.title),
                    qs(request.mainInstruction.empty() ? request.content : request.mainInstruction),
                    QMessageBox::NoButton, dialogParent());
    if (!request.mainInstruction.empty()) {
        box.setInformativeText(qs(request.content));
    }
    const struct {
        std::uint32_t flag;
        QMessageBox::StandardButton button;
        int id;
    } table[] = {
        {TDCBF_OK_BUTTON, QMessageBox::Ok, IDOK},         {TDCBF_YES_BUTTON, QMessageBox::Yes, IDYES},
        {TDCBF_NO_BUTTON, QMessageBox::No, IDNO},         {TDCBF_CANCEL_BUTTON, QMessageBox::Cancel, IDCANCEL},
        {TDCBF_RETRY_BUTTON, QMessageBox::Retry, IDRETRY}, {TDCBF_CLOSE_BUTTON, QMessageBox::Close, IDCLOSE},
    };
    for (const auto& row : table) {
        if ((request.commonButtons & row.flag) != 0) {
            box.addButton(row.button);
        }
    }
    std::vector<std::pair<QAbstractButton*, int>> own;
    for (const auto& [id, caption] : request.customButtons) {
        QPushButton* button =
            box.addButton(qs(caption), id == IDCANCEL ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        own.emplace_back(button, id);
        if (id == request.defaultButton) {
            box.setDefaultButton(button);
        }
        if (id == IDCANCEL) {
            box.setEscapeButton(button);
        }
    }
    if (request.commonButtons == 0 && own.empty()) {
        box.addButton(QMessageBox::Ok);  // a task dialog's default button
    }
    giveMnemonics(&box);
    box.exec();
    for (const auto& [button, id] : own) {
        if (button == box.clickedButton()) {
            return id;
        }
    }
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto& row : table) {
        if (row.button == pressed) {
            return row.id;
        }
    }
    return pressed == QMessageBox::Ok ? IDOK : 0;
}

int QtFrontEnd::messageDlg(const std::string& text, TMsgDlgType type, const TMsgDlgButtons& buttons,
                           int /*helpContext*/) {
    if (messageDlgHook) {
        return messageDlgHook(text, type);
    }
    QMessageBox box(iconOf(taskDialogIcon(type)), qs(taskDialogTitle(type)), qs(text),
                    QMessageBox::NoButton, dialogParent());
    // mbAll has no standard button of its own: it gets one with its word, so
    // that it and mbYesToAll answer apart (8 and 10).
    const struct {
        TMsgDlgBtn button;
        QMessageBox::StandardButton qt;
        int id;
    } table[] = {
        {TMsgDlgBtn::mbYes, QMessageBox::Yes, IDYES},          {TMsgDlgBtn::mbNo, QMessageBox::No, IDNO},
        {TMsgDlgBtn::mbOK, QMessageBox::Ok, IDOK},             {TMsgDlgBtn::mbCancel, QMessageBox::Cancel, IDCANCEL},
        {TMsgDlgBtn::mbAbort, QMessageBox::Abort, 3},          {TMsgDlgBtn::mbRetry, QMessageBox::Retry, IDRETRY},
        {TMsgDlgBtn::mbIgnore, QMessageBox::Ignore, 5},        {TMsgDlgBtn::mbAll, QMessageBox::NoButton, 8},
        {TMsgDlgBtn::mbNoToAll, QMessageBox::NoToAll, 9},      {TMsgDlgBtn::mbYesToAll, QMessageBox::YesToAll, 10},
        {TMsgDlgBtn::mbHelp, QMessageBox::Help, 0},
    };
    std::vector<std::pair<QAbstractButton*, int>> ids;
    for (const auto& row : table) {
        if (!buttons.contains(row.button)) {
            continue;
        }
        QAbstractButton* added = row.qt == QMessageBox::NoButton
                                     ? box.addButton(QCoreApplication::translate("nirvok::QtFrontEnd", "Все"), QMessageBox::AcceptRole)
                                     : box.addButton(row.qt);
        ids.emplace_back(added, row.id);
    }
    giveMnemonics(&box);
    box.exec();
    for (const auto& [button, id] : ids) {
        if (button == box.clickedButton()) {
            return id;
        }
    }
    return 0;
}

QWidget* QtFrontEnd::dialogParent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return mainWindow_.data();
}

std::unique_ptr<ProgressView> QtFrontEnd::createProgressView() { return pool_.createView(dialogParent()); }

}  // namespace nirvok
