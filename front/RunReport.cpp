#include "front/RunReport.h"

#include <nlohmann/json.hpp>

#include "sys/platform/Os.h"

namespace nirvok {

namespace pf = platform;

RunReport::RunReport(std::string method) : method_(std::move(method)) {}

void RunReport::begin(const std::string& path, const ItemReach& reach) {
    Entry e;
    e.path = path;
    e.reach = reach;
    e.kind = "missing";
    if (const auto info = pf::Os::defaultOs().entryInfo(path)) {
        switch (info->type) {
            case pf::EntryType::regular:
                e.kind = "file";
                e.size = info->size;
                break;
            case pf::EntryType::directory: e.kind = "folder"; break;
            case pf::EntryType::symlink: e.kind = "link"; break;
            case pf::EntryType::blockDevice: e.kind = "device"; break;
            default: e.kind = "other"; break;
        }
        if (info->type == pf::EntryType::blockDevice) {
            if (const auto length = pf::Os::defaultOs().blockDeviceLength(path)) {
                e.size = *length;
            }
        }
    }
    e.startedAt = pf::Os::defaultOs().utcTimestampNow();
    entries_.push_back(std::move(e));
}

void RunReport::end(const ItemOutcome& outcome) {
    if (entries_.empty()) {
        return;
    }
    entries_.back().outcome = outcome;
    entries_.back().endedAt = pf::Os::defaultOs().utcTimestampNow();
}

namespace {

const char* resultName(ShredResult r) {
    return r == ShredResult::success ? "destroyed" : r == ShredResult::failure ? "failed" : "cancelled";
}

const char* verificationName(TShredder::ItemRecord::Verification v) {
    using V = TShredder::ItemRecord::Verification;
    switch (v) {
        case V::notRequested: return "not requested";
        case V::passed: return "passed";
        case V::failed: return "failed";
        case V::notApplicable: return "not possible for this data";
    }
    return "";
}

}  // namespace

std::string RunReport::json() const {
    // Fields in the order a reader expects them.
    using json = nlohmann::ordered_json;
    json items = json::array();
    int destroyed = 0;
    int failed = 0;
    int cancelled = 0;
    int warned = 0;
    int clear = 0;
    for (const Entry& e : entries_) {
        json warnings = json::array();
        for (const ReachWarning w : e.reach.warnings) {
            warnings.push_back(describeReach(w, e.reach, Language::english));
        }
        const ShredResult r = e.outcome.result;
        destroyed += r == ShredResult::success ? 1 : 0;
        failed += r == ShredResult::failure ? 1 : 0;
        cancelled += r == ShredResult::cancelled ? 1 : 0;
        warned += e.reach.warnings.empty() ? 0 : 1;
        clear += r == ShredResult::success && e.reach.warnings.empty() ? 1 : 0;
        items.push_back({
            {"path", e.path},
            {"kind", e.kind},
            {"size", e.size ? json(*e.size) : json(nullptr)},
            {"method", method_},
            {"passes", e.outcome.record.passesDone ? json(*e.outcome.record.passesDone) : json(nullptr)},
            {"verification", verificationName(e.outcome.record.verification)},
            {"warnings", warnings},
            {"result", resultName(r)},
            {"reason", e.outcome.message},
            {"started", e.startedAt},
            {"ended", e.endedAt},
        });
    }
    std::string claim;
    if (clear == 0) {
        claim = "No item can be claimed cleared.";
    } else {
        claim = std::to_string(clear) + " of " + std::to_string(entries_.size()) +
                " item(s) had their logical blocks overwritten in place on file systems that raised "
                "no warning: at most a \"clear\" of those blocks in the sense of NIST SP 800-88. "
                "Copies kept elsewhere (journals, remapped cells, backups, snapshots) are not covered.";
    }
    json summary = {
        {"items", entries_.size()}, {"destroyed", destroyed}, {"failed", failed},
        {"cancelled", cancelled},   {"with_warnings", warned}, {"cleared", clear},
        {"claim", claim},           {"notes", notes_},
    };
    // Paths are bytes: what is not UTF-8 is replaced rather than refused.
    return json{{"items", items}, {"summary", summary}}.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace nirvok
