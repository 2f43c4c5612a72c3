// A drawing whose path is 4,000 characters long and holds spaces, single
// and double quotes, line breaks and letters outside ASCII, carried through
// everything that handles a path: the file dialog into the file list, the
// search run with the real engine, the results text file, the clipboard,
// opening with the desktop, and velmora-search.
#include "drawing_writer.h"
#include "filelist/filelistmodel.h"
#include "filetree.h"
#include "results/resultsmodel.h"
#include "search/engineserver.h"
#include "startedwindowfixture.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QUrl>

#include <vector>

namespace velmora {
namespace {

constexpr int kPathLength = 4000;

// Keeps the very URL each open request hands to the desktop.
class UrlDialogs : public testing::RecordingDialogs {
public:
    std::vector<QUrl> urls;
    bool openWithDesktop(const QUrl &url) override
    {
        urls.push_back(url);
        return RecordingDialogs::openWithDesktop(url);
    }
};

// Folders of up to 200 characters (each under the 255 bytes a name may
// take), then the drawing's name, together exactly kPathLength characters.
QString longPath(const QString &root)
{
    const QString name = QStringLiteral("pl\u00e4n \"draft\" 'B'\n.vsdx");
    const QString unit = QStringLiteral(" street 'a' \"b\"\nline ");
    // Letters outside ASCII take two bytes or more each; a few keep the
    // path within the 4,096 bytes the system takes.
    QString path = root + QStringLiteral("/Z\u00fcrich Stra\u00dfe \u00d8st \u0418\u0432\u0430\u043d");
    int folder = 0;
    while (path.size() + 1 + name.size() < kPathLength) {
        QString part = QStringLiteral("f%1").arg(++folder);
        while (part.size() < 200)
            part += unit;
        part.truncate(std::min<qsizetype>(200, kPathLength - path.size() - 2 - name.size()));
        if (part.endsWith(QLatin1Char(' ')))  // ends are kept as they are; a letter reads better
            part[part.size() - 1] = QLatin1Char('x');
        path += QLatin1Char('/') + part;
    }
    return path + QLatin1Char('/') + name;
}

class LongPaths : public testing::StartedWindow<search::EngineServer, ::testing::Test, UrlDialogs> {
protected:
    QTemporaryDir root;
    QString path;
    const QString excerpt = QStringLiteral("Pump \u00e9 valve");

    void SetUp() override
    {
        startWindow();
        path = longPath(root.path());
        ASSERT_EQ(path.size(), kPathLength);
        ASSERT_LT(QFile::encodeName(path).size(), 4096) << "within what the system takes as a path";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        testing::DrawingSpec spec;
        testing::PageSpec page;
        page.name = QStringLiteral("Page-1");
        page.shapes.push_back(testing::ShapeSpec::withText(excerpt));
        spec.pages.push_back(page);
        testing::writeBytes(path, testing::writeVsdx(spec));
        dialogs.calls.clear();
    }
};

TEST_F(LongPaths, TheWholePathSurvivesEveryStep)
{
    dialogs.openResults.push_back({path});
    click(1);
    ASSERT_EQ(window->fileList().entries(), QStringList{path});
    EXPECT_EQ(window->listView1()->model()->index(0, 0).data().toString(), path);

    window->text1()->setText(QStringLiteral("valve"));
    click(7);
    EXPECT_EQ(dialogs.messages(), QStringList{"Done."});
    ASSERT_EQ(window->results().ResultCount(), 1);
    EXPECT_EQ(window->results().ResultField(1, 1), path);
    EXPECT_EQ(window->results().ResultField(1, 3), excerpt);

    const QString line = path + QStringLiteral("\tPage-1\t") + excerpt;
    const QString saved = root.filePath(QStringLiteral("results.txt"));
    dialogs.saveResults.push_back(saved);
    click(4);
    EXPECT_TRUE(testing::fileBytes(saved) == (QStringLiteral("File\tPage\tText\t\r\n") + line + QStringLiteral("\t\r\n")).toLatin1())
        << "the line breaks inside the path stay as they are, the letters take their code-page bytes";

    window->results().setResultChecked(1, true);
    click(8);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line + QStringLiteral("\r\n"));

    click(3);
    ASSERT_EQ(dialogs.urls.size(), 1u);
    const QUrl url = dialogs.urls[0];
    EXPECT_TRUE(url.isValid());
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), path);
    const QByteArray encoded = url.toEncoded();
    EXPECT_TRUE(encoded.startsWith("file:///"));
    for (const char *raw : {"\n", "\"", " "})
        EXPECT_FALSE(encoded.contains(raw)) << "the URL the desktop gets holds no raw " << raw;
}

#ifdef VELMORA_SEARCH_EXE
TEST_F(LongPaths, VelmoraSearchPrintsThePathAsItIs)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_SEARCH_EXE), {QStringLiteral("-t"), QStringLiteral("valve"), path});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString expected =
        QStringLiteral("File\tPage\tText\t\r\n") + path + QStringLiteral("\tPage-1\t") + excerpt + QStringLiteral("\t\r\n");
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), expected);
}
#endif

}  // namespace
}  // namespace velmora
