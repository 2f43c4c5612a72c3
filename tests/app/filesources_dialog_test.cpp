#include "filesources_fixture.h"
#include "shell/apperror.h"
#include "shell/errortrap.h"

namespace velmora {
namespace {

using testing::DialogCall;

class AddFilesDialog : public testing::FileSourcesTest {};

TEST_F(AddFilesDialog, CancellingAddsNothingAndShowsNothingElse)
{
    click(1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, DialogCall::OpenFiles);
    EXPECT_EQ(dialogs.calls[0].text, "Add File(s) - Hold Ctrl to select multiple files");
    EXPECT_EQ(dialogs.calls[0].detail, "Visio Files (*.vs*)");
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_TRUE(window->commonDialogFileName().isEmpty());
}

TEST_F(AddFilesDialog, OneFileIsAddedExactlyAsReturnedAndAgainWhenPickedAgain)
{
    dialogs.openResults = {{"/data//odd/Plan.VSD"}, {"/data//odd/Plan.VSD"}};
    click(1);
    EXPECT_EQ(window->commonDialogFileName(), "/data//odd/Plan.VSD");
    click(1);
    EXPECT_EQ(entries(), (QStringList{"/data//odd/Plan.VSD", "/data//odd/Plan.VSD"}));
}

TEST_F(AddFilesDialog, SeveralFilesAreCleanedAndAddedInTheReturnedOrder)
{
    dialogs.openResults = {{"/mnt/share//c.vsd", "/mnt/share//a.vsdx", "/mnt/share//b.vdx"}};
    click(1);
    EXPECT_EQ(entries(), (QStringList{"/mnt/share/c.vsd", "/mnt/share/a.vsdx", "/mnt/share/b.vdx"}));
    // What a later save dialog starts from: the folder, not the null-separated names.
    EXPECT_EQ(window->commonDialogFileName(), "/mnt/share/");
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(AddFilesDialog, ASelectionTooLargeForTheNameBufferAddsNothingAndSaysSo)
{
    // "/d", then each name after a null: 2 + 2 * (1 + 14998) = 30000 fits.
    const QString fits(14998, QLatin1Char('f'));
    const QString tooLong(14999, QLatin1Char('t'));
    dialogs.openResults = {{"/d/" + fits, "/d/" + fits}, {"/d/" + tooLong, "/d/" + tooLong}};
    click(1);
    EXPECT_EQ(entries().size(), 2);
    click(1);
    EXPECT_EQ(entries().size(), 2) << "nothing of the large selection is added";
    ASSERT_EQ(callsOf(DialogCall::Message).size(), 1u);
    const DialogCall box = callsOf(DialogCall::Message)[0];
    EXPECT_EQ(box.text, "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
    EXPECT_EQ(box.title, window->applicationTitle());
    EXPECT_EQ(box.icon, MessageIcon::None);
    EXPECT_TRUE(window->commonDialogFileName().isEmpty());
}

TEST_F(AddFilesDialog, AnyOtherErrorShowsTheApplicationErrorBox)
{
    dialogs.onCall = [](const DialogCall &call) {
        if (call.kind == DialogCall::OpenFiles)
            throw AppError(errors::InvalidArgument, "Invalid procedure call or argument");
    };
    click(1);
    dialogs.onCall = nullptr;
    ASSERT_EQ(callsOf(DialogCall::Message).size(), 1u);
    const DialogCall box = callsOf(DialogCall::Message)[0];
    EXPECT_EQ(box.title, "Application Error");
    EXPECT_EQ(box.text, errorBoxText("Invalid procedure call or argument",
                                     "in Brindlemoor2021/08/31.Form1.PushButton1_Click ", 102));
    EXPECT_TRUE(entries().isEmpty());
}

}  // namespace
}  // namespace velmora
