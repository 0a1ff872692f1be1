// The report of a run (nirvok-cli --report FILE): a JSON object per item,
// then a summary of what the run can honestly claim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front/Reach.h"
#include "front/RunOutcome.h"

namespace nirvok {

class RunReport {
public:
    // `method` as the user reads it ("US DoD 5220.22-M (E)").
    explicit RunReport(std::string method);
    // Around each item: what it was before the run touched it, and how it went.
    void begin(const std::string& path, const ItemReach& reach);
    void end(const ItemOutcome& outcome);
    // What the run as a whole could not do (a journal left as it was).
    void addNote(const std::string& note) { notes_.push_back(note); }
    // The whole report, pretty-printed.
    std::string json() const;

private:
    struct Entry {
        std::string path;
        std::string kind;
        std::optional<std::uint64_t> size;
        ItemReach reach;
        ItemOutcome outcome;
        std::string startedAt;
        std::string endedAt;
    };
    std::string method_;
    std::vector<Entry> entries_;
    std::vector<std::string> notes_;
};

// The current time as ISO 8601 in UTC, to the millisecond.
std::string UtcTimestamp();

}  // namespace nirvok
