/*
 * Checks the button, icon and title tables, the choice between task dialog and standard dialog,
 * and the line joining. The recording front end stands in for a real one: it answers IDOK and
 * keeps what it was asked to show, so the tests can compare requests field by field.
 */
#include "ui/KVXDialogs.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingFrontEnd.h"

namespace nirvok {
namespace {

using B = TMsgDlgBtn;

// The last row holds the buttons that have no flag, which must give 0 and not some other button.
TEST(taskDialogButtons, MapsTheButtonSet) {
    const struct {
        TMsgDlgButtons buttons;
        std::uint32_t flags;
    } cases[] = {
        {{B::mbOK}, TDCBF_OK_BUTTON},
        {{B::mbYes, B::mbNo, B::mbCancel}, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON},
        {{B::mbRetry, B::mbAbort}, TDCBF_RETRY_BUTTON | TDCBF_CLOSE_BUTTON},
        {{B::mbIgnore, B::mbAll, B::mbNoToAll, B::mbYesToAll, B::mbHelp}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(taskDialogButtons(c.buttons), c.flags);
    }
}

TEST(TaskMessageDlg, TaskDialogOrTheStandardDialog) {
    test::RecordingFrontEnd fe;
    // A known application title: the custom type below must show it, while the error dialog must
    // show its own title instead.
    Application().SetTitle("Нирвок");
    EXPECT_EQ(TaskMessageDlg("Сбой", TMsgDlgType::mtError, {B::mbOK}, 0), IDOK);
    ASSERT_EQ(fe.taskRequests.size(), 1u);
    const TaskDialogRequest& r = fe.taskRequests[0];
    EXPECT_EQ(r.title, "Error");
    EXPECT_EQ(r.mainInstruction, "");
    EXPECT_EQ(r.content, "Сбой");
    EXPECT_EQ(r.commonButtons, TDCBF_OK_BUTTON);
    EXPECT_EQ(r.icon, TaskDialogIcon::error);

    const struct {
        TMsgDlgType type;
        TaskDialogIcon icon;
        const char* title;
    } types[] = {
        {TMsgDlgType::mtWarning, TaskDialogIcon::warning, "Warning"},
        {TMsgDlgType::mtInformation, TaskDialogIcon::information, "Information"},
        {TMsgDlgType::mtConfirmation, TaskDialogIcon::question, "Confirm"},
        {TMsgDlgType::mtCustom, TaskDialogIcon::none, "Нирвок"},
    };
    for (const auto& t : types) {
        EXPECT_EQ(taskDialogIcon(t.type), t.icon);
        EXPECT_EQ(taskDialogTitle(t.type), t.title);
    }

    fe.taskDialogs = false;  // a front end without task dialogs
    EXPECT_EQ(TaskMessageDlg("line one\r\nline two", TMsgDlgType::mtWarning, {B::mbOK}, 0), IDOK);
    ASSERT_EQ(fe.messages.size(), 1u);
    EXPECT_EQ(fe.messages[0].first, TMsgDlgType::mtWarning);
    EXPECT_EQ(fe.messages[0].second, "line one\r\nline two");  // no reflow on Linux
}

// In the row with three breaks, the first two form the paragraph break and the third is joined
// into the space before "b". A space on both sides of a break leaves two, since only one is
// absorbed. A lone "\n" matches no pattern and stays.
TEST(ReflowLineBreaks, JoinsLinesAndKeepsParagraphs) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"one\r\ntwo\r\n\r\nthree", "one two\r\n\r\nthree"},
        {"one \r\ntwo", "one two"},
        {"one\r\n two", "one two"},
        {"one \r\n two", "one  two"},
        {"a\r\n\r\n\r\nb", "a\r\n\r\n b"},
        {"lone\rcr", "lone\r\n\r\ncr"},
        {"lone\nlf", "lone\nlf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReflowLineBreaks(c.text), c.expected);
    }
    EXPECT_EQ(ReflowMessageText("one\r\ntwo"), "one\r\ntwo");
}

}  // namespace
}  // namespace nirvok
