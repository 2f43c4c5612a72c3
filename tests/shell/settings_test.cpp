#include "fault_mount.h"
#include "filetree.h"
#include "shell/apperror.h"
#include "shell/settings.h"
#include "storedsettings.h"
#include "tempsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {

using testing::fileBytes;
using testing::kDamagedSettings;
using testing::keptAsideMessage;
using testing::kSavedSettings;
using testing::writeBytes;

TEST(Settings, AbsentKeyGivesTheDefaultAsText)
{
    testing::TempSettings store;
    EXPECT_EQ(ReadSetting("Extension", "vsd"), "vsd");
    EXPECT_EQ(ReadSetting("Option2", 1), "1");
    EXPECT_EQ(ReadSetting("Snapshot", false), "False");
    EXPECT_EQ(ReadSetting("Text1", QString()), "");
    EXPECT_FALSE(QFileInfo::exists(store.path())) << "reading must not create the store";
}

TEST(Settings, ValuesRoundTripExactly)
{
    testing::TempSettings store;
    const QStringList values = {
        "",  " a ", "::alpha::beta gamma", "a, b, c", "C:\\Drawings\\plan.vsd", "x=y; [z]", "\"quoted\"",
        QString::fromUtf8("Grüße ΣΑΣ 漢字"), QString(QChar(1)) + QChar(200) + QChar(255) + "#;",
    };
    for (const QString &value : values) {
        WriteSetting("Text1", value);
        EXPECT_EQ(ReadSetting("Text1", "default"), value);
    }
}

TEST(Settings, EveryWriteIsOnDiskAtOnceUnderTheVelmoraGroup)
{
    testing::TempSettings store;
    WriteSetting("LastFolder", "/home/user/plans");
    WriteSetting("Option1", true);
    WriteSetting("Option2", false);
    // Read by another reader, with no flush of ours in between.
    EXPECT_EQ(store.raw("LastFolder"), "/home/user/plans");
    EXPECT_EQ(store.raw("Option1"), "True");
    EXPECT_EQ(store.raw("Option2"), "False");
    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("[Velmora]"));
}

TEST(Settings, BooleansReadBackFromWordsInAnyCaseOrNumbers)
{
    const struct {
        const char *text;
        bool value;
    } cases[] = {
        {"True", true}, {"FALSE", false}, {"true", true}, {"fAlSe", false}, {"0", false},
        {"1", true},    {"-1", true},     {"2.5", true},  {" 0 ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingToBool(c.text), c.value) << c.text;
}

TEST(Settings, AnythingElseIsATypeMismatch)
{
    for (const char *text : {"", "yes", "Truth", "1a"}) {
        try {
            SettingToBool(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const AppError &error) {
            EXPECT_EQ(error.number(), errors::TypeMismatch) << text;
        }
    }
}

// The store itself, without a window: what one failing access leaves for
// the next ones.
class SettingsStoreFault : public ::testing::Test {
protected:
    testing::TempSettings settings;  // points the store back when done
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("Mirrowen.ini"));
};

// Without a window to tell it, the access that finds the damage raises it;
// the file is already kept aside then, and the accesses after it work.
TEST_F(SettingsStoreFault, DamageIsRaisedOnceAndTheFileKeptAside)
{
    writeBytes(store, kDamagedSettings);
    setSettingsFile(store);
    try {
        ReadSetting(QStringLiteral("Text1"), QString());
        ADD_FAILURE() << "the damage was not told";
    } catch (const AppError &error) {
        EXPECT_EQ(error.description(), keptAsideMessage(store, store + QStringLiteral(".damaged")));
    }
    EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QStringLiteral("none")), "none");
    WriteSetting(QStringLiteral("Text1"), QStringLiteral("new"));
    EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QString()), "new");
    EXPECT_EQ(fileBytes(store + QStringLiteral(".damaged")), kDamagedSettings);

    // Damaged while in use: the write that finds it keeps the file aside and
    // is made in a fresh file.
    const std::vector<QString> told = [&] {
        std::vector<QString> messages;
        setSettingsReporter([&](const QString &message) { messages.push_back(message); });
        writeBytes(store, kDamagedSettings);
        WriteSetting(QStringLiteral("Extension"), QStringLiteral("vsdx"));
        setSettingsReporter({});
        return messages;
    }();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], keptAsideMessage(store, store + QStringLiteral(".damaged.2")));
    EXPECT_EQ(ReadSetting(QStringLiteral("Extension"), QString()), "vsdx");
    EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QStringLiteral("none")), "none");
}

// Two stores that cannot be written: one whose folder is taken by a plain
// file, so it cannot be made (nothing stored), and one on a read-only file
// system (values stored before). Every write raises "Permission denied",
// and what was stored stays readable and untouched.
TEST_F(SettingsStoreFault, AWriteThatFailsLeavesTheStoredValuesReadable)
{
    const auto expectWritesFail = [](const QString &storedText1) {
        for (const char *key : {"Text1", "Snapshot"}) {
            try {
                WriteSetting(QString::fromLatin1(key), QStringLiteral("unsaved"));
                ADD_FAILURE() << key << ": the write was reported as done";
            } catch (const AppError &error) {
                EXPECT_EQ(error.number(), errors::PermissionDenied) << key;
            }
        }
        EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QStringLiteral("none")), storedText1)
            << "neither an error nor the unsaved text";
        EXPECT_EQ(ReadSetting(QStringLiteral("Snapshot"), QStringLiteral("none")), "none");
    };
    {
        SCOPED_TRACE("the store's folder is a plain file");
        const QString blocker = folder.filePath(QStringLiteral("blocker"));
        writeBytes(blocker, "a file, not a folder");
        setSettingsFile(blocker + QStringLiteral("/Mirrowen.ini"));
        expectWritesFail(QStringLiteral("none"));
        EXPECT_EQ(fileBytes(blocker), "a file, not a folder");
    }

    testing::TmpfsMount disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a file system";
    SCOPED_TRACE("a file on a read-only file system");
    const QString readOnly = disk.filePath(QStringLiteral("Mirrowen.ini"));
    writeBytes(readOnly, kSavedSettings);
    ASSERT_TRUE(disk.makeReadOnly());
    setSettingsFile(readOnly);
    expectWritesFail(QStringLiteral("pump"));
    EXPECT_EQ(fileBytes(readOnly), kSavedSettings);
}

}  // namespace velmora
