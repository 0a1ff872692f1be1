#include "cli/TerminalFrontEnd.h"

#include <wchar.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "front/RunOutcome.h"
#include "front/VisibleText.h"
#include "sys/platform/Os.h"
#include "ui/WorkEstimate.h"

namespace nirvok::cli {

namespace {

constexpr std::string_view kSeparator = "  ";
// The bar's cells when there is room, and the fewest it still shows.
constexpr std::size_t kBarCells = 20;
constexpr std::size_t kFewestBarCells = 5;
// The fewest columns of a name worth showing: less tells nothing.
constexpr std::size_t kFewestNameColumns = 12;
constexpr std::string_view kEllipsis = "…";

// The code point of the UTF-8 sequence at `at`, and its length.
char32_t decode(std::string_view s, std::size_t at, std::size_t& length) {
    const auto c = static_cast<unsigned char>(s[at]);
    length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (at + length > s.size()) {
        length = 1;
        return c;
    }
    if (length == 1) {
        return c;
    }
    char32_t cp = c & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    }
    return cp;
}

std::size_t codePointColumns(char32_t cp) {
    if (cp < 0x80) {
        return 1;
    }
    // Outside a UTF-8 locale the C library knows no width: one column is
    // what most characters take.
    const int w = ::wcwidth(static_cast<wchar_t>(cp));
    return w < 0 ? 1 : static_cast<std::size_t>(w);
}

// The pieces a name can be cut between: a whole escape ("\n", "\\",
// "\xHH") or one character.
std::vector<std::string_view> unitsOf(std::string_view text) {
    std::vector<std::string_view> units;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        if (text[i] == '\\' && i + 1 < text.size()) {
            n = text[i + 1] == 'x' ? std::min<std::size_t>(4, text.size() - i) : 2;
        } else {
            (void)decode(text, i, n);
        }
        units.push_back(text.substr(i, n));
        i += n;
    }
    return units;
}

// The end of `name` that fits in `columns`, after "…" when its start is cut.
std::string nameTail(const std::string& name, std::size_t columns) {
    if (textColumns(name) <= columns) {
        return name;
    }
    if (columns < 2) {  // "…" and a character at least
        return {};
    }
    const std::vector<std::string_view> units = unitsOf(name);
    std::size_t used = 1;
    std::size_t first = units.size();
    while (first > 0) {
        const std::size_t w = textColumns(std::string(units[first - 1]));
        if (used + w > columns) {
            break;
        }
        used += w;
        --first;
    }
    if (first == units.size()) {
        return {};
    }
    std::string tail(kEllipsis);
    for (std::size_t i = first; i < units.size(); ++i) {
        tail += units[i];
    }
    return tail;
}

std::string bar(int percent, std::size_t cells) {
    const auto filled = static_cast<std::size_t>(std::clamp(percent, 0, 100)) * cells / 100;
    return "[" + std::string(filled, '#') + std::string(cells - filled, '-') + "]";
}

std::string join(const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& part : parts) {
        if (!part.empty()) {
            line += (line.empty() ? "" : std::string(kSeparator)) + part;
        }
    }
    return line;
}

}  // namespace

std::size_t textColumns(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        columns += codePointColumns(decode(text, i, n));
        i += n;
    }
    return columns;
}

std::string progressLine(const ProgressFields& f, Language language, std::size_t columns) {
    using I = std::int64_t;
    const auto size = [&](std::int64_t bytes) {
        return formatSize(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)), language);
    };
    // The fields in the order they are dropped, and where each stands.
    enum Field { left, rate, bytes, file, item, pass, percent, count };
    std::string text[count];
    if (f.secondsLeft) {
        text[left] = TranslateText("%1 left", language, {durationText(*f.secondsLeft, language)});
    }
    if (f.bytesPerSecond) {
        text[rate] = TranslateText("%1/s", language, {size(static_cast<I>(*f.bytesPerSecond))});
    }
    if (f.bytesDone) {
        text[bytes] = f.bytesTotal ? TranslateText("%1 of %2", language,
                                                   {size(*f.bytesDone), size(*f.bytesTotal)})
                                   : size(*f.bytesDone);
    }
    if (f.files > 0) {
        text[file] = TranslateText("file %1/%2", language, {f.file, f.files});
    } else if (f.file > 0) {
        text[file] = TranslateText("file %1", language, {f.file});
    }
    if (f.items > 0) {
        text[item] = TranslateText("item %1/%2", language,
                                   {static_cast<I>(f.item), static_cast<I>(f.items)});
    }
    // One pass of one says nothing.
    if (f.pass > 0 && f.passes > 1) {
        text[pass] = TranslateText("pass %1/%2", language, {I{f.pass}, I{f.passes}});
    }
    if (f.percent) {
        text[percent] = std::to_string(std::clamp(*f.percent, 0, 100)) + "%";
    }
    const auto compose = [&](const std::string& name, const std::string& barText, int dropped) {
        std::string kept[count];
        for (int i = dropped; i < count; ++i) {
            kept[i] = text[i];
        }
        // The bar stands next to its percentage.
        const std::string barred = barText.empty()         ? kept[percent]
                                   : kept[percent].empty() ? barText
                                                           : barText + " " + kept[percent];
        return join({name, kept[item], kept[file], kept[pass], barred, kept[bytes], kept[rate],
                     kept[left]});
    };
    const auto fits = [&](const std::string& line) { return textColumns(line) <= columns; };

    const std::string& name = f.name;
    const bool hasBar = f.percent.has_value();
    // Everything, with the name cut as far as it may be and the bar shrunk.
    for (std::size_t cells = kBarCells; hasBar && cells >= kFewestBarCells; --cells) {
        const std::string barText = bar(*f.percent, cells);
        const std::size_t rest = textColumns(compose("", barText, 0)) + kSeparator.size();
        if (cells == kBarCells && !name.empty() && columns >= rest) {
            const std::string shown = nameTail(name, columns - rest);
            if (!shown.empty() && (shown == name || textColumns(shown) >= kFewestNameColumns)) {
                return compose(shown, barText, 0);
            }
        }
        const std::string shortest = nameTail(name, kFewestNameColumns);
        if (!name.empty() && fits(compose(shortest, barText, 0))) {
            return compose(shortest, barText, 0);
        }
    }
    // Without the bar: the name takes what room there is.
    {
        const std::string none = compose("", "", 0);
        const std::size_t rest = textColumns(none) + (none.empty() ? 0 : kSeparator.size());
        if (!name.empty() && columns >= rest) {
            const std::string shown = nameTail(name, columns - rest);
            if (!shown.empty() && (shown == name || textColumns(shown) >= kFewestNameColumns)) {
                return compose(shown, "", 0);
            }
        }
    }
    // Without the name, then without the fields one by one.
    for (int dropped = 0; dropped < count; ++dropped) {
        if (const std::string line = compose("", "", dropped); fits(line)) {
            return line;
        }
    }
    return {};
}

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

    // A run followed: the whole run's state comes from it.
    std::unique_ptr<RunProgress> run;
    std::unique_ptr<FollowRun> follow;
    std::int64_t lastFile = 0;

    // A free-space wipe followed: the fill files it overwrote and what it
    // wrote into them.
    struct FreeSpace {
        std::string volume;
        WorkEstimate estimate;
        std::string fileName;
        std::int64_t file = 0;
        std::int32_t pass = 0;
        std::int32_t passes = 0;
        std::int64_t writtenBefore = 0;
        std::int64_t written = 0;  // of the file at work
        // The shredder's handlers before, given back at the end.
        TItemProgressEvent itemProgress;
        TNotifyStartingFileOverwritePass passStarting;
    };
    std::optional<FreeSpace> freeSpace;

    TerminalView* active() const;
    ProgressFields fields() const;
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
    void setTimeRemainingText(const std::string&) override {}
    void setStatusPanelVisible(bool) override {}
    void setStatusText(const std::string&) override {}
    void setDetailText(const std::string&) override {}
    void setCancelEnabled(bool) override {}
    void show() override {
        shown = true;
        redraw(true);
    }
    void repaint() override { redraw(false); }

    std::function<void()> cancel;
    std::string caption;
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

ProgressFields TerminalFrontEnd::Line::fields() const {
    ProgressFields f;
    const TerminalView* view = active();
    if (run) {
        const RunState s = run->state();
        f.name = visibleText(s.name);
        f.item = s.item;
        f.items = s.items;
        f.file = s.file;
        f.files = s.files;
        f.pass = s.pass;
        f.passes = s.passes;
        if (s.bytesTotal > 0) {
            __extension__ using Wide = __int128;
            f.percent = static_cast<int>(static_cast<Wide>(s.bytesDone) * 100 / s.bytesTotal);
        }
        f.bytesDone = s.bytesDone;
        f.bytesTotal = s.bytesTotal;
        f.bytesPerSecond = s.bytesPerSecond;
        if (s.bytesDone < s.bytesTotal) {
            f.secondsLeft = s.secondsLeft;
        }
    } else if (freeSpace) {
        // How much of the free space the fill files have taken, from the
        // wipe's own window; the bytes are those written, over every pass.
        f.name = visibleText(freeSpace->volume);
        f.file = freeSpace->file;
        f.pass = freeSpace->pass;
        f.passes = freeSpace->passes;
        if (view != nullptr) {
            f.percent = view->percent;
        }
        if (freeSpace->file > 0) {
            const std::int64_t written = freeSpace->writtenBefore + freeSpace->written;
            f.bytesDone = written;
            const auto now =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch());
            f.bytesPerSecond = freeSpace->estimate.rate(now.count(), written);
        }
    } else if (view != nullptr) {
        f.name = view->caption;
        f.percent = view->percent;
    }
    return f;
}

void TerminalFrontEnd::Line::draw(bool force) {
    const TerminalView* view = active();
    if (!show || (!run && (view == nullptr || !view->shown))) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Ten frames a second are enough for a person and cost nothing.
    if (!force && drawn && now - lastDraw < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw = now;
    // Read at every frame: the terminal may have been resized. The last
    // column stays empty, or some terminals would wrap the line.
    const auto columns = os->terminalColumns(stream);
    const std::size_t width = (columns && *columns > 0) ? *columns - 1u : 79u;
    write("\r\033[K" +
          progressLine(fields(), currentLanguage().value_or(Language::english), width));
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
    line_->follow.reset();
    if (followed_ != nullptr && line_->freeSpace) {
        followed_->OnItemProgress = line_->freeSpace->itemProgress;
        followed_->OnStartingFileOverwritePass = line_->freeSpace->passStarting;
    }
    clearLine();
}

void TerminalFrontEnd::followRun(const std::vector<std::string>& items, TShredder& shredder) {
    if (!line_->show) {
        return;  // nothing to measure the items for
    }
    followed_ = &shredder;
    Line& line = *line_;
    line.run = std::make_unique<RunProgress>(items, shredder);
    line.follow = std::make_unique<FollowRun>(shredder, *line.run, [&line](bool newPass) {
        // A new pass or file is drawn at once; the bytes within one wait
        // for the next frame.
        const RunState s = line.run->state();
        const bool newFile = s.file != line.lastFile;
        line.lastFile = s.file;
        line.draw(newPass || newFile);
    });
}

void TerminalFrontEnd::startItem(std::size_t index) {
    if (line_->run) {
        line_->run->startItem(index);
        line_->lastFile = 0;
        line_->draw(true);
    }
}

void TerminalFrontEnd::followFreeSpace(const std::string& volume, TShredder& shredder) {
    if (!line_->show) {
        return;
    }
    followed_ = &shredder;
    Line& line = *line_;
    line.freeSpace.emplace();
    line.freeSpace->volume = volume;
    line.freeSpace->itemProgress = shredder.OnItemProgress;
    line.freeSpace->passStarting = shredder.OnStartingFileOverwritePass;
    shredder.OnStartingFileOverwritePass = [&line](TShredder&, const std::string& name,
                                                   std::int32_t pass, std::int32_t passes) {
        Line::FreeSpace& w = *line.freeSpace;
        if (!w.estimate.started()) {
            w.estimate.start(
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                    .count());
        }
        // Each fill file's first pass starts once.
        if (pass == 1 || name != w.fileName) {
            ++w.file;
            w.fileName = name;
        }
        w.pass = pass;
        w.passes = passes;
        line.draw(true);
    };
    shredder.OnItemProgress = [&line](TShredder&, const ItemProgress& progress) {
        // A fill file's work only grows over its passes: less is the next
        // file's start, told before its first pass.
        Line::FreeSpace& w = *line.freeSpace;
        const std::int64_t done = std::max<std::int64_t>(progress.workDone, 0);
        if (done < w.written) {
            w.writtenBefore += w.written;
        }
        w.written = done;
        line.draw(false);
    };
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

bool TerminalFrontEnd::stopRequested() const {
    return interrupts_->count() >= 2;
}

void TerminalFrontEnd::clearLine() {
    line_->clear();
}

}  // namespace nirvok::cli
