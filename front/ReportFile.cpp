#include "front/ReportFile.h"

#include <cstdint>

#include "sys/KVXi18n.h"

namespace nirvok {

namespace pf = platform;

namespace {

// True when `path` is `item` or lies inside it (both canonical).
bool within(const std::string& path, const std::string& item) {
    return pf::isWithinPath(path, item);
}

}  // namespace

ReportFile::~ReportFile() {
    if (!temporary_.empty()) {
        (void)file_.close();
        (void)folder_.unlinkAt(temporary_);
    }
}

std::string ReportFile::open(const std::string& path, const std::vector<std::string>& items) {
    if (path.empty()) {
        return TranslateText("the report path is empty");
    }
    if (path == "-") {
        // Nothing written: a write of no bytes still fails on a closed or
        // read-only standard output.
        standardOutput_ = true;
        const std::error_code ec = os_->writeAll(pf::Stream::output, {});
        return ec ? ec.message() : std::string();
    }
    const auto resolved = os_->resolveItemPath(path);
    if (!resolved) {
        return resolved.error().message();
    }
    for (const std::string& item : items) {
        // An item that cannot be resolved does not exist, and holds nothing.
        if (const auto target = os_->resolveItemPath(item); target && within(*resolved, *target)) {
            return TranslateText("it lies inside %1, which this run destroys", {item});
        }
    }
    if (const std::error_code ec = os_->openParentOf(path, folder_, name_)) {
        return ec.message();
    }
    pf::EntryInfo info;
    if (const std::error_code ec = folder_.statAt(name_, info); !ec) {
        if (info.type == pf::EntryType::directory) {
            return TranslateText("it is a folder");
        }
        if (info.type != pf::EntryType::regular) {
            return TranslateText("it is not a regular file");
        }
    } else if (ec != std::errc::no_such_file_or_directory) {
        return ec.message();
    }
    // A name no one can take first: drawn from the system's random source,
    // made exclusively.
    std::error_code made;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::uint32_t draw = 0;
        if (const std::error_code ec = os_->randomBytes(&draw, sizeof draw)) {
            return ec.message();
        }
        static const char kHex[] = "0123456789abcdef";
        std::string suffix;
        for (int k = 0; k < 8; ++k) {
            suffix += kHex[(draw >> (4 * k)) & 15];
        }
        const std::string temporary = "." + name_ + "." + suffix + ".tmp";
        made = folder_.createFileAt(temporary, file_, pf::WriteThrough::off);
        if (!made) {
            temporary_ = temporary;
            return {};
        }
        if (made != std::errc::file_exists) {
            break;
        }
    }
    return made.message();
}

std::string ReportFile::commit(const std::string& text) {
    if (standardOutput_) {
        const std::error_code ec = os_->writeAll(pf::Stream::output, text);
        return ec ? ec.message() : std::string();
    }
    std::error_code failed;
    std::uint64_t offset = 0;
    while (!failed && offset < text.size()) {
        const auto written = file_.writeAt(text.data() + offset, text.size() - offset, offset);
        if (!written) {
            failed = written.error();
        } else if (*written == 0) {
            failed = platform::systemError(std::errc::no_space_on_device);
        } else {
            offset += *written;
        }
    }
    if (!failed) {
        failed = file_.flushData();
    }
    if (const std::error_code closed = file_.close(); !failed) {
        failed = closed;
    }
    if (!failed) {
        failed = folder_.renameAtReplacing(temporary_, name_);
    }
    if (failed) {
        (void)folder_.unlinkAt(temporary_);
    }
    temporary_.clear();
    return failed ? failed.message() : std::string();
}

}  // namespace nirvok
