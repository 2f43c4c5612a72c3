#include "shell/apperror.h"
#include "shell/settings.h"
#include "tempsettings.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace velmora {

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

TEST(Settings, AStoreThatCannotBeWrittenRaisesAnError)
{
    testing::TempSettings store;
    // The store's folder is taken by a plain file, so it cannot be created.
    const QString blocker = store.dir().filePath("blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    setSettingsFile(blocker + "/Mirrowen.ini");
    try {
        WriteSetting("Text1", "lost");
        ADD_FAILURE() << "the write was reported as done";
    } catch (const AppError &error) {
        EXPECT_EQ(error.number(), errors::PermissionDenied);
    }
}

}  // namespace velmora
