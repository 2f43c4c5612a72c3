// The engine's front door: loading files, refusing what is no drawing, and
// recognising formats by content whatever the file is called.
#include "drawing/drawing.h"
#include "filetree.h"
#include "drawing/limits.h"
#include "drawing_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmora::drawing {
namespace {

using testing::DrawingSpec;
using testing::PageSpec;
using testing::ShapeSpec;

// The fixture writes test files into a temporary folder that lives as long as the test. write
// returns the full path, ready to hand to readDrawingFile.
class FrontDoor : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        testing::writeBytes(path, bytes);
        return path;
    }
    QTemporaryDir dir_;
};

// One page with one shape whose text is "found me", so each format case can check that content
// really came through.
DrawingSpec sample()
{
    DrawingSpec spec;
    PageSpec page;
    page.name = QStringLiteral("Page-1");
    page.shapes = {ShapeSpec::withText(QStringLiteral("found me"))};
    spec.pages = {page};
    return spec;
}

// Each name misleads or tells nothing: package bytes under .vdx, XML bytes under .vsdx, no
// extension at all, and a stencil suffix. Each must still read as the drawing its bytes hold.
TEST_F(FrontDoor, RecognisesTheFormatByContentNotByName)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"package-named.vdx", testing::writeVsdx(sample())},
        {"xml-named.vsdx", testing::writeVdx(sample())},
        {"no-extension", testing::writeVsdx(sample())},
        {"stencil.vssx", testing::writeVsdx(sample())},
    };
    for (const auto &c : cases) {
        const ReadResult result = readDrawingFile(write(QString::fromUtf8(c.name), c.bytes));
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.message.toStdString();
        EXPECT_EQ(result.drawing.pages.at(0).shapes.at(0).text, QStringLiteral("found me")) << c.name;
    }
}

// Each case must give its exact status and message and no pages. The pipe case checks the file
// type, since opening it would block.
TEST_F(FrontDoor, FilesThatAreNoDrawingGiveAClearError)
{
    // A named pipe with no writer: opening it to read would wait forever.
    const QString pipe = dir_.filePath(QStringLiteral("pipe.vsd"));
    // mkfifo returns 0 on success. Owner-only access, 0600, is enough, since only this process
    // uses the pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char *what;
        QString path;
        ReadStatus status;
        QString message;
    } cases[] = {
        {"missing", dir_.filePath(QStringLiteral("absent.vsdx")), ReadStatus::FileError,
         QStringLiteral("the file does not exist")},
        {"folder", dir_.path(), ReadStatus::FileError, QStringLiteral("this is a folder, not a file")},
        {"pipe", pipe, ReadStatus::FileError, QStringLiteral("this is not a regular file")},
        {"empty", write(QStringLiteral("empty.vsdx"), {}), ReadStatus::NotADrawing, QStringLiteral("the file is empty")},
        {"text", write(QStringLiteral("notes.vsdx"), "just some notes\n"), ReadStatus::NotADrawing,
         QStringLiteral("the file is not a drawing")},
        {"image", write(QStringLiteral("picture.vsd"), "\x89PNG\r\n\x1a\n0000"), ReadStatus::NotADrawing,
         QStringLiteral("the file is not a drawing")},
    };
    // Status is compared as int, so a mismatch prints the two numbers.
    for (const auto &c : cases) {
        const ReadResult result = readDrawingFile(c.path);
        EXPECT_EQ(int(result.status), int(c.status)) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
        EXPECT_TRUE(result.drawing.pages.empty()) << c.what;
    }
}

// The file starts with the zip local-header signature, so by content it looks like a package.
// resize makes it one byte over the cap. It must be refused as TooLarge with a message starting
// "the file is larger than".
TEST_F(FrontDoor, RefusesAFileOverTheSizeCapWithoutLoadingIt)
{
    const QString path = dir_.filePath(QStringLiteral("huge.vsdx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04");
    // resize extends the file with a hole rather than written bytes, so a file this large costs no
    // disk space.
    ASSERT_TRUE(file.resize(qint64(limits::maxFileSize) + 1));  // sparse: costs no disk
    file.close();
    const ReadResult result = readDrawingFile(path);
    EXPECT_EQ(result.status, ReadStatus::TooLarge);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("the file is larger than"))) << result.message.toStdString();
}

}  // namespace
}  // namespace velmora::drawing
