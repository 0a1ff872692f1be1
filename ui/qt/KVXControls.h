// Small Qt controls the windows rest on: the base form, the labels (one of
// them truncating its caption with "..."), and the marquee progress bar.
#pragma once

#include <QChar>
#include <QDialog>
#include <QLabel>
#include <QFrame>
#include <QProgressBar>
#include <QString>
#include <QTimer>

class QKeyEvent;

namespace nirvok {

// The base of the program's dialogs: after the form is built, it is handed
// to the translation hook, which leaves it as it is.
class TKVXForm : public QDialog {
    Q_OBJECT
public:
    explicit TKVXForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    // Runs the form's create handler, then the translation hook, then gives
    // the controls built so far their Alt+letter keys (giveMnemonics).
    void DoCreate();
    virtual void FormCreate() {}
    // Enter on a focused tool button presses that button, not the form's
    // default button (pressFocusedButton).
    void keyPressEvent(QKeyEvent* event) override;
};

// The key a mnemonic letter is typed with: its Latin capital, with a
// Cyrillic letter taken to the key that types it on the Russian layout
// (С is the key of C, Д the key of L). Two mnemonics on one key would make
// Alt+that key step between them instead of pressing either, under either
// layout. Any other character comes back upper-cased.
QChar mnemonicKey(QChar letter);

// The letter after the mnemonic mark ("&") of a caption, or a null QChar
// when it has none ("&&" is a plain ampersand).
QChar mnemonicOf(const QString& caption);

// Gives every button with a caption and every label with a buddy in
// `window` (not in windows it owns) an Alt+letter key when its caption has
// none: the first letter of a word, else any letter, whose key (mnemonicKey)
// no other control of the window uses. Captions that name their own letter
// keep it; Alt+letter shortcuts set on icon-only buttons count as used. An
// icon-only button without one gets Alt+ a letter of its accessible name (or
// hint), named in its hint.
void giveMnemonics(QWidget* window);

// Enter or Return with a push or tool button focused: presses that button
// and answers true. A push button in a plain window (not a dialog) ignores
// Enter, and in a dialog Enter on a tool button would press the dialog's
// default button instead: a user who moved to a button means that one.
bool pressFocusedButton(QWidget* window, QKeyEvent* event);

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
