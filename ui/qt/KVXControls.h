// Small Qt controls the windows rest on: the base form, the labels (one of
// them truncating its caption with "..."), and the marquee progress bar.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QFrame>
#include <QProgressBar>
#include <QTimer>

namespace nirvok {

// The base of the program's dialogs: after the form is built, it is handed
// to the translation hook, which leaves it as it is.
class TKVXForm : public QDialog {
    Q_OBJECT
public:
    explicit TKVXForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    // Runs the form's create handler, then the translation hook.
    void DoCreate();
    virtual void FormCreate() {}
};

// Puts the window with its frame in the middle of its screen's free area,
// the title bar never off the top. A window manager's frame is not known
// before the window is mapped: the frame of the window it belongs to stands
// for it, which is there every time, so the window opens in the same place
// every time.
void centreOnScreen(QWidget* window);

// `wanted`, made smaller where the window with its frame would not fit on
// its screen's free area.
QSize fittingSize(const QWidget* window, QSize wanted);

// Once `window` (shown, not yet on the screen) is on the screen in its own
// frame, which may be larger than the one its placing assumed (a resize
// handle, a taller title bar), makes it smaller to fit, if it may be
// resized, and moves it wholly onto its screen's free area.
void fitWhenFramed(QWidget* window);

// Takes a panel's caption and both of its bevels away: a plain area.
void ClearPanel(QFrame* panel);

class TKVXLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// Draws its caption shortened with "..." to fit its width (the caption
// itself stays whole).
class TKVXTruncatingLabel : public TKVXLabel {
    Q_OBJECT
public:
    using TKVXLabel::TKVXLabel;
    // The text as drawn, measured with the label's font.
    QString GetLabelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A progress bar that can run as a marquee ("busy") bar: a block that sweeps
// across the groove, one step every MarqueeUpdate milliseconds.
class TKVProgressBarIndeterminate : public QProgressBar {
    Q_OBJECT
public:
    explicit TKVProgressBarIndeterminate(QWidget* parent = nullptr);
    bool Marquee() const { return marquee_; }
    // Stores the flag and starts or stops the animation.
    void SetMarquee(bool on);
    int MarqueeUpdate() const { return marqueeUpdate_; }
    // Stored only; takes effect at the next SetMarquee.
    void SetMarqueeUpdate(int ms) { marqueeUpdate_ = ms; }
    // The animation's pace as it runs (0 when it does not), and its steps.
    int marqueeInterval() const { return timer_.isActive() ? timer_.interval() : 0; }
    int marqueeStep() const { return step_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool marquee_ = false;
    int marqueeUpdate_ = 200;
    int step_ = 0;
    QTimer timer_;
};

}  // namespace nirvok
