// The front end of nirvok-cli: a progress line on the terminal, and Ctrl-C
// as the progress window's cancel button.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/Application.h"
#include "sys/platform/Os.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok::cli {

class TerminalFrontEnd : public FrontEnd {
public:
    // Draws on `stream` (a terminal) unless `showProgress` is false; Ctrl-C
    // works either way. Installs the SIGINT handler for its lifetime.
    TerminalFrontEnd(platform::Stream stream, bool showProgress,
                     platform::Os& os = platform::Os::defaultOs());
    ~TerminalFrontEnd() override;
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    void processMessages() override;
    std::unique_ptr<ProgressView> createProgressView() override;

    // True once the user pressed Ctrl-C twice, or the program was asked to
    // end (SIGTERM, SIGHUP): no further item starts.
    bool stopRequested() const;
    // The request to end the program that came, if any.
    std::optional<platform::InterruptCounter::EndRequest> endRequest() const {
        return interrupts_->endRequest();
    }
    // Erases the progress line, so that a message can be printed.
    void clearLine();

    // The line the views draw on, shared with them.
    struct Line;

private:
    std::shared_ptr<Line> line_;
    std::unique_ptr<platform::InterruptCounter> interrupts_;  // Ctrl-C, for the lifetime of the front end
    int handledInterrupts_ = 0;
};

}  // namespace nirvok::cli
