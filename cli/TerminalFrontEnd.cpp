#include "cli/TerminalFrontEnd.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "front/VisibleText.h"
#include "sys/platform/Os.h"

namespace nirvok::cli {

namespace {

// Cuts UTF-8 text to at most `columns` characters, never inside a character.
std::string fitColumns(const std::string& text, std::size_t columns) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == columns) {
                return text.substr(0, i);
            }
            ++chars;
        }
    }
    return text;
}

}  // namespace

class TerminalView;

// The one terminal line. Several windows can be alive at once (a free-space
// wipe keeps a hidden window for each overwrite it runs): the line shows the
// newest window that is shown, and Ctrl-C presses that window's button.
struct TerminalFrontEnd::Line {
    platform::Stream stream = platform::Stream::error;
    platform::Os* os = nullptr;
    bool show = true;
    bool drawn = false;
    std::vector<TerminalView*> views;  // alive, oldest first
    std::chrono::steady_clock::time_point lastDraw{};

    TerminalView* active() const;
    void draw(bool force);

    // A progress line that cannot be written is not worth stopping for.
    void write(const std::string& s) const { (void)os->writeAll(stream, s); }

    void clear() {
        if (drawn) {
            write("\r\033[K");
            drawn = false;
        }
    }
};

class TerminalView : public ProgressView {
public:
    explicit TerminalView(std::shared_ptr<TerminalFrontEnd::Line> line) : line_(std::move(line)) {
        line_->views.push_back(this);
    }
    ~TerminalView() override {
        auto& v = line_->views;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    void setCancelHandler(std::function<void()> onCancel) override { cancel = std::move(onCancel); }
    void setCaption(const std::string& text) override {
        const std::string escaped = visibleText(text);
        if (escaped != caption) {
            caption = escaped;
            redraw(true);
        }
    }
    void setBar(int, int, int position) override { percent = position; }
    void setTimeRemainingVisible(bool) override {}
    void setTimeRemainingText(const std::string& text) override { timeText = text; }
    void setStatusPanelVisible(bool) override {}
    void setStatusText(const std::string&) override {}
    void setDetailText(const std::string& text) override { detail = visibleText(text); }
    void setCancelEnabled(bool) override {}
    void show() override {
        shown = true;
        redraw(true);
    }
    void repaint() override { redraw(false); }

    std::function<void()> cancel;
    std::string caption;
    std::string timeText;
    std::string detail;
    int percent = 0;
    bool shown = false;

private:
    void redraw(bool force) {
        if (line_->active() == this) {
            line_->draw(force);
        }
    }

    std::shared_ptr<TerminalFrontEnd::Line> line_;
};

TerminalView* TerminalFrontEnd::Line::active() const {
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if ((*it)->shown) {
            return *it;
        }
    }
    return views.empty() ? nullptr : views.back();
}

void TerminalFrontEnd::Line::draw(bool force) {
    const TerminalView* view = active();
    if (!show || view == nullptr || !view->shown) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Ten frames a second are enough for a person and cost nothing.
    if (!force && now - lastDraw < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw = now;
    const auto columns = os->terminalColumns(stream);
    const std::size_t width = (columns && *columns > 1) ? *columns - 1u : 79u;
    // The pass before the caption, whose path the width may cut.
    const std::string text = std::to_string(view->percent) + "%  " + view->timeText + "  " +
                             (view->detail.empty() ? "" : view->detail + "  ") + view->caption;
    write("\r\033[K" + fitColumns(text, width));
    drawn = true;
}

TerminalFrontEnd::TerminalFrontEnd(platform::Stream stream, bool showProgress, platform::Os& os)
    : line_(std::make_shared<Line>()), interrupts_(os.countInterrupts()) {
    line_->stream = stream;
    line_->os = &os;
    line_->show = showProgress;
    registerFrontEnd(this);
}

TerminalFrontEnd::~TerminalFrontEnd() {
    registerFrontEnd(nullptr);
    clearLine();
}

void TerminalFrontEnd::processMessages() {
    // Ctrl-C presses the cancel button of the window at work; one pressed
    // while no window is open waits for the next.
    TerminalView* view = line_->active();
    if (handledInterrupts_ < interrupts_->count() && view != nullptr && view->cancel) {
        handledInterrupts_ = interrupts_->count();
        view->cancel();
    }
}

std::unique_ptr<ProgressView> TerminalFrontEnd::createProgressView() {
    return std::make_unique<TerminalView>(line_);
}

bool TerminalFrontEnd::stopRequested() const { return interrupts_->count() >= 2; }

void TerminalFrontEnd::clearLine() { line_->clear(); }

}  // namespace nirvok::cli
