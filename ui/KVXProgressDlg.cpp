/*
 * Keeps the state of a progress window and pushes it to a view, if there is one. A write to the
 * 64-bit range goes through rederiveBar, which works out a percentage, to SetPosition32, which
 * clamps it, renews the time estimate, repaints and pumps messages. A cancel press can arrive
 * during that pumping; it only sets a flag, which the running operation has to poll. The estimate
 * comes from the innermost RunEstimateScope, else from the dialog's own work or range.
 */
#include "ui/KVXProgressDlg.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "sys/KVXGeneral.h"
#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"
#include "ui/Application.h"

namespace nirvok {

namespace {

// The innermost live scope; the outer ones hang off it through outer_. Access is not synchronised,
// so scopes and dialogs belong on one thread.
const RunEstimateScope* g_runEstimate = nullptr;

std::unique_ptr<ProgressView> viewFromFrontEnd() {
    FrontEnd* fe = currentFrontEnd();
    return fe != nullptr ? fe->createProgressView() : nullptr;
}

}  // namespace

// Shifts UTC milliseconds by the local offset and divides by the milliseconds of a day. Noon on 2
// January 1970 at offset 0 is 129600000 ms, or 1.5 days, giving 25570.5.
double nowAsDateTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    const std::int64_t offset = platform::Os::defaultOs()
                                    .localTime(static_cast<std::int64_t>(secs))
                                    .value_or({})
                                    .utcOffsetSeconds;
    const double localMs = static_cast<double>(ms) + static_cast<double>(offset) * 1000.0;
    constexpr double kDaysFrom1899To1970 = 25569.0;
    return kDaysFrom1899To1970 + localMs / 86400000.0;
}

RunEstimateScope::RunEstimateScope(std::function<std::optional<double>()> secondsLeft)
    : secondsLeft_(std::move(secondsLeft)), outer_(g_runEstimate) {
    g_runEstimate = this;
}

// Scopes must end in the reverse order of their creation, as local variables do; otherwise the
// global would point to a scope that is gone.
RunEstimateScope::~RunEstimateScope() { g_runEstimate = outer_; }

const RunEstimateScope* RunEstimateScope::current() { return g_runEstimate; }

std::string remainingTimeText(double estimateDays) { return durationText(estimateDays * 86400.0); }

TKVXProgressDialog::TKVXProgressDialog() : TKVXProgressDialog(viewFromFrontEnd()) {}

TKVXProgressDialog::TKVXProgressDialog(std::unique_ptr<ProgressView> view)
    : view_(std::move(view)), caption_(TranslateText(kDefaultCaption)) {
    if (view_) {
        // The handler captures this dialog, so the view must not call it once the dialog is
        // destroyed.
        view_->setCancelHandler([this] { pbCancelClick(); });
        view_->setCaption(caption_);
        view_->setBar(barMin_, barMax_, barPos_);
    }
    FormCreate();
}

TKVXProgressDialog::~TKVXProgressDialog() = default;

void TKVXProgressDialog::FormCreate() {
    userCancelled_ = false;
    // The window always starts without the status panel.
    showStatusText_ = true;
    // The field was just set to true because SetShowStatusText tells the view only of a change;
    // from false, this call would not reach a recycled window.
    SetShowStatusText(false);
    SetStatusText("");
    timeRemaining_ = TranslateText(kUnknownTime);
    if (view_) {
        view_->setCancelEnabled(true);
        view_->setTimeRemainingText(timeRemaining_);
        view_->setTimeRemainingVisible(false);
    }
}

void TKVXProgressDialog::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (view_) {
        view_->setCaption(caption_);
    }
}

void TKVXProgressDialog::SetShowTimeRemaining(bool show) {
    showTimeRemaining_ = show;
    if (view_) {
        view_->setTimeRemainingVisible(show);
    }
}

void TKVXProgressDialog::SetShowStatusText(bool show) {
    if (show != showStatusText_ && view_) {
        view_->setStatusPanelVisible(show);
    }
    showStatusText_ = show;
}

void TKVXProgressDialog::SetStatusText(const std::string& text) {
    if (view_) {
        view_->setStatusText(text);
    }
}

void TKVXProgressDialog::SetMin64(std::int64_t value) {
    min64_ = value;
    rederiveBar();
}

void TKVXProgressDialog::SetMax64(std::int64_t value) {
    max64_ = value;
    rederiveBar();
}

void TKVXProgressDialog::SetPosition64(std::int64_t value) {
    position64_ = value;
    rederiveBar();
}

// Uses the Max64 in force now, so set that first: with 1000, a value of 250 gives position 750. A
// later SetMax64 does not move the position.
void TKVXProgressDialog::SetPositionFromEnd64(std::int64_t value) {
    position64_ = max64_ - value;
    rederiveBar();
}

void TKVXProgressDialog::SetWork(std::int64_t done, std::int64_t total) {
    workDone_ = done;
    workTotal_ = total;
}

void TKVXProgressDialog::SetWorkStarted(double when) { workStarted_ = when; }

void TKVXProgressDialog::SetBarFollowsWork(bool follows) { barFollowsWork_ = follows; }

void TKVXProgressDialog::SetPass(std::int32_t pass, std::int32_t passes) {
    pass_ = pass;
    passes_ = passes;
    updateDetail();
}

void TKVXProgressDialog::SetFileCount(std::int64_t file, std::int64_t files) {
    file_ = file;
    files_ = files;
    updateDetail();
}

// Puts the file part before the pass part, as in "file 120 of 10000 · pass 3 of 7", and tells the
// view only when the text differs.
void TKVXProgressDialog::updateDetail() {
    std::string text;
    if (files_ > 0) {
        text = TranslateText("file %1 of %2", {file_, files_});
    }
    if (passes_ > 0) {
        text += (text.empty() ? "" : " · ") +
                TranslateText("pass %1 of %2", {std::int64_t{pass_}, std::int64_t{passes_}});
    }
    if (text != detail_) {
        detail_ = text;
        if (view_) {
            view_->setDetailText(detail_);
        }
    }
}

std::optional<double> TKVXProgressDialog::secondsLeft() const {
    // A live scope decides alone: when it has no estimate, the dialog's own is not used instead.
    if (const RunEstimateScope* run = RunEstimateScope::current()) {
        return run->secondsLeft();
    }
    const double since = workStarted_.value_or(startTime_);
    if (since == 0) {
        return std::nullopt;  // never shown
    }
    WorkEstimate estimate;
    // The clock counts in days and the estimate in seconds, hence the factor 86400.
    estimate.start(since * 86400.0);
    const double now = Clock() * 86400.0;
    // A total of 0 counts as set here, whereas rederiveBar needs one above 0 because it divides by
    // it.
    if (workTotal_ >= 0) {
        return estimate.secondsLeft(now, workDone_, workTotal_);
    }
    return estimate.secondsLeft(now, position64_ - min64_, max64_ - min64_);
}

void TKVXProgressDialog::rederiveBar() {
    SetMin32(0);
    SetMax32(100);
    if (barFollowsWork_ && workTotal_ > 0) {
        __extension__ using Wide = __int128;
        // Truncates: 3 of 8 gives 37. Negative work counts as 0, and 9 of 8 gives 112, which
        // SetPosition32 clamps to 100.
        SetPosition32(static_cast<int>(static_cast<Wide>(std::max<std::int64_t>(workDone_, 0)) * 100 /
                                       workTotal_));
        return;
    }
    // An empty range (Max64 = 0, or Min64 = Max64) leaves the bar where it is.
    if (max64_ == 0 || max64_ == min64_) {
        // SetPosition32 is skipped too, so this write neither renews the estimate nor pumps
        // messages.
        return;
    }
    // Wide arithmetic: (Position64 - Min64) * 100 cannot overflow.
    __extension__ using Wide = __int128;
    // With Min64 1000, Max64 3000 and Position64 1500 this is 500 * 100 / 2000 = 25.
    const Wide percent = (static_cast<Wide>(position64_) - min64_) * 100 /
                         (static_cast<Wide>(max64_) - min64_);
    SetPosition32(static_cast<std::int32_t>(static_cast<std::uint32_t>(percent & 0xFFFFFFFF)));
}

// Only stores the limit; the view sees it, and the position is clamped to it, at the next
// SetPosition32.
void TKVXProgressDialog::SetMin32(int value) {
    barMin_ = value;
}

void TKVXProgressDialog::SetMax32(int value) {
    barMax_ = value;
}

void TKVXProgressDialog::SetPosition32(int value) {
    barPos_ = value > barMax_ ? barMax_ : value < barMin_ ? barMin_ : value;
    // The text is worked out only while it is shown, and before the repaint below, so that bar and
    // time appear together.
    if (showTimeRemaining_) {
        const std::optional<double> left = secondsLeft();
        const std::string text = left ? durationText(*left) : TranslateText(kUnknownTime);
        if (text != timeRemaining_) {
            timeRemaining_ = text;
            if (view_) {
                view_->setTimeRemainingText(timeRemaining_);
            }
        }
    }
    if (view_) {
        view_->setBar(barMin_, barMax_, barPos_);
        view_->repaint();
    }
    // Runs without a view as well, so a front end that supplies no window still gets its turn.
    Application().ProcessMessages();
}

void TKVXProgressDialog::Show() {
    // The baseline of the estimate unless SetWorkStarted gave an earlier one; showing the window
    // again restarts it.
    startTime_ = Clock();
    if (view_) {
        view_->show();
    }
}

void TKVXProgressDialog::pbCancelClick() {
    // Stays set for the life of the dialog, as only FormCreate clears it, during construction.
    userCancelled_ = true;
    if (view_) {
        view_->setCancelEnabled(false);
    }
}

}  // namespace nirvok
