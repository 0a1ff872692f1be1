// Where a run's report goes: a file made beside its final name before the
// run touches anything, so that a report that could never be written stops
// the run before it starts instead of after everything is gone, and that
// takes its name in one step when the run ends, so that no one ever finds
// half a report under it. The name "-" is the standard output, which is
// tried before the run and written at its end.
#pragma once

#include <string>
#include <vector>

#include "sys/platform/Os.h"

namespace nirvok {

class ReportFile {
public:
    explicit ReportFile(platform::Os& os = platform::Os::defaultOs()) : os_(&os) {}
    // A file made and never committed is removed again.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Makes the temporary file beside `path`, readable and writable by its
    // owner alone, and answers "" or why the report cannot be written there,
    // in the user's language: the path is empty, names a folder or anything
    // else that is not a regular file, has no folder it could be made in,
    // lies inside one of `items` (which the run is about to destroy) or is
    // one of them, or the file cannot be made. For "-" makes nothing and
    // answers why the standard output cannot be written (closed, say).
    std::string open(const std::string& path, const std::vector<std::string>& items);

    // Writes `text` into the file, on the disk, and gives it the final name,
    // replacing a file of that name (the user named it). Answers "" or the
    // reason of the step that failed; the temporary file is gone either way.
    // For "-" writes `text` to the standard output: a reader that went away
    // fails it.
    std::string commit(const std::string& text);

private:
    platform::Os* os_;
    platform::Folder folder_;
    platform::File file_;
    std::string name_;
    std::string temporary_;
    bool standardOutput_ = false;
};

}  // namespace nirvok
