// A settings store that is damaged, cannot be read or cannot be written.
// Each trouble is told once per start in one box that names the file; the
// window opens and works with what it can; a damaged file is kept aside,
// never deleted, and a fresh one takes its place; a file that cannot be
// used stays exactly as it was.
#include "fakeserver.h"
#include "fault_mount.h"
#include "filetree.h"
#include "shell/apperror.h"
#include "shell/settings.h"
#include "startedwindowfixture.h"
#include "storedsettings.h"
#include "tempsettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QStringEncoder>
#include <QTest>

#include <random>

namespace velmora {
namespace {

using testing::DialogCall;
using testing::fileBytes;
using testing::kDamagedSettings;
using testing::keptAsideMessage;
using testing::kSavedSettings;
using testing::writeBytes;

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

TEST_F(SettingsFault, ADamagedFileIsKeptAsideAndToldOnceAndTheDefaultsGoOn)
{
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("Mirrowen.ini"));
    writeBytes(store, kDamagedSettings);

    start(store);
    ASSERT_EQ(dialogs.calls.size(), 1u) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Message);
    EXPECT_EQ(dialogs.calls[0].text, keptAsideMessage(store, store + QStringLiteral(".damaged")));
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(dialogs.calls[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(fileBytes(store + QStringLiteral(".damaged")), kDamagedSettings) << "kept whole, under a new name";

    // The first-run state, stored in a fresh file.
    EXPECT_EQ(window->text1()->text(), "");
    EXPECT_TRUE(window->option(2)->isChecked());
    EXPECT_TRUE(window->option(3)->isChecked());
    EXPECT_EQ(window->combo1()->count(), 0);
    EXPECT_EQ(ReadSetting(QStringLiteral("Option3"), QString()), "True");
    EXPECT_TRUE(QFile::exists(store));

    // Typing and clicking store their values without a word.
    dialogs.calls.clear();
    typeAndClick();
    EXPECT_TRUE(dialogs.calls.empty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadSetting(QStringLiteral("Text1"), QString()), "x");
    EXPECT_EQ(ReadSetting(QStringLiteral("Option1"), QString()), "True");

    // The next start reads the fresh file back.
    window.reset();
    start(store);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(window->text1()->text(), "x");

    // A file damaged again is kept beside the first, which stays as it was.
    window.reset();
    writeBytes(store, kDamagedSettings + "more\n");
    start(store);
    EXPECT_EQ(dialogs.messages(), QStringList{keptAsideMessage(store, store + QStringLiteral(".damaged.2"))});
    EXPECT_EQ(fileBytes(store + QStringLiteral(".damaged")), kDamagedSettings);
    EXPECT_EQ(fileBytes(store + QStringLiteral(".damaged.2")), kDamagedSettings + "more\n");
}

// The saved settings as an editor on the original platform may save them:
// CR LF line ends, in UTF-16.
QByteArray utf16(QStringEncoder::Encoding encoding, QStringEncoder::Flags flags = {})
{
    QStringEncoder encode(encoding, flags);
    return encode(QString::fromLatin1(kSavedSettings).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

QByteArray randomBytes(qsizetype count)
{
    std::mt19937 generate(20240917);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generate() & 0xFF);
    return bytes;
}

// Every file that is not text as the store writes it (UTF-8, with no NUL
// byte, that QSettings reads whole without a fault) is damaged, whatever
// QSettings would make of it: kept aside whole, told in one box, and
// replaced by a fresh file with the defaults. Only a store that cannot be
// written is called so.
TEST_F(SettingsFault, EveryFileThatIsNotTheStoresTextIsKeptAside)
{
    enum Outcome { Kept, KeptAside, CannotWrite };
    const struct {
        const char *name;
        QByteArray bytes;
        Outcome outcome;
    } cases[] = {
        {"513 NUL bytes", QByteArray(513, '\0'), KeptAside},
        {"600 random bytes", randomBytes(600), KeptAside},
        {"NUL bytes in front of a sound file", QByteArray(16, '\0') + kSavedSettings, KeptAside},
        {"UTF-16 with a byte-order mark", utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom), KeptAside},
        {"UTF-16 without a byte-order mark", utf16(QStringEncoder::Utf16LE), KeptAside},
        {"big-endian UTF-16 with a byte-order mark", utf16(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom),
         KeptAside},
        {"Windows-1252 text", "[Velmora]\nText1=K\xfchler\n", KeptAside},
        {"UTF-8 behind a byte-order mark", "\xef\xbb\xbf" + kSavedSettings, KeptAside},
        {"a damaged line under another section", "[General]\nnot a key\n" + kSavedSettings, KeptAside},
        {"the section header cut short", kDamagedSettings, KeptAside},
        {"a sound file", kSavedSettings, Kept},
        {"a store whose folder is a plain file", {}, CannotWrite},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        dialogs.calls.clear();
        QTemporaryDir folder;
        QString store = folder.filePath(QStringLiteral("Mirrowen.ini"));
        if (c.outcome == CannotWrite) {
            writeBytes(folder.filePath(QStringLiteral("blocker")), "a file, not a folder");
            store = folder.filePath(QStringLiteral("blocker/Mirrowen/Mirrowen.ini"));
        } else {
            writeBytes(store, c.bytes);
        }

        start(store);
        const QString aside = store + QStringLiteral(".damaged");
        switch (c.outcome) {
        case KeptAside: {
            EXPECT_EQ(dialogs.messages(), QStringList{keptAsideMessage(store, aside)});
            EXPECT_EQ(fileBytes(aside), c.bytes) << "kept whole, under a new name";
            EXPECT_EQ(window->text1()->text(), "");
            EXPECT_TRUE(window->option(2)->isChecked());
            EXPECT_EQ(window->combo1()->count(), 0);
            // The fresh file holds the first-run state in the store's own text.
            const QByteArray fresh = fileBytes(store);
            EXPECT_TRUE(fresh.startsWith("[Velmora]\n")) << fresh.toStdString();
            QSettings written(store, QSettings::IniFormat);
            written.allKeys();
            EXPECT_EQ(written.status(), QSettings::NoError);
            EXPECT_EQ(written.childGroups(), QStringList{QStringLiteral("Velmora")});
            EXPECT_EQ(written.value(QStringLiteral("Velmora/Option3")).toString(), "True");
            break;
        }
        case Kept:
            EXPECT_TRUE(dialogs.calls.empty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(window->text1()->text(), "pump");
            EXPECT_EQ(window->combo1()->count(), 2);
            EXPECT_FALSE(QFileInfo::exists(aside));
            break;
        case CannotWrite:
            EXPECT_EQ(dialogs.messages(),
                      QStringList{QStringLiteral("The settings file %1 cannot be written. Velmora goes on, but "
                                                 "changes to the settings are not kept.")
                                      .arg(store)});
            EXPECT_FALSE(QFileInfo::exists(aside));
            break;
        }
    }
}

TEST_F(SettingsFault, ADamagedFileThatCannotBeKeptAsideIsToldOnceAndLeftAlone)
{
    testing::TmpfsMount disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a file system";
    const QString store = disk.filePath(QStringLiteral("Mirrowen.ini"));
    writeBytes(store, kDamagedSettings);
    ASSERT_TRUE(disk.makeReadOnly());

    start(store);
    const QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("The settings file %1 is damaged and could not be kept aside").arg(store)))
        << shown[0].toStdString();
    EXPECT_EQ(window->text1()->text(), "") << "the defaults, not a partial reading";
    EXPECT_TRUE(window->option(2)->isChecked());

    dialogs.calls.clear();
    typeAndClick();
    dialogs.inputs.push_back(QStringLiteral("pump"));
    click(12);
    EXPECT_EQ(window->combo1()->count(), 1);
    EXPECT_EQ(dialogs.calls.size(), 1u) << "the input box only";
    EXPECT_EQ(fileBytes(store), kDamagedSettings);
}

TEST_F(SettingsFault, AStoreThatCannotBeWrittenIsToldOncePerStart)
{
    testing::TmpfsMount disk(64);
    if (!disk.mounted()) {
        // No mounting here: a store whose folder cannot be made is as
        // unwritable, though it holds nothing to keep.
        QTemporaryDir folder;
        writeBytes(folder.filePath(QStringLiteral("blocker")), "a file, not a folder");
        start(folder.filePath(QStringLiteral("blocker/Mirrowen/Mirrowen.ini")));
        EXPECT_EQ(dialogs.calls.size(), 1u);
        dialogs.calls.clear();
        typeAndClick();
        EXPECT_TRUE(dialogs.calls.empty());
        return;
    }
    const QString store = disk.filePath(QStringLiteral("Mirrowen.ini"));
    writeBytes(store, kSavedSettings);
    ASSERT_TRUE(disk.makeReadOnly());
    const QString cannotWrite = QStringLiteral("The settings file %1 cannot be written. Velmora goes on, but changes "
                                               "to the settings are not kept.")
                                    .arg(store);

    start(store);
    // Everything saved is read back; the writes that restoring makes fail,
    // and that is told once.
    EXPECT_EQ(window->text1()->text(), "pump");
    EXPECT_TRUE(window->option(1)->isChecked());
    ASSERT_EQ(window->combo1()->count(), 2);
    EXPECT_EQ(window->combo1()->itemText(1), "tank");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, cannotWrite);
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(dialogs.calls[0].icon, MessageIcon::Exclamation);

    dialogs.calls.clear();
    typeAndClick();
    dialogs.answers.push_back(Answer::Yes);
    click(15);  // "Clr"
    EXPECT_EQ(dialogs.calls.size(), 1u) << "the question of \"Clr\" only";
    EXPECT_EQ(window->combo1()->count(), 0);

    // The next start tells it again, once.
    window.reset();
    dialogs.calls.clear();
    start(store);
    EXPECT_EQ(dialogs.messages(), QStringList{cannotWrite});
    EXPECT_EQ(fileBytes(store), kSavedSettings) << "nothing saved before is lost";
}

}  // namespace
}  // namespace velmora
