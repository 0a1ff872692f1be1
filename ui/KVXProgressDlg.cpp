#include "ui/KVXProgressDlg.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "sys/KVXGeneral.h"
#include "sys/KVXi18n.h"
#include "sys/platform/Os.h"
#include "ui/Application.h"

namespace nirvok {

namespace {


std::unique_ptr<ProgressView> viewFromFrontEnd() {
    FrontEnd* fe = currentFrontEnd();
    return fe != nullptr ? fe->createProgressView() : nullptr;
}

}  // namespace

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

std::string remainingTimeText(double estimate) {
    const auto days = static_cast<std::uint16_t>(static_cast<std::int64_t>(std::trunc(estimate)));
    const double fraction = std::fabs(estimate - std::trunc(estimate));
    const auto ms = static_cast<std::int64_t>(std::llround(fraction * 86400000.0));
    const std::int64_t hours = ms / 3600000;
    const std::int64_t minutes = (ms / 60000) % 60;
    const std::int64_t seconds = (ms / 1000) % 60;
    if (days != 0) {
        return SubstituteParams(TranslateText("%1 день, %2 час(а)"),
                                {std::int64_t{days}, hours});
    }
    if (hours != 0) {
        return SubstituteParams(TranslateText("%1 час(а), %2 минут(а)"), {hours, minutes});
    }
    if (minutes != 0) {
        return SubstituteParams(TranslateText("%1 минут(а), %2 секунд"), {minutes, seconds});
    }
    return SubstituteParams(TranslateText("%1 секунд"), {seconds});
}

TKVXProgressDialog::TKVXProgressDialog() : TKVXProgressDialog(viewFromFrontEnd()) {}

TKVXProgressDialog::TKVXProgressDialog(std::unique_ptr<ProgressView> view)
    : view_(std::move(view)), caption_(TranslateText(kDefaultCaption)) {
    if (view_) {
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

void TKVXProgressDialog::SetPositionFromEnd64(std::int64_t value) {
    position64_ = max64_ - value;
    rederiveBar();
}

void TKVXProgressDialog::rederiveBar() {
    SetMin32(0);
    SetMax32(100);
    // An empty range (Max64 = 0, or Min64 = Max64) leaves the bar where it is.
    if (max64_ == 0 || max64_ == min64_) {
        return;
    }
    // Wide arithmetic: (Position64 - Min64) * 100 cannot overflow.
    __extension__ using Wide = __int128;
    const Wide percent = (static_cast<Wide>(position64_) - min64_) * 100 /
                         (static_cast<Wide>(max64_) - min64_);
    SetPosition32(static_cast<std::int32_t>(static_cast<std::uint32_t>(percent & 0xFFFFFFFF)));
}

void TKVXProgressDialog::SetMin32(int value) {
    barMin_ = value;
}

void TKVXProgressDialog::SetMax32(int value) {
    barMax_ = value;
}

void TKVXProgressDialog::SetPosition32(int value) {
    barPos_ = value > barMax_ ? barMax_ : value < barMin_ ? barMin_ : value;
    if (showTimeRemaining_) {
        const double now = Clock();
        if (now != startTime_) {
            const double elapsed = now - startTime_;
            const int done = barPos_ - barMin_;
            const int left = (barMax_ - barMin_) - done;
            timeRemaining_ = done == 0 ? TranslateText(kUnknownTime)
                                       : remainingTimeText(elapsed / done * left);
            if (view_) {
                view_->setTimeRemainingText(timeRemaining_);
            }
        }
    }
    if (view_) {
        view_->setBar(barMin_, barMax_, barPos_);
        view_->repaint();
    }
    Application().ProcessMessages();
}

void TKVXProgressDialog::Show() {
    startTime_ = Clock();
    if (view_) {
        view_->show();
    }
}

void TKVXProgressDialog::pbCancelClick() {
    userCancelled_ = true;
    if (view_) {
        view_->setCancelEnabled(false);
    }
}

}  // namespace nirvok
