#include "ui/KVXProgressDlg.h"

#include <gtest/gtest.h>

#include "tests/support/SpeakIn.h"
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

TEST(TKVXProgressDialog, RemainingTimeEstimateFromThe64BitRange) {
    const test::SpeakIn russian(Language::russian);
    const struct {
        double elapsedSeconds;
        std::int64_t position;  // of 1000
        const char* expected;
    } cases[] = {
        {30, 10, "49 минут, 30 секунд"},       // 30 s for 1 % -> 2970 s
        {30, 15, "32 минуты, 50 секунд"},      // not whole percents: 1.5 %
        {3 * 3600, 100, "1 день, 3 часа"},     // 10 % after 3 h -> 27 h
        {3600, 500, "1 час, 0 минут"},
        {1.5 * 86400, 500, "1 день, 12 часов"},
        {0.5, 900, "<неизвестно>"},               // too soon to tell
        {30, 0, "<неизвестно>"},
        {30, 1000, "0 секунд"},
    };
    for (const auto& c : cases) {
        Dialog d;
        d.dlg->SetShowTimeRemaining(true);
        d.dlg->Show();
        d.dlg->SetMax64(1000);
        d.now += c.elapsedSeconds * kSecond;
        d.dlg->SetPosition64(c.position);
        EXPECT_EQ(d.dlg->timeRemainingText(), c.expected) << c.elapsedSeconds << "s " << c.position;
        EXPECT_TRUE(d.view().timeVisible);
    }
    Dialog hidden;
    hidden.dlg->SetShowTimeRemaining(false);
    hidden.dlg->Show();
    hidden.dlg->SetMax64(100);
    const int pumps = hidden.fe.pumps;
    hidden.now += 10 * kSecond;
    hidden.dlg->SetPosition64(50);
    EXPECT_EQ(hidden.dlg->timeRemainingText(), "<неизвестно>");
    EXPECT_FALSE(hidden.view().timeVisible);
    EXPECT_GT(hidden.fe.pumps, pumps);  // still repainted and pumped
}

// Seven passes of 100 bytes at 10 bytes a second: the bar starts again at
// each pass, the estimate goes down steadily over all of them.
TEST(TKVXProgressDialog, TheEstimateCountsEveryPassAndTheWindowNamesThePass) {
    const test::SpeakIn russian(Language::russian);
    Dialog d;
    d.dlg->SetShowTimeRemaining(true);
    d.dlg->Show();
    d.dlg->SetMax64(100);
    std::vector<std::string> estimates;
    for (int pass = 1; pass <= 7; ++pass) {
        d.dlg->SetPass(pass, 7);
        for (int done = 0; done < 100; done += 50) {
            d.now += 5 * kSecond;
            d.dlg->SetWork((pass - 1) * 100 + done + 50, 700);
            d.dlg->SetPosition64(done + 50);
            estimates.push_back(d.dlg->timeRemainingText());
        }
        EXPECT_EQ(d.dlg->detailText(), "проход " + std::to_string(pass) + " из 7");
        EXPECT_EQ(d.dlg->barPosition(), 100);
    }
    const std::vector<std::string> expected = {
        "1 минута, 5 секунд", "1 минута, 0 секунд", "55 секунд", "50 секунд", "45 секунд",
        "40 секунд", "35 секунд", "30 секунд", "25 секунд", "20 секунд", "15 секунд",
        "10 секунд", "5 секунд", "0 секунд"};
    EXPECT_EQ(estimates, expected);
    EXPECT_EQ(d.view().details.back(), "проход 7 из 7");
}

// A folder's file: the bar and the estimate follow the folder, from the time
// its first file began, and the window says which file it is at.
TEST(TKVXProgressDialog, AFoldersFileShowsTheFoldersProgress) {
    const test::SpeakIn russian(Language::russian);
    Dialog d;
    d.dlg->SetShowTimeRemaining(true);
    const double folderStarted = d.now;
    d.now += 20 * kSecond;
    d.dlg->Show();
    d.dlg->SetWorkStarted(folderStarted);
    d.dlg->SetBarFollowsWork(true);
    d.dlg->SetFileCount(120, 10000);
    d.dlg->SetPass(1, 1);
    d.dlg->SetMax64(4096);
    d.dlg->SetWork(250, 1000);
    d.dlg->SetPosition64(0);  // the file's own start
    EXPECT_EQ(d.dlg->barPosition(), 25);
    EXPECT_EQ(d.dlg->timeRemainingText(), "1 минута, 0 секунд");
    EXPECT_EQ(d.dlg->detailText(), "файл 120 из 10000 · проход 1 из 1");
    d.dlg->SetPass(0, 0);
    d.dlg->SetFileCount(0, 0);
    EXPECT_EQ(d.dlg->detailText(), "");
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
