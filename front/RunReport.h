// The report of a run (nirvok-cli --report FILE): what was asked, each item
// with what was done to it, and what the run as a whole can honestly claim.
// Every field a script keys on holds a code that stays the same in every
// language; the text beside it is in the user's. doc/report-schema.md
// describes each field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front/Language.h"
#include "front/Reach.h"
#include "front/RunOutcome.h"

namespace nirvok {

// The version of the report's layout: raised when a field changes meaning or
// goes away, not when one is added.
inline constexpr int kReportSchema = 1;

// What is known of a run before it starts.
struct RunFacts {
    std::string program;                   // "nirvok-cli"
    std::vector<std::string> commandLine;  // the arguments, the program's name first
    TShredMethod method = TShredMethod::smUSDOD_E;
    std::int32_t passes = 1;  // planned for each item
    bool keep = false;        // files overwritten but not removed
};

// The stable code of a method ("gutmann"), as --method takes it.
std::string methodCode(TShredMethod method);

class RunReport {
public:
    // Starts the run's clock; times, the user and the host are asked of `os`.
    explicit RunReport(RunFacts facts, Language language, platform::Os& os = platform::Os::defaultOs());
    // Around each item: what it was before the run touched it, and how it
    // went. `alreadyDone`: it went with an item destroyed before.
    void begin(const std::string& path, const ItemReach& reach);
    void end(const ItemOutcome& outcome, bool alreadyDone = false);
    // Around a free-space wipe of `volume`'s file system, which the report
    // then tells in place of items.
    void beginFreeSpace(const std::string& volume, const ItemReach& reach);
    void endFreeSpace(const FreeSpaceOutcome& wipe);
    // What the run as a whole could not do (a journal left as it was), by a
    // stable code and in words.
    void addNote(const std::string& code, const std::string& text);
    // The whole report, pretty-printed; ends the run's clock the first time.
    std::string json();

private:
    struct Entry {
        std::string path;
        std::string kind;
        std::optional<std::uint64_t> size;
        ItemReach reach;
        ItemOutcome outcome;
        bool alreadyDone = false;
        std::string startedAt;
        std::string endedAt;
    };
    struct Note {
        std::string code;
        std::string text;
    };
    platform::Os& os_;
    RunFacts facts_;
    Language language_;
    std::string startedAt_;
    std::string endedAt_;
    std::vector<Entry> entries_;
    std::optional<Entry> freeSpace_;
    FreeSpaceReport freeSpaceReport_;
    std::vector<Note> notes_;
};

}  // namespace nirvok
