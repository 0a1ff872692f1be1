#include "cli/TerminalFrontEnd.h"

#include "front/VisibleText.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

namespace nirvok::cli {



namespace {

volatile std::sig_atomic_t g_interrupts = 0;

extern "C" void onInterrupt(int) {
    if (g_interrupts < 1000) {
        g_interrupts = g_interrupts + 1;
    }
}

struct sigaction g_previous {};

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
    int fd = 2;
    bool show = true;
    bool drawn = false;
    std::vector<TerminalView*> views;  // alive, oldest first
    std::chrono::steady_clock::time_point lastDraw{};

    TerminalView* active() const;
    void draw(bool force);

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
    void setCancelEnabled(bool) override {}
    void show() override {
        shown = true;
        redraw(true);
    }
    void repaint() override { redraw(false); }

    std::function<void()> cancel;
    std::string caption;
    std::string timeText;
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
    winsize ws{};
    const std::size_t width =
        (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) ? ws.ws_col - 1u : 79u;
    const std::string text =
        std::to_string(view->percent) + "%  " + view->timeText + "  " + view->caption;
    write("\r\033[K" + fitColumns(text, width));
    drawn = true;
}

TerminalFrontEnd::TerminalFrontEnd(int fd, bool showProgress) : line_(std::make_shared<Line>()) {
    line_->fd = fd;
    line_->show = showProgress;
    g_interrupts = 0;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &g_previous);
    registerFrontEnd(this);
}

TerminalFrontEnd::~TerminalFrontEnd() {
    registerFrontEnd(nullptr);
    clearLine();
    ::sigaction(SIGINT, &g_previous, nullptr);
}

void TerminalFrontEnd::processMessages() {
    // Ctrl-C presses the cancel button of the window at work; one pressed
    // while no window is open waits for the next.
    TerminalView* view = line_->active();
    if (handledInterrupts_ < g_interrupts && view != nullptr && view->cancel) {
        handledInterrupts_ = g_interrupts;
        view->cancel();
    }
}

std::unique_ptr<ProgressView> TerminalFrontEnd::createProgressView() {
    return std::make_unique<TerminalView>(line_);
}

bool TerminalFrontEnd::stopRequested() const { return g_interrupts >= 2; }

void TerminalFrontEnd::clearLine() { line_->clear(); }

}  // namespace nirvok::cli
