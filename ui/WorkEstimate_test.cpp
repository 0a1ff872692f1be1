#include "ui/WorkEstimate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sys/KVXi18n.h"

namespace nirvok {
namespace {

struct SpeakIn {
    explicit SpeakIn(Language l) { setLanguage(l); }
    ~SpeakIn() { setLanguage(std::nullopt); }
    SpeakIn(const SpeakIn&) = delete;
    SpeakIn& operator=(const SpeakIn&) = delete;
};

// A 35-pass method over one file at a steady pace of one pass a second,
// asked after every tenth of a pass: from the first second on the estimate
// is the true time left, through the pass boundaries too, and never
// unknown or zero before the end.
TEST(WorkEstimate, SteadyWorkOverManyPassesGivesTheTrueTimeLeft) {
    constexpr std::int64_t perPass = 1 << 20;
    constexpr int passes = 35;
    WorkEstimate estimate;
    estimate.start(1000.0);
    for (int tenth = 1; tenth < passes * 10; ++tenth) {
        const double now = 1000.0 + tenth / 10.0;
        const std::int64_t done = perPass * tenth / 10;
        const auto left = estimate.secondsLeft(now, done, perPass * passes);
        const double truth = passes - tenth / 10.0;
        if (tenth < 10) {
            EXPECT_FALSE(left) << "after " << tenth << " tenths";
            continue;
        }
        ASSERT_TRUE(left) << "after " << tenth << " tenths";
        EXPECT_NEAR(*left, truth, 0.01) << "after " << tenth << " tenths";
    }
    // At pass 20 of 35, about 15 s left: the estimate says so.
    SpeakIn ru(Language::russian);
    EXPECT_EQ(durationText(*estimate.secondsLeft(1019.5, perPass * 39 / 2, perPass * passes)), "16 секунд");
}

TEST(WorkEstimate, UnknownWithoutAStartOrWorkAndZeroAtTheEnd) {
    WorkEstimate estimate;
    EXPECT_FALSE(estimate.secondsLeft(10, 5, 10));  // not started
    estimate.start(0);
    EXPECT_FALSE(estimate.secondsLeft(10, 0, 10));   // nothing done yet
    EXPECT_FALSE(estimate.secondsLeft(10, 5, 0));    // no total
    EXPECT_FALSE(estimate.secondsLeft(0.5, 5, 10));  // too soon to tell
    EXPECT_EQ(estimate.secondsLeft(10, 10, 10), 0.0);
    EXPECT_EQ(estimate.secondsLeft(10, 12, 10), 0.0);  // grew past the count
    EXPECT_NEAR(*estimate.secondsLeft(10, 5, 10), 10.0, 1e-9);
}

// A pause (the disk busy for a while) moves the estimate by its share of the
// work done so far, not all at once.
TEST(WorkEstimate, APauseMovesTheEstimateByItsShare) {
    WorkEstimate estimate;
    estimate.start(0);
    const double before = *estimate.secondsLeft(60, 60, 120);  // 60 s left
    const double after = *estimate.secondsLeft(66, 60, 120);   // 6 s of nothing
    EXPECT_NEAR(before, 60, 1e-9);
    EXPECT_NEAR(after, 66, 1e-9);
}

TEST(DurationText, TwoLargestUnitsWithTheirPluralFormsInBothLanguages) {
    const struct {
        double seconds;
        const char* russian;
        const char* english;
    } cases[] = {
        {0, "0 секунд", "0 seconds"},
        {0.2, "1 секунда", "1 second"},  // still going: never "0"
        {1, "1 секунда", "1 second"},
        {4, "4 секунды", "4 seconds"},
        {22, "22 секунды", "22 seconds"},
        {60, "1 минута, 0 секунд", "1 minute, 0 seconds"},
        {3 * 60 + 21, "3 минуты, 21 секунда", "3 minutes, 21 seconds"},
        {5 * 60 + 2, "5 минут, 2 секунды", "5 minutes, 2 seconds"},
        {3600 + 60, "1 час, 1 минута", "1 hour, 1 minute"},
        {2 * 3600 + 11 * 60, "2 часа, 11 минут", "2 hours, 11 minutes"},
        {27 * 3600, "1 день, 3 часа", "1 day, 3 hours"},
        {5 * 86400 + 3600, "5 дней, 1 час", "5 days, 1 hour"},
    };
    for (const auto& c : cases) {
        {
            SpeakIn ru(Language::russian);
            EXPECT_EQ(durationText(c.seconds), c.russian) << c.seconds;
        }
        SpeakIn en(Language::english);
        EXPECT_EQ(durationText(c.seconds), c.english) << c.seconds;
    }
}

}  // namespace
}  // namespace nirvok
