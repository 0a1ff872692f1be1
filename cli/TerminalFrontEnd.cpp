#include "cli/TerminalFrontEnd.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

namespace nirvok::cli {

namespace {

volatile std::sig_atomic_t g_interrupts = 0;

extern "C" void onInterrupt(int) {
    if (g_interrupts < 1000) {
        g_interrupts = g_interrupts + 1;
    }
}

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

// What is drawn: shared by the front end and the views of every overwrite.
struct TerminalFrontEnd::Line {
    int fd = 2;
    bool show = true;
    bool drawn = false;
    std::string caption;
    int percent = 0;
    std::string timeText;
    std::function<void()> cancel;  // the current window's cancel button
    std::chrono::steady_clock::time_point lastDraw{};

    void write(const std::string& s) const {
        std::size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
            if (n <= 0) {
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    void draw(bool force) {
        if (!show) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // Ten frames a second are enough for a person and cost nothing.
        if (!force && now - lastDraw < std::chrono::milliseconds(100)) {
            return;
        }
        lastDraw = now;
        winsize ws{};
        const std::size_t width = (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) ? ws.ws_col - 1 : 79;
        std::string text = std::to_string(percent) + "%  " + timeText + "  " + caption;
        write("\r\033[K" + fitColumns(text, width));
        drawn = true;
    }

    void clear() {
        if (drawn) {
            write("\r\033[K");
            drawn = false;
        }
    }
};

namespace {

class TerminalView : public TProgressView {
public:
    explicit TerminalView(std::shared_ptr<TerminalFrontEnd::Line> line) : line_(std::move(line)) {}
    ~TerminalView() override { line_->cancel = nullptr; }

    void setCancelHandler(std::function<void()> onCancel) override {
        line_->cancel = std::move(onCancel);
    }
    void setCaption(const std::string& caption) override {
        if (caption != line_->caption) {
            line_->caption = caption;
            if (shown_) {
                line_->draw(true);
            }
        }
    }
    void setBar(int, int, int position) override { line_->percent = position; }
    void setTimeRemainingVisible(bool) override {}
    void setTimeRemainingText(const std::string& text) override { line_->timeText = text; }
    void setStatusPanelVisible(bool) override {}
    void setStatusText(const std::string&) override {}
    void setCancelEnabled(bool) override {}
    void show() override {
        shown_ = true;
        line_->percent = 0;
        line_->timeText.clear();
        line_->draw(true);
    }
    void repaint() override {
        if (shown_) {
            line_->draw(false);
        }
    }

private:
    std::shared_ptr<TerminalFrontEnd::Line> line_;
    bool shown_ = false;
};

struct sigaction g_previous {};

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(int fd, bool showProgress) : line_(std::make_shared<Line>()) {
    line_->fd = fd;
    line_->show = showProgress;
    g_interrupts = 0;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &g_previous);
    RegisterFrontEnd(this);
}

TerminalFrontEnd::~TerminalFrontEnd() {
    RegisterFrontEnd(nullptr);
    clearLine();
    ::sigaction(SIGINT, &g_previous, nullptr);
}

void TerminalFrontEnd::processMessages() {
    // Ctrl-C presses the cancel button of the window at work; one pressed
    // between two windows waits for the next.
    if (handledInterrupts_ < g_interrupts && line_->cancel) {
        handledInterrupts_ = g_interrupts;
        line_->cancel();
    }
}

std::unique_ptr<TProgressView> TerminalFrontEnd::createProgressView() {
    return std::make_unique<TerminalView>(line_);
}

bool TerminalFrontEnd::stopRequested() const { return g_interrupts >= 2; }

void TerminalFrontEnd::clearLine() { line_->clear(); }

}  // namespace nirvok::cli
