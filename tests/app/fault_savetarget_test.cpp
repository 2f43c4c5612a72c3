// "Save Results As Text File" onto a file system that is full or read-only:
// the application error box at line 120, the default pointer after it, and
// the file that was there before left exactly as it was.
#include "fakeserver.h"
#include "fault_mount.h"
#include "filesizelimit.h"
#include "filetree.h"
#include "results/resultsmodel.h"
#include "startedwindowfixture.h"

#include <QDir>

namespace velmora {
namespace {

using testing::fileBytes;
using testing::TmpfsMount;
using testing::writeBytes;

const QByteArray kSavedBefore = "File\tPage\tText\t\r\nold.vsd\tP\tkept\t\r\n";

class SaveTargetFault : public testing::StartedWindow<testing::FakeServer> {
protected:
    void SetUp() override
    {
        startWindow();
        dialogs.calls.clear();
        // About 120 KB of text.
        for (int i = 1; i <= 2000; ++i)
            window->results().AddResultRow(QStringLiteral("/drawings/plant %1.vsdx").arg(i), QStringLiteral("Page-1"),
                                           QStringLiteral("...pump %1 feeds the cooling loop...").arg(i));
    }

    // The user picks path and, when it exists, agrees to replace it.
    void save(const QString &path)
    {
        dialogs.saveResults.push_back(path);
        if (QFileInfo::exists(path))
            dialogs.answers.push_back(Answer::Yes);
        click(4);
    }

    // One box at line 120, then the default pointer; the old file intact and
    // nothing else left in its folder.
    void expectRefused(const QString &target, const QString &folder, const QStringList &others)
    {
        const QStringList boxes = dialogs.errorBoxes(QStringLiteral("PushButton4_Click"));
        ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("120: "))) << boxes[0].toStdString();
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(window->pointer(), Pointer::Default);
        EXPECT_EQ(fileBytes(target), kSavedBefore);
        QStringList expected = others;
        expected << QFileInfo(target).fileName();
        expected.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), expected)
            << "no half-written file is left behind";
    }
};

TEST_F(SaveTargetFault, AFullFileSystemKeepsTheOldFile)
{
    TmpfsMount disk(512);  // room for the list, before the filler comes
    if (!disk.mounted()) {
        // No mounting here: a write limit fails the write half way instead.
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("results.txt"));
        writeBytes(target, kSavedBefore);
        {
            testing::FileSizeLimit full(4096);
            save(target);
        }
        expectRefused(target, folder.path(), {});
        return;
    }
    const QString target = disk.filePath(QStringLiteral("results.txt"));
    writeBytes(target, kSavedBefore);
    disk.fill(QStringLiteral("filler"));
    save(target);
    expectRefused(target, disk.path(), {QStringLiteral("filler")});

    // Room again: the same click saves every row.
    QFile::remove(disk.filePath(QStringLiteral("filler")));
    dialogs.calls.clear();
    save(target);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(fileBytes(target).count("\r\n"), 2001);
}

TEST_F(SaveTargetFault, AReadOnlyFileSystemKeepsTheOldFile)
{
    TmpfsMount disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a file system";
    const QString target = disk.filePath(QStringLiteral("results.txt"));
    writeBytes(target, kSavedBefore);
    ASSERT_TRUE(disk.makeReadOnly());

    save(target);
    expectRefused(target, disk.path(), {});

    // A new name on it fails the same way and creates nothing.
    dialogs.calls.clear();
    save(disk.filePath(QStringLiteral("new.txt")));
    EXPECT_EQ(dialogs.errorBoxes(QStringLiteral("PushButton4_Click")).size(), 1);
    EXPECT_FALSE(QFile::exists(disk.filePath(QStringLiteral("new.txt"))));
}

}  // namespace
}  // namespace velmora
