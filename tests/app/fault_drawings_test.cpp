// Drawings that disappear or turn unreadable after they were added, searched
// by the real drawing engine: each bad drawing shows its error boxes from the
// open on (line 154), adds no rows, and the run goes on to the others and
// ends with "Done.".
#include "drawing_writer.h"
#include "filelist/filelistmodel.h"
#include "filetree.h"
#include "results/resultsmodel.h"
#include "search/engineserver.h"
#include "startedwindowfixture.h"

#include <QDir>
#include <QLineEdit>

#include <cctype>
#include <functional>

namespace velmora {
namespace {

using testing::writeBytes;

struct Fault {
    const char *name;
    std::function<void(const QString &path)> apply;
};

const Fault kFaults[] = {
    {"deleted", [](const QString &path) { QFile::remove(path); }},
    {"emptied", [](const QString &path) { writeBytes(path, {}); }},
    {"cut short",
     [](const QString &path) {
         QFile file(path);
         ASSERT_TRUE(file.resize(file.size() / 2));
     }},
    {"overwritten with text", [](const QString &path) { writeBytes(path, "not a drawing any more\n"); }},
    {"replaced by a folder",
     [](const QString &path) {
         QFile::remove(path);
         QDir().mkpath(path);
     }},
};

class DrawingFault : public testing::StartedWindow<search::EngineServer, ::testing::TestWithParam<Fault>> {
protected:
    QTemporaryDir drawings;
    QStringList paths;

    void SetUp() override
    {
        startWindow();
        for (const char *name : {"first.vsdx", "second.vsdx", "third.vsdx"}) {
            const QString path = drawings.filePath(QString::fromLatin1(name));
            writeBytes(path, testing::vsdxWithText(QStringLiteral("valve in ") + QString::fromLatin1(name)));
            window->fileList().AddFileEntry(path);
            paths << path;
        }
        window->text1()->setText(QStringLiteral("valve"));
        dialogs.calls.clear();
    }

    void search() { click(7); }

    // The second drawing gave boxes from line 154 on and no rows; the others
    // gave theirs; the run ended as usual.
    void expectSecondSkipped()
    {
        QStringList files;
        for (const auto &row : window->results().rows())
            files << row.file;
        EXPECT_EQ(files, (QStringList{paths[0], paths[2]}));

        const QStringList boxes = dialogs.errorBoxes(QStringLiteral("PushButton7_Click"));
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("154: ") + paths[1] + QStringLiteral(": ")))
            << boxes[0].toStdString();
        EXPECT_EQ(dialogs.messages().last(), "Done.");
        EXPECT_EQ(dialogs.messages().size(), boxes.size() + 1) << "nothing but error boxes and Done.";
        EXPECT_EQ(window->pushButton(7)->text(), "Start Searching");
        EXPECT_EQ(window->pointer(), Pointer::Default);
    }
};

TEST_P(DrawingFault, BetweenAddingAndSearching)
{
    GetParam().apply(paths[1]);
    search();
    expectSecondSkipped();
}

TEST_P(DrawingFault, WhileTheRunIsSearchingTheDrawingBefore)
{
    // Handled in the run's first yield, after the run has begun.
    QMetaObject::invokeMethod(window.get(), [&] { GetParam().apply(paths[1]); }, Qt::QueuedConnection);
    search();
    expectSecondSkipped();
}

INSTANTIATE_TEST_SUITE_P(Faults, DrawingFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
}  // namespace velmora
