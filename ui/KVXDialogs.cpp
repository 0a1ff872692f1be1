#include "ui/KVXDialogs.h"

#include "sys/KVXGeneral.h"
#include "sys/KVXi18n.h"

namespace nirvok {

std::uint32_t TaskDialogButtons(const TMsgDlgButtons& buttons) {
    std::uint32_t flags = 0;
    const struct {
        TMsgDlgBtn button;
        std::uint32_t flag;
    } table[] = {
        {TMsgDlgBtn::mbOK, TDCBF_OK_BUTTON},         {TMsgDlgBtn::mbYes, TDCBF_YES_BUTTON},
        {TMsgDlgBtn::mbNo, TDCBF_NO_BUTTON},         {TMsgDlgBtn::mbCancel, TDCBF_CANCEL_BUTTON},
        {TMsgDlgBtn::mbRetry, TDCBF_RETRY_BUTTON},   {TMsgDlgBtn::mbAbort, TDCBF_CLOSE_BUTTON},
    };
    for (const auto& row : table) {
        if (buttons.contains(row.button)) {
            flags |= row.flag;
        }
    }
    return flags;
}

TTaskDialogIcon TaskDialogIcon(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return TTaskDialogIcon::warning;
        case TMsgDlgType::mtError: return TTaskDialogIcon::error;
        case TMsgDlgType::mtInformation: return TTaskDialogIcon::information;
        case TMsgDlgType::mtConfirmation: return TTaskDialogIcon::question;
        case TMsgDlgType::mtCustom: return TTaskDialogIcon::none;
    }
    return TTaskDialogIcon::none;
}

std::string TaskDialogTitle(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return TranslateText("Warning");
        case TMsgDlgType::mtError: return TranslateText("Error");
        case TMsgDlgType::mtInformation: return TranslateText("Information");
        case TMsgDlgType::mtConfirmation: return TranslateText("Confirm");
        case TMsgDlgType::mtCustom: return Application().Title();
    }
    return Application().Title();
}

std::string ReflowMessageText(const std::string& text) {
    return IsWindowsVista() ? ReflowLineBreaks(text) : text;
}

std::string ReflowLineBreaks(const std::string& text) {
    std::string out = replaceAll(text, "\r\n\r\n", "\r");
    out = replaceAll(out, "\r\n ", " ");
    out = replaceAll(out, " \r\n", " ");
    out = replaceAll(out, "\r\n", " ");
    return replaceAll(out, "\r", "\r\n\r\n");
}

int ShowTaskDialog(const std::string& title, const std::string& mainInstruction,
                   const std::string& content, std::uint32_t commonButtons, TTaskDialogIcon icon) {
    FrontEnd* fe = CurrentFrontEnd();
    if (fe == nullptr || !fe->taskDialogAvailable()) {
        return 0;
    }
    TTaskDialogRequest request;
    request.title = title.empty() ? Application().Title() : title;
    request.mainInstruction = mainInstruction;
    request.content = ReflowMessageText(content);
    request.commonButtons = commonButtons;
    request.icon = icon;
    return fe->showTaskDialog(request);
}

int TaskMessageDlg(const std::string& msg, TMsgDlgType type, const TMsgDlgButtons& buttons,
                   int helpContext) {
    FrontEnd* fe = CurrentFrontEnd();
    if (fe == nullptr) {
        return 0;
    }
    const std::string text = ReflowMessageText(msg);
    if (!fe->taskDialogAvailable()) {
        return fe->messageDlg(text, type, buttons, helpContext);
    }
    return ShowTaskDialog(TaskDialogTitle(type), "", text, TaskDialogButtons(buttons),
                          TaskDialogIcon(type));
}

int AskToContinue(const std::string& mainInstruction, const std::string& content,
                  const std::string& continueCaption, const std::string& cancelCaption) {
    FrontEnd* fe = CurrentFrontEnd();
    if (fe == nullptr || !fe->taskDialogAvailable()) {
        return IDCANCEL;
    }
    TTaskDialogRequest request;
    request.title = Application().Title();
    request.mainInstruction = mainInstruction;
    request.content = ReflowMessageText(content);
    request.icon = TTaskDialogIcon::warning;
    request.customButtons = {{IDOK, continueCaption}, {IDCANCEL, cancelCaption}};
    request.defaultButton = IDCANCEL;
    return fe->showTaskDialog(request) == IDOK ? IDOK : IDCANCEL;
}

}  // namespace nirvok
