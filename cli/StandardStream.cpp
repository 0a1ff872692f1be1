#include "cli/StandardStream.h"

namespace nirvok::cli {

namespace {

// What the standard output keeps before it writes: a listing of many items
// goes out in few writes.
constexpr std::size_t kKeptBytes = 64 << 10;

}  // namespace

StandardStream::StandardStream(platform::Stream stream, platform::Os& os)
    : os_(os), stream_(stream), lineBuffered_(stream == platform::Stream::output && os.isTerminal(stream)) {}

StandardStream::~StandardStream() { (void)flush(); }

void StandardStream::write(std::string_view text) {
    if (error_) {
        return;
    }
    kept_ += text;
    if (stream_ == platform::Stream::error || kept_.size() >= kKeptBytes ||
        (lineBuffered_ && text.find('\n') != std::string_view::npos)) {
        (void)flush();
    }
}

void StandardStream::line(std::string_view text) {
    std::string whole(text);
    whole += '\n';
    write(whole);
}

std::error_code StandardStream::flush() {
    if (!error_ && !kept_.empty()) {
        error_ = os_.writeAll(stream_, kept_);
    }
    kept_.clear();
    return error_;
}

}  // namespace nirvok::cli
