/*
 * Checks the JSON that RunReport gives back, by feeding it made-up outcomes and parsing the
 * result. No item is really overwritten: begin looks at a small real file, and end is told what
 * supposedly happened to it. One test covers the wording of the claim by number and language, the
 * other which warnings keep an item from being cleared.
 */
#include "front/RunReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace nirvok {
namespace {

// The report of `total` items, the first `cleared` of them overwritten in
// place whole with nothing to warn of, the rest failed.
nlohmann::json reportOf(int cleared, int total, Language language, const std::string& file) {
    // The facts left out keep their defaults, so keep is false and a good item comes out as
    // "destroyed".
    RunReport report(RunFacts{"nirvok-cli", {"nirvok-cli", file}}, language);
    for (int i = 0; i < total; ++i) {
        report.begin(file, ItemReach{});
        ItemOutcome outcome;
        // Failed items get the same bytes, so it is the result and not the count that keeps them
        // out of the claim.
        outcome.record.bytesOverwritten = 4;
        if (i >= cleared) {
            outcome.result = ShredResult::failure;
            outcome.message = "cannot open";
        }
        report.end(outcome);
    }
    return nlohmann::json::parse(report.json());
}

TEST(RunReport, TheClaimCountsTheItemsInTheFormOfTheirNumber) {
    test::TempDir dir;
    // The file has to exist: begin would otherwise record it as "missing", and no item could be
    // cleared.
    test::writeFile(dir / "f", "data");
    // Russian has three forms: 1 and 21 take the first, 2 and 22 the second, 5 and 25 the third.
    // 11 and 111 end in 1 but take the third, and 21 is plural in English.
    const struct {
        int cleared;
        const char* english;
        const char* russian;
    } cases[] = {
        {1, "1 item of 112 had every byte of its data", "1 элемент из 112 перезаписан на месте"},
        {2, "2 items of 112 had every byte of their data",
         "2 элемента из 112 перезаписаны на месте"},
        {5, "5 items of 112 had every byte of their data",
         "5 элементов из 112 перезаписаны на месте"},
        {11, "11 items of 112 had", "11 элементов из 112 перезаписаны"},
        {21, "21 items of 112 had", "21 элемент из 112 перезаписан"},
        {22, "22 items of 112 had", "22 элемента из 112 перезаписаны"},
        {25, "25 items of 112 had", "25 элементов из 112 перезаписаны"},
        {111, "111 items of 112 had", "111 элементов из 112 перезаписаны"},
    };
    for (const auto& c : cases) {
        for (const auto& [language, expected] :
             {std::pair{Language::english, c.english}, std::pair{Language::russian, c.russian}}) {
            const nlohmann::json claim = reportOf(c.cleared, 112, language, dir / "f")["claim"];
            EXPECT_EQ(claim["code"], "clear");
            EXPECT_EQ(claim["items"], c.cleared);
            // Position 0 means the text begins with the expected words; a match further on would
            // not do.
            EXPECT_EQ(claim["text"].get<std::string>().find(expected), 0U) << claim["text"];
        }
    }
    const nlohmann::json none = reportOf(0, 3, Language::russian, dir / "f")["claim"];
    EXPECT_EQ(none["code"], "none");
    EXPECT_EQ(none["text"], "Ни об одном элементе нельзя сказать, что он очищен.");
}

// What stays outside the data's place is recorded by a code of its own;
// names left in metadata do not make the data's overwrite doubtful, a copy of
// the content in a journal does.
TEST(RunReport, ContentInAJournalAndNamesKeptAreCodedAndJudged) {
    test::TempDir dir;
    test::writeFile(dir / "f", "data");
    // The last case pairs a doubtful warning with a harmless one: the harmless one must not lift
    // the doubt, and the codes must keep their order.
    const struct {
        std::vector<ReachWarning> warnings;
        std::vector<std::string> codes;
        bool cleared;
    } cases[] = {
        {{ReachWarning::namesKept}, {"names-kept"}, true},
        {{ReachWarning::journalledData}, {"journalled-data"}, false},
        {{ReachWarning::unknownExtents, ReachWarning::namesKept}, {"unknown-extents", "names-kept"}, false},
    };
    for (const auto& c : cases) {
        RunReport report(RunFacts{"nirvok-cli", {"nirvok-cli", dir / "f"}}, Language::english);
        ItemReach reach;
        reach.fileSystem = "xfs";
        reach.warnings = c.warnings;
        report.begin(dir / "f", reach);
        ItemOutcome outcome;
        // The outcome carries no warnings of the engine, so the reach warnings alone decide
        // whether the item is cleared.
        outcome.record.bytesOverwritten = 4;
        report.end(outcome);
        const nlohmann::json item = nlohmann::json::parse(report.json())["items"][0];
        std::vector<std::string> codes;
        for (const auto& w : item["warnings"]) {
            codes.push_back(w["code"]);
            EXPECT_FALSE(w["text"].get<std::string>().empty());
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(item["cleared"], c.cleared) << item.dump();
    }
}

}  // namespace
}  // namespace nirvok
