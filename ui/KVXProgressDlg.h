// TKVXProgressDialog: the state and arithmetic of the small modeless window
// every long engine operation shows: a 64-bit progress range shown as a
// percentage, an estimate of the remaining time, and a cancel button that
// only sets UserCancelled. The window itself is a ProgressView that the
// registered front end provides; without one the dialog runs headless.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/WorkEstimate.h"

namespace nirvok {

class TKVXProgressDialog;

// The window's caption until an operation names itself.
inline constexpr const char* kDefaultCaption = "Ход работы";
// The estimate before there is one.
inline constexpr const char* kUnknownTime = "<unknown>";

// The window of a progress dialog, as a front end draws it. A view may be a
// recycled window, but each new dialog drives it from a fresh state.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Called once by the dialog; the view calls it back when the cancel
    // button is pressed (click, Enter or Escape).
    virtual void setCancelHandler(std::function<void()> onCancel) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setBar(int min, int max, int position) = 0;
    virtual void setTimeRemainingVisible(bool visible) = 0;
    virtual void setTimeRemainingText(const std::string& text) = 0;
    // Shows or hides the status panel, growing or shrinking the window by its
    // height.
    virtual void setStatusPanelVisible(bool visible) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    // The line that says where the work is ("файл 120 из 10000 · проход 3
    // из 7"), inside the window where a window manager cannot cut it off as
    // it cuts a long caption; empty when there is nothing to say.
    virtual void setDetailText(const std::string& text) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    virtual void show() = 0;
    // Paints the window now.
    virtual void repaint() = 0;
};

// Local wall-clock date-time as days since 30 December 1899, the fraction
// being the time of day, at millisecond resolution.
double nowAsDateTime();

class TKVXProgressDialog {
public:
    // Creates the window through the registered front end (headless when
    // none) and puts it in its starting state.
    TKVXProgressDialog();
    // Uses the given view (may be null): for front ends and tests.
    explicit TKVXProgressDialog(std::unique_ptr<ProgressView> view);
    ~TKVXProgressDialog();
    TKVXProgressDialog(const TKVXProgressDialog&) = delete;
    TKVXProgressDialog& operator=(const TKVXProgressDialog&) = delete;

    // Where the dialog reads the time; tests replace it.
    std::function<double()> Clock = nowAsDateTime;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    bool ShowTimeRemaining() const { return showTimeRemaining_; }
    void SetShowTimeRemaining(bool show);

    bool ShowStatusText() const { return showStatusText_; }
    void SetShowStatusText(bool show);
    void SetStatusText(const std::string& text);

    // The 64-bit range and position; every write re-derives the bar's
    // percentage. A Max64 of 0 (or an empty range) leaves the bar alone.
    std::int64_t Min64() const { return min64_; }
    std::int64_t Max64() const { return max64_; }
    std::int64_t Position64() const { return position64_; }
    void SetMin64(std::int64_t value);
    void SetMax64(std::int64_t value);
    void SetPosition64(std::int64_t value);
    // Position64 := Max64 - value.
    void SetPositionFromEnd64(std::int64_t value);

    // The whole work the window stands for, in units of equal cost (bytes
    // written over every pass), and how much of it is done: the estimate
    // comes from these, so that it does not start again with each pass or
    // file. Takes effect with the next position. Without it the estimate
    // comes from the 64-bit range.
    void SetWork(std::int64_t done, std::int64_t total);
    // When that work began (Clock's scale), if before this window was shown:
    // the first file of a folder.
    void SetWorkStarted(double when);
    // The bar shows the work instead of the 64-bit range: a folder's
    // progress over its files, not the current file's pass.
    void SetBarFollowsWork(bool follows);
    // The pass at work, from 1, of `passes`; 0 passes: none shown.
    void SetPass(std::int32_t pass, std::int32_t passes);
    // The file at work, from 1, of the `files` a folder holds; 0 files:
    // none shown.
    void SetFileCount(std::int64_t file, std::int64_t files);
    const std::string& detailText() const { return detail_; }

    // The bar itself.
    void SetMin32(int value);
    void SetMax32(int value);
    // Sets the bar position (clamped to the bar's range), updates the
    // remaining-time estimate, repaints and pumps messages.
    void SetPosition32(int value);
    int barPosition() const { return barPos_; }
    const std::string& timeRemainingText() const { return timeRemaining_; }

    // Shows the window, modeless, and records the start time.
    void Show();
    double StartTime() const { return startTime_; }

    // True once the cancel button has been pressed.
    bool UserCancelled() const { return userCancelled_; }
    // The cancel button: sets UserCancelled and disables the button.
    void pbCancelClick();

private:
    void FormCreate();
    void rederiveBar();
    void updateDetail();
    std::optional<double> secondsLeft() const;

    std::unique_ptr<ProgressView> view_;
    std::string caption_;
    bool showStatusText_ = false;
    std::int64_t min64_ = 0;
    std::int64_t max64_ = 0;
    std::int64_t position64_ = 0;
    bool showTimeRemaining_ = false;
    double startTime_ = 0;
    bool userCancelled_ = false;
    int barMin_ = 0;
    int barMax_ = 100;
    int barPos_ = 0;
    std::string timeRemaining_;
    std::int64_t workDone_ = 0;
    std::int64_t workTotal_ = -1;  // none set
    std::optional<double> workStarted_;
    bool barFollowsWork_ = false;
    std::int32_t pass_ = 0;
    std::int32_t passes_ = 0;
    std::int64_t file_ = 0;
    std::int64_t files_ = 0;
    std::string detail_;
};

// While it lives, every progress dialog shows the time left that
// `secondsLeft` tells (none: unknown) instead of its own: a run of several
// items opens a window for each item or file, and each should tell how long
// the whole run still takes. Scopes nest; the innermost counts.
class RunEstimateScope {
public:
    explicit RunEstimateScope(std::function<std::optional<double>()> secondsLeft);
    ~RunEstimateScope();
    RunEstimateScope(const RunEstimateScope&) = delete;
    RunEstimateScope& operator=(const RunEstimateScope&) = delete;

    // The innermost scope alive, or null.
    static const RunEstimateScope* current();
    std::optional<double> secondsLeft() const { return secondsLeft_(); }

private:
    std::function<std::optional<double>()> secondsLeft_;
    const RunEstimateScope* outer_;
};

// The remaining-time text for an estimate in days ("1 день, 3 часа", ...).
std::string remainingTimeText(double estimateDays);

}  // namespace nirvok
