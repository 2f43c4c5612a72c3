// A settings store that is damaged or cannot be written. Start-up reports
// each failing read or write through its error box and the window opens;
// the user's own typing and clicks report theirs without ending the
// program; and the file on disk, with everything saved in it, stays as it
// was.
#include "apperror.h"
#include "fakeserver.h"
#include "fault_mount.h"
#include "load_fixture.h"
#include "settings.h"
#include "tempsettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace velmora {
namespace {

using testing::DialogCall;
using testing::fileBytes;
using testing::writeBytes;

const QByteArray kSaved = "[Velmora]\nText1=pump\nOption1=True\nOption2=False\nFindSets=valve::tank\n";

class SettingsFault : public testing::StartedWindow<testing::FakeServer> {
protected:
    void SetUp() override {}
    void TearDown() override { window.reset(); }

    // Starts the window over the store at path (the temporary store points
    // back to nothing when the test ends).
    void start(const QString &store)
    {
        setSettingsFile(store);
        startWindow();
    }

    // The user's own typing and a click on "Match case", each through the
    // event path a real keyboard and mouse take; neither may let an error
    // escape into the event loop.
    void typeAndClick()
    {
        EXPECT_NO_THROW(QTest::keyClicks(window->text1(), QStringLiteral("x")));
        EXPECT_NO_THROW(QTest::mouseClick(window->option(2), Qt::LeftButton));
        EXPECT_NO_THROW(QTest::mouseClick(window->option(1), Qt::LeftButton));
    }

    // Every box so far is an application error box with that description.
    void expectOnlyErrorBoxes(const QString &description)
    {
        ASSERT_FALSE(dialogs.calls.empty());
        for (const DialogCall &call : dialogs.calls) {
            EXPECT_EQ(call.kind, DialogCall::Message);
            EXPECT_EQ(call.title, "Application Error");
            EXPECT_EQ(call.icon, MessageIcon::Exclamation);
            EXPECT_EQ(call.text.section(QStringLiteral("\r\n"), 0, 0), description) << call.text.toStdString();
        }
    }
};

TEST_F(SettingsFault, ADamagedFileIsReportedAndNeverOverwritten)
{
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("Mirrowen.ini"));
    // A section header cut short and bytes of something else after the
    // values saved before.
    const QByteArray damaged = kSaved + "[Velm\n\x01\x02\xff garbage\n";
    writeBytes(store, damaged);

    start(store);
    const QString description = QStringLiteral("The settings file is damaged: ") + store;
    expectOnlyErrorBoxes(description);
    EXPECT_TRUE(dialogs.errorBoxes(QStringLiteral("Form_Load")).contains(QStringLiteral("146: ") + description));
    EXPECT_TRUE(window->isEnabled());

    dialogs.calls.clear();
    typeAndClick();
    EXPECT_EQ(dialogs.calls.size(), 3u) << "one box for the text and one per option click";
    expectOnlyErrorBoxes(description);
    EXPECT_EQ(window->text1()->text(), "x") << "the text typed stays in the box for the search";

    // "+" reports its failed store in its own box and keeps the new set.
    dialogs.calls.clear();
    dialogs.inputs.push_back(QStringLiteral("pump"));
    click(12);
    EXPECT_EQ(window->combo1()->count(), 1);
    ASSERT_EQ(dialogs.errorBoxes(QStringLiteral("PushButton12_Click")).size(), 1);

    EXPECT_EQ(fileBytes(store), damaged) << "nothing saved before is lost";
}

TEST_F(SettingsFault, AStoreThatCannotBeWrittenKeepsWhatItHolds)
{
    testing::TmpfsMount disk(64);
    if (!disk.mounted()) {
        // No mounting here: a store whose folder cannot be made is as
        // unwritable, though it holds nothing to keep.
        QTemporaryDir folder;
        writeBytes(folder.filePath(QStringLiteral("blocker")), "a file, not a folder");
        start(folder.filePath(QStringLiteral("blocker/Mirrowen/Mirrowen.ini")));
        dialogs.calls.clear();
        typeAndClick();
        EXPECT_EQ(dialogs.calls.size(), 3u);
        return;
    }
    const QString store = disk.filePath(QStringLiteral("Mirrowen.ini"));
    writeBytes(store, kSaved);
    ASSERT_TRUE(disk.makeReadOnly());

    start(store);
    // Everything saved is read back; the writes that restoring makes fail.
    EXPECT_EQ(window->text1()->text(), "pump");
    EXPECT_TRUE(window->option(1)->isChecked());
    ASSERT_EQ(window->combo1()->count(), 2);
    EXPECT_EQ(window->combo1()->itemText(1), "tank");
    const QStringList loadBoxes = dialogs.errorBoxes(QStringLiteral("Form_Load"));
    EXPECT_TRUE(loadBoxes.contains("146: Permission denied")) << loadBoxes.join(QLatin1Char('|')).toStdString();

    dialogs.calls.clear();
    typeAndClick();
    EXPECT_EQ(dialogs.calls.size(), 3u);
    expectOnlyErrorBoxes(QStringLiteral("Permission denied"));

    dialogs.calls.clear();
    dialogs.answers.push_back(Answer::Yes);
    click(15);  // "Clr"
    EXPECT_EQ(dialogs.errorBoxes(QStringLiteral("PushButton15_Click")).size(), 1);

    EXPECT_EQ(fileBytes(store), kSaved) << "nothing saved before is lost";
}

// The store itself, without a window: what one failing access leaves for
// the next ones.
class SettingsStoreFault : public ::testing::Test {
protected:
    testing::TempSettings settings;  // points the store back when done
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("Mirrowen.ini"));
};

TEST_F(SettingsStoreFault, DamageIsReportedAtEveryReadUntilTheFileIsMended)
{
    const QByteArray damaged = kSaved + "[Velm\n";
    writeBytes(store, damaged);
    setSettingsFile(store);
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(ReadSetting(QStringLiteral("Text1"), QString()), AppError) << "read " << i + 1;
    EXPECT_THROW(WriteSetting(QStringLiteral("Text1"), QStringLiteral("new")), AppError);
    EXPECT_EQ(fileBytes(store), damaged);

    writeBytes(store, kSaved + "Extension=vsdx\n");
    EXPECT_EQ(ReadSetting(QStringLiteral("Extension"), QString()), "vsdx");
    WriteSetting(QStringLiteral("Text1"), QStringLiteral("new"));
    EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QString()), "new");
}

TEST_F(SettingsStoreFault, AWriteThatFailsLeavesTheStoredValuesReadable)
{
    testing::TmpfsMount disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a file system";
    const QString readOnly = disk.filePath(QStringLiteral("Mirrowen.ini"));
    writeBytes(readOnly, kSaved);
    ASSERT_TRUE(disk.makeReadOnly());
    setSettingsFile(readOnly);

    EXPECT_THROW(WriteSetting(QStringLiteral("Text1"), QStringLiteral("unsaved")), AppError);
    EXPECT_THROW(WriteSetting(QStringLiteral("Snapshot"), QStringLiteral("unsaved")), AppError);
    EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QString()), "pump") << "neither an error nor the unsaved text";
    EXPECT_EQ(ReadSetting(QStringLiteral("Snapshot"), QStringLiteral("none")), "none");
    EXPECT_EQ(fileBytes(readOnly), kSaved);
}

}  // namespace
}  // namespace velmora
