#include "ui/KVXProgressDlg.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingFrontEnd.h"

namespace nirvok {
namespace {

constexpr double kSecond = 1.0 / 86400.0;

struct Dialog {
    test::RecordingFrontEnd fe;
    double now = 45000.0;
    std::unique_ptr<TKVXProgressDialog> dlg;
    test::ViewLog& view() { return *fe.views.at(0); }

    Dialog() {
        dlg = std::make_unique<TKVXProgressDialog>();
        dlg->Clock = [this] { return now; };
    }
};

TEST(TKVXProgressDialog, StartsWithCancelEnabledAndTheEstimateHidden) {
    Dialog d;
    EXPECT_FALSE(d.dlg->UserCancelled());
    EXPECT_FALSE(d.dlg->ShowStatusText());
    EXPECT_TRUE(d.view().cancelEnabled);
    EXPECT_FALSE(d.view().timeVisible);
    EXPECT_EQ(d.dlg->timeRemainingText(), "<unknown>");
    EXPECT_EQ(d.dlg->Caption(), "Ход работы");
    EXPECT_EQ(d.view().statusToggles, 1);  // created with the panel, then hidden
    d.dlg->SetShowStatusText(false);        // already hidden: nothing changes
    d.dlg->SetShowStatusText(true);
    d.dlg->SetShowStatusText(true);         // grows the window once
    EXPECT_EQ(d.view().statusToggles, 2);
}

TEST(TKVXProgressDialog, PercentIsTruncatedAndClamped) {
    const struct {
        std::int64_t min, max, pos;
        int expected;
    } cases[] = {
        {0, 1000, 999, 99}, {0, 1000, 1000, 100}, {0, 1000, 1500, 100},
        {0, 1000, -5, 0},   {0, 3, 1, 33},        {0, INT64_MAX, INT64_MAX / 2, 49},
    };
    for (const auto& c : cases) {
        Dialog d;
        d.dlg->SetMin64(c.min);
        d.dlg->SetMax64(c.max);
        d.dlg->SetPosition64(c.pos);
        EXPECT_EQ(d.dlg->barPosition(), c.expected) << c.pos << " of " << c.max;
    }
    Dialog d;
    d.dlg->SetMax64(5000);
    d.dlg->SetPositionFromEnd64(5000);
    EXPECT_EQ(d.dlg->Position64(), 0);
    EXPECT_EQ(d.dlg->barPosition(), 0);
    d.dlg->SetPositionFromEnd64(1000);
    EXPECT_EQ(d.dlg->Position64(), 4000);
    EXPECT_EQ(d.dlg->barPosition(), 80);
}

TEST(TKVXProgressDialog, AnEmptyRangeLeavesTheBarWithoutRepaintOrPump) {
    Dialog d;
    d.dlg->SetMax64(100);
    d.dlg->SetPosition64(40);
    const int pumps = d.fe.pumps;
    const int repaints = d.view().repaints;
    d.dlg->SetMax64(0);
    d.dlg->SetPosition64(90);
    EXPECT_EQ(d.dlg->barPosition(), 40);
    EXPECT_EQ(d.fe.pumps, pumps);
    EXPECT_EQ(d.view().repaints, repaints);
    d.dlg->SetMin64(7);
    d.dlg->SetMax64(7);  // zero width: treated like an empty range
    EXPECT_EQ(d.dlg->barPosition(), 40);
}

TEST(TKVXProgressDialog, RemainingTimeEstimate) {
    const struct {
        double elapsedSeconds;
        std::int64_t percent;
        const char* expected;
    } cases[] = {
        {30, 1, "49 минут(а), 30 секунд"},  // 30 s for 1 % -> 2970 s
        {3 * 3600, 10, "1 день, 3 час(а)"},  // 10 % after 3 h -> 27 h
        {0.5, 90, "0 секунд"},
        {3600, 50, "1 час(а), 0 минут(а)"},
        {1.5 * 86400, 50, "1 день, 12 час(а)"},
        {30, 0, "<unknown>"},
    };
    for (const auto& c : cases) {
        Dialog d;
        d.dlg->SetShowTimeRemaining(true);
        d.dlg->Show();
        d.dlg->SetMax64(100);
        d.now += c.elapsedSeconds * kSecond;
        d.dlg->SetPosition64(c.percent);
        EXPECT_EQ(d.dlg->timeRemainingText(), c.expected) << c.elapsedSeconds << "s " << c.percent;
        EXPECT_TRUE(d.view().timeVisible);
    }
}

TEST(TKVXProgressDialog, EstimateLabelLeftAloneWithinTheShowingMillisecondOrWhenHidden) {
    Dialog d;
    d.dlg->SetShowTimeRemaining(true);
    d.dlg->Show();
    d.dlg->SetMax64(100);
    d.now += 10 * kSecond;
    d.dlg->SetPosition64(50);
    EXPECT_EQ(d.dlg->timeRemainingText(), "10 секунд");
    d.now = d.dlg->StartTime();
    d.dlg->SetPosition64(10);
    EXPECT_EQ(d.dlg->timeRemainingText(), "10 секунд");
    d.now += 10 * kSecond;
    d.dlg->SetPosition64(0);  // back at the minimum
    EXPECT_EQ(d.dlg->timeRemainingText(), "<unknown>");

    Dialog hidden;
    hidden.dlg->SetShowTimeRemaining(false);
    hidden.dlg->SetMax64(100);
    const int pumps = hidden.fe.pumps;
    hidden.now += 10 * kSecond;
    hidden.dlg->SetPosition64(50);
    EXPECT_EQ(hidden.dlg->timeRemainingText(), "<unknown>");
    EXPECT_FALSE(hidden.view().timeVisible);
    EXPECT_GT(hidden.fe.pumps, pumps);  // still repainted and pumped
}

TEST(TKVXProgressDialog, CancelButtonSetsTheFlagOnceAndDisablesItself) {
    Dialog d;
    d.view().pressCancel();
    EXPECT_TRUE(d.dlg->UserCancelled());
    EXPECT_FALSE(d.view().cancelEnabled);
    d.dlg->SetPosition64(5);
    EXPECT_TRUE(d.dlg->UserCancelled());
}

TEST(TKVXProgressDialog, RunsHeadlessWithoutAFrontEnd) {
    TKVXProgressDialog dlg;
    dlg.SetShowTimeRemaining(true);
    dlg.Show();
    dlg.SetMax64(10);
    dlg.SetPosition64(5);
    EXPECT_EQ(dlg.barPosition(), 50);
    dlg.pbCancelClick();
    EXPECT_TRUE(dlg.UserCancelled());
}

}  // namespace
}  // namespace nirvok
