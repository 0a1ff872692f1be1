// The interface facade: what the engine needs of a user interface (pump
// pending messages, the application title, the mouse cursor, a message, a
// progress window), without knowing which front end provides it.
//
// A front end registers its FrontEnd at start-up: the desktop program with
// real windows, nirvok-cli with a terminal progress line, tests with a
// recording fake. With nothing registered everything runs headless.
#pragma once

#include <memory>
#include <string>

namespace nirvok {

class ProgressView;
class TMsgDlgButtons;
struct TaskDialogRequest;

// crAppStart: the arrow with a small hourglass (work goes on, the program
// still answers).
enum class TCursor { crDefault, crHourGlass, crAppStart };

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Implemented by a front end; every member has a do-nothing default.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Handles whatever input and repaints are pending, then returns.
    virtual void processMessages() {}
    virtual void titleChanged(const std::string& /*title*/) {}
    virtual void cursorChanged(TCursor /*cursor*/) {}
    // Whether the front end shows task dialogs; without them messages go to
    // messageDlg.
    virtual bool taskDialogAvailable() { return false; }
    // Shows a task dialog; returns the pressed button's identifier, or 0.
    virtual int showTaskDialog(const TaskDialogRequest& /*request*/) { return 0; }
    // Shows the standard message dialog; returns the pressed button, or 0.
    virtual int messageDlg(const std::string& /*text*/, TMsgDlgType /*type*/,
                           const TMsgDlgButtons& /*buttons*/, int /*helpContext*/) {
        return 0;
    }
    // A view for a new progress window, or null to run it without one.
    virtual std::unique_ptr<ProgressView> createProgressView();
};

// Registers the front end (null: headless). The caller keeps it alive for
// as long as it is registered.
void registerFrontEnd(FrontEnd* frontEnd);
FrontEnd* currentFrontEnd();

// The application object of the facade.
class TApplication {
public:
    void ProcessMessages();
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title);

private:
    std::string title_;
};
TApplication& Application();

// The screen object of the facade: the mouse cursor.
class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

private:
    TCursor cursor_ = TCursor::crDefault;
};
TScreen& Screen();

}  // namespace nirvok
