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

// Qt's file dialog shows no name whose bytes are no valid UTF-8. When the
// folder the files were picked from holds drawings with such names (as the
// dialog's filter takes them, letter case aside), one box names them; other
// files and folders with such names are not drawings the user looked for.
TEST_F(AddFilesDialog, DrawingsTheDialogCouldNotShowAreToldOf)
{
    testing::FileTree tree({"ok.vsd", "other.vsdx"});
    tree.addBytes("bad\xff.vsd");
    tree.addBytes("PLAN\xfe.VSDX");
    tree.addBytes("notes\xff.txt");
    tree.addBytes("dir\xfe/inner.vsd");
    dialogs.openResults = {{tree.path("ok.vsd")}, {tree.path("ok.vsd"), tree.path("other.vsdx")}};
    click(1);
    EXPECT_EQ(entries(), QStringList{tree.path("ok.vsd")});
    ASSERT_EQ(callsOf(DialogCall::Message).size(), 1u);
    const DialogCall box = callsOf(DialogCall::Message)[0];
    EXPECT_EQ(box.title, window->applicationTitle());
    EXPECT_EQ(box.text, "2 files in this folder are not shown in the file dialog, as their names are not valid "
                        "UTF-8:\r\n"
                            + tree.root() + "/bad\\377.vsd\r\n" + tree.root()
                            + "/PLAN\\376.VSDX\r\n\r\nAdd them with \"Add All Visio File(s) In Folder\" or by "
                              "dropping onto the file list.");

    // Several picked: the same box, once.
    dialogs.calls.clear();
    click(1);
    EXPECT_EQ(entries().size(), 3);
    EXPECT_EQ(callsOf(DialogCall::Message).size(), 1u);

    // A folder without such names says nothing.
    testing::FileTree plain({"a.vsd"});
    dialogs.calls.clear();
    dialogs.openResults = {{plain.path("a.vsd")}};
    click(1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

}  // namespace
}  // namespace velmora
