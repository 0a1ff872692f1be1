// The front end of nirvok-cli: a progress line on the terminal, and Ctrl-C
// as the progress window's cancel button.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Shredder.h"
#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"
#include "ui/Application.h"
#include "ui/KVXProgressDlg.h"

namespace nirvok::cli {

// What the progress line can tell; a field that is not known is left out.
struct ProgressFields {
    std::string name;      // shown as it is: already escaped (visibleText)
    std::size_t item = 0;  // "item 2/3" when items > 0
    std::size_t items = 0;
    std::int64_t file = 0;  // "file 1/2" when files > 0, "file 4" when only file is
    std::int64_t files = 0;
    std::int32_t pass = 0;  // "pass 3/7" when pass > 0 and passes > 1
    std::int32_t passes = 0;
    std::optional<int> percent;  // the bar and "42%"
    std::optional<std::int64_t> bytesDone;
    std::optional<std::int64_t> bytesTotal;  // "12.0 MiB of 28.0 MiB", or only the bytes done
    std::optional<double> bytesPerSecond;
    std::optional<double> secondsLeft;
};

// The progress line in `language`, at most `columns` columns wide. A line
// too narrow for everything first cuts the start of the name ("…"), then
// shrinks the bar and drops it, then drops the name, then whole fields one
// at a time: time left, rate, bytes, file, item, pass, and the percentage
// last. No field is ever cut, so that no number is read wrong.
std::string progressLine(const ProgressFields& fields, Language language, std::size_t columns);

// The columns `text` (UTF-8) takes on a terminal.
std::size_t textColumns(const std::string& text);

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

    // The line follows a run of `items` through `shredder`'s events until
    // the front end ends: the whole run's bytes, rate and time left.
    void followRun(const std::vector<std::string>& items, TShredder& shredder);
    // Item `index` (from 0) of the run followed is about to start.
    void startItem(std::size_t index);
    // The line follows a free-space wipe of `volume` through `shredder`'s
    // events: the fill file at work, its pass, and the bytes written with
    // their rate.
    void followFreeSpace(const std::string& volume, TShredder& shredder);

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
    std::unique_ptr<platform::InterruptCounter>
        interrupts_;  // Ctrl-C, for the lifetime of the front end
    int handledInterrupts_ = 0;
    TShredder* followed_ = nullptr;  // whose events feed the line
};

}  // namespace nirvok::cli
