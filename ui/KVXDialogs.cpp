/*
 * Turns a message into a TaskDialogRequest, or hands it to the standard dialog. TaskMessageDlg
 * picks the path by asking the registered front end, maps type and buttons through the tables here
 * and lets ShowTaskDialog fill in the request. askToContinue builds its own request, because it
 * needs captioned buttons and a default one.
 */
#include "ui/KVXDialogs.h"

#include "sys/KVXGeneral.h"
#include "sys/KVXi18n.h"

namespace nirvok {

namespace {

// Works in one pass from left to right and goes on after each hit, so inserted text is not
// searched again. `from` must not be empty: an empty one would match at the same place without
// end.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, pos)) {
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

// A button without a row adds nothing: Yes, No and Help together give 0x02 | 0x04 = 0x06.
std::uint32_t taskDialogButtons(const TMsgDlgButtons& buttons) {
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

TaskDialogIcon taskDialogIcon(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return TaskDialogIcon::warning;
        case TMsgDlgType::mtError: return TaskDialogIcon::error;
        case TMsgDlgType::mtInformation: return TaskDialogIcon::information;
        case TMsgDlgType::mtConfirmation: return TaskDialogIcon::question;
        case TMsgDlgType::mtCustom: return TaskDialogIcon::none;
    }
    // Reached only by a value outside the enumerators.
    return TaskDialogIcon::none;
}

std::string taskDialogTitle(TMsgDlgType type) {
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
    // Paragraph breaks are parked as a lone "\r" so that the joins below cannot touch them; the
    // last step turns each "\r" back. "one\r\ntwo\r\n\r\nthree" becomes "one\r\ntwo\rthree", then
    // "one two\rthree", then gets its paragraph break again.
    std::string out = replaceAll(text, "\r\n\r\n", "\r");
    // Breaks beside a space go before the plain ones, so that the space is absorbed and not
    // doubled.
    out = replaceAll(out, "\r\n ", " ");
    out = replaceAll(out, " \r\n", " ");
    out = replaceAll(out, "\r\n", " ");
    return replaceAll(out, "\r", "\r\n\r\n");
}

int ShowTaskDialog(const std::string& title, const std::string& mainInstruction,
                   const std::string& content, std::uint32_t commonButtons, TaskDialogIcon icon) {
    FrontEnd* fe = currentFrontEnd();
    if (fe == nullptr || !fe->taskDialogAvailable()) {
        return 0;
    }
    TaskDialogRequest request;
    request.title = title.empty() ? Application().Title() : title;
    request.mainInstruction = mainInstruction;
    // Text from TaskMessageDlg has been reflowed already; a second pass leaves reflowed text as it
    // is.
    request.content = ReflowMessageText(content);
    request.commonButtons = commonButtons;
    request.icon = icon;
    return fe->showTaskDialog(request);
}

int TaskMessageDlg(const std::string& msg, TMsgDlgType type, const TMsgDlgButtons& buttons,
                   int helpContext) {
    FrontEnd* fe = currentFrontEnd();
    if (fe == nullptr) {
        return 0;
    }
    // Reflowed before the choice, so either dialog gets the same text.
    const std::string text = ReflowMessageText(msg);
    if (!fe->taskDialogAvailable()) {
        return fe->messageDlg(text, type, buttons, helpContext);
    }
    return ShowTaskDialog(taskDialogTitle(type), "", text, taskDialogButtons(buttons),
                          taskDialogIcon(type));
}

int askToContinue(const std::string& mainInstruction, const std::string& content,
                  const std::string& continueCaption, const std::string& cancelCaption) {
    FrontEnd* fe = currentFrontEnd();
    if (fe == nullptr || !fe->taskDialogAvailable()) {
        return IDCANCEL;
    }
    TaskDialogRequest request;
    request.title = Application().Title();
    request.mainInstruction = mainInstruction;
    request.content = ReflowMessageText(content);
    request.icon = TaskDialogIcon::warning;
    // No common buttons are set, so these two are the only ones requested.
    request.customButtons = {{IDOK, continueCaption}, {IDCANCEL, cancelCaption}};
    request.defaultButton = IDCANCEL;
    // Any answer but IDOK, including the 0 of a dialog that was not shown, counts as a stop.
    return fe->showTaskDialog(request) == IDOK ? IDOK : IDCANCEL;
}

}  // namespace nirvok
