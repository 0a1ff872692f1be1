// The program's message dialog: a "task dialog" (title, main instruction,
// content, common buttons, icon) where the front end offers one, else the
// standard message dialog. The front end draws either; this unit holds the
// tables that turn a message into a task dialog.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ui/Application.h"

namespace nirvok {

enum class TMsgDlgBtn {
    mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp
};

// A set of buttons.
class TMsgDlgButtons {
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn b : buttons) {
            bits_ |= bit(b);
        }
    }
    bool contains(TMsgDlgBtn b) const { return (bits_ & bit(b)) != 0; }
    bool empty() const { return bits_ == 0; }

private:
    static std::uint32_t bit(TMsgDlgBtn b) { return 1u << static_cast<unsigned>(b); }
    std::uint32_t bits_ = 0;
};

// Common-button flags of a task dialog.
inline constexpr std::uint32_t TDCBF_OK_BUTTON = 0x01;
inline constexpr std::uint32_t TDCBF_YES_BUTTON = 0x02;
inline constexpr std::uint32_t TDCBF_NO_BUTTON = 0x04;
inline constexpr std::uint32_t TDCBF_CANCEL_BUTTON = 0x08;
inline constexpr std::uint32_t TDCBF_RETRY_BUTTON = 0x10;
inline constexpr std::uint32_t TDCBF_CLOSE_BUTTON = 0x20;

// Icons of a task dialog.
enum class TaskDialogIcon { none, warning, error, information, question };

// Identifiers of the pressed button, as a task dialog reports them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDCLOSE = 8;

// Everything a task dialog shows.
struct TaskDialogRequest {
    std::string title;
    std::string mainInstruction;
    std::string content;
    std::uint32_t commonButtons = 0;
    TaskDialogIcon icon = TaskDialogIcon::none;
    // Buttons of the dialog's own (identifier, caption), after the common
    // ones, and the one that Enter presses (0: the front end's choice).
    std::vector<std::pair<int, std::string>> customButtons;
    int defaultButton = 0;
};

// The common-button flags of a button set (Ignore, All, NoToAll, YesToAll
// and Help have none; Abort shows as Close).
std::uint32_t taskDialogButtons(const TMsgDlgButtons& buttons);

// The icon and window title of a dialog type (custom: no icon, the
// application's title).
TaskDialogIcon taskDialogIcon(TMsgDlgType type);
std::string taskDialogTitle(TMsgDlgType type);

// Joins lines broken by single line breaks (one space, none added where a
// space already stands beside the break), keeps blank-line paragraph breaks,
// and turns a lone carriage return into a paragraph break.
std::string ReflowLineBreaks(const std::string& text);

// ReflowLineBreaks on the one release whose task dialog needs it (Windows
// Vista; never on Linux, which reports another release); otherwise the text
// unchanged.
std::string ReflowMessageText(const std::string& text);

// Shows a message: as a task dialog when the front end has one, else as the
// standard message dialog with the type, buttons and help context unchanged.
// Returns the identifier of the pressed button, 0 when nothing was shown.
int TaskMessageDlg(const std::string& msg, TMsgDlgType type, const TMsgDlgButtons& buttons,
                   int helpContext);

// Shows a task dialog through the front end (an empty title takes the
// application's title). Returns the pressed button, or 0.
int ShowTaskDialog(const std::string& title, const std::string& mainInstruction,
                   const std::string& content, std::uint32_t commonButtons, TaskDialogIcon icon);

// Asks whether to go on, with a button to go on (answers IDOK) and one to
// stop (IDCANCEL, the default, which Escape presses too). Without a front
// end that shows task dialogs, answers IDCANCEL: nothing is done unasked.
int askToContinue(const std::string& mainInstruction, const std::string& content,
                  const std::string& continueCaption, const std::string& cancelCaption);

}  // namespace nirvok
