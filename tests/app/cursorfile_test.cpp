// Pointer files: cursors (.cur) and icons (.ico) with 1-bit, 32-bit and PNG
// images, as the cursor writer lays them out, read back pixel by pixel.
#include "app/handcursor.h"
#include "cursor_writer.h"
#include "filelist/filelistmodel.h"
#include "filetree.h"
#include "scripteddialogs.h"
#include "search/engineserver.h"
#include "shell/apperror.h"
#include "startedwindowfixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using cursorfile::Bytes;
using cursorfile::Entry;
using cursorfile::Kind;
using cursorfile::Picture;

// A picture of the given size using the given pixel characters in turn,
// diagonal stripes so that every row and column differs.
Picture stripes(int width, int height, const std::string &characters)
{
    Picture picture;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x)
            row += characters[std::size_t(x + 2 * y) % characters.size()];
        picture.push_back(row);
    }
    return picture;
}

// The colour a loaded pointer shows for a pixel character.
QRgb shown(char c)
{
    switch (c) {
    case '#': return qRgba(0, 0, 0, 255);
    case '.': return qRgba(255, 255, 255, 255);
    case '~': return qRgba(0, 0, 0, 255);  // inverting: drawn black
    case 'r': return qRgba(200, 30, 10, 255);
    // Any other character, space included, is fully transparent, so pictures use ' ' for
    // see-through pixels.
    default: return qRgba(0, 0, 0, 0);
    }
}

QByteArray pngOf(const Picture &picture)
{
    // The first row sets the width and the row count sets the height, so every row must be as long
    // as the first.
    QImage image(int(picture.front().size()), int(picture.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, shown(picture[std::size_t(y)][std::size_t(x)]));
    QByteArray png;
    // The image is encoded into an in-memory buffer, so the PNG bytes can be placed as an image
    // inside a cursor or icon file.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

Bytes bytesOf(const QByteArray &data) { return Bytes(data.begin(), data.end()); }

// A 32-bit bitmap whose alpha channel is zero throughout: only its AND
// mask tells what is transparent.
Bytes withoutAlpha(const Picture &picture)
{
    Bytes dib = cursorfile::bgraBitmap(picture);
    const std::size_t pixels = picture.size() * picture.front().size();
    for (std::size_t i = 0; i < pixels; ++i)
        dib[40 + 4 * i + 3] = 0;
    return dib;
}

class CursorFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const Bytes &bytes, const QString &name = QStringLiteral("pointer"))
    {
        // The default name has no extension, so the reader has to tell a cursor from an icon by
        // the file's bytes.
        const QString path = dir.filePath(name);
        testing::writeBytes(path, QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
        return path;
    }
};

}  // namespace

TEST_F(CursorFiles, CursorsAndIconsOfEveryKindAreRead)
{
    const Picture colour = stripes(32, 32, " #.r");
    const Picture mono = stripes(32, 32, " #.~");
    const Picture narrowMono = stripes(20, 20, " #.~");  // rows padded to whole words
    const Picture small = stripes(16, 16, "#.");
    const Picture large = stripes(48, 48, "#.");
    const Picture plain = stripes(32, 32, " #.");
    // 0xFFC81E0A is opaque red 200, green 30, blue 10, the same colour shown gives for 'r'.
    const cursorfile::Palette red = {{'r', 0xFFC81E0A}};
    // Each image entry gives width, height, two directory fields and the image bytes. For a cursor
    // the two fields are the hot spot. For an icon the expected hot spot is the middle whatever
    // they hold: 32 by 32 gives 16, 16 and 20 by 20 gives 10, 10. The three-image case expects the
    // 32-pixel entry over the 16 and 48, and the damaged case uses 12 bytes, fewer than a 40-byte
    // bitmap header.
    const struct {
        const char *name;
        Bytes file;
        Picture expected;
        QPoint hotSpot;
    } cases[] = {
        {"32-bit cursor", cursorfile::resourceFile(Kind::Cursor, {{32, 32, 5, 0, cursorfile::bgraBitmap(colour, red)}}),
         colour, {5, 0}},
        {"32-bit icon, pointing with its middle",
         cursorfile::resourceFile(Kind::Icon, {{32, 32, 1, 32, cursorfile::bgraBitmap(colour, red)}}), colour, {16, 16}},
        {"1-bit cursor with AND and XOR masks",
         cursorfile::resourceFile(Kind::Cursor, {{32, 32, 9, 3, cursorfile::monochromeBitmap(mono)}}), mono, {9, 3}},
        {"1-bit icon 20 pixels wide",
         cursorfile::resourceFile(Kind::Icon, {{20, 20, 1, 1, cursorfile::monochromeBitmap(narrowMono)}}), narrowMono,
         {10, 10}},
        {"32-bit cursor without alpha, masked",
         cursorfile::resourceFile(Kind::Cursor, {{32, 32, 2, 4, withoutAlpha(plain)}}), plain, {2, 4}},
        {"PNG-compressed icon", cursorfile::resourceFile(Kind::Icon, {{32, 32, 1, 32, bytesOf(pngOf(colour))}}), colour,
         {16, 16}},
        {"PNG-compressed cursor", cursorfile::resourceFile(Kind::Cursor, {{32, 32, 7, 8, bytesOf(pngOf(colour))}}),
         colour, {7, 8}},
        {"the image nearest the pointer size of three",
         cursorfile::resourceFile(Kind::Icon, {{16, 16, 1, 32, cursorfile::bgraBitmap(small)},
                                               {48, 48, 1, 32, cursorfile::bgraBitmap(large)},
                                               {32, 32, 1, 1, cursorfile::monochromeBitmap(mono)}}),
         mono, {16, 16}},
        {"a damaged image passed over for the next",
         cursorfile::resourceFile(Kind::Cursor, {{32, 32, 1, 1, Bytes(12, 0x55)},
                                                 {32, 32, 3, 3, cursorfile::bgraBitmap(plain)}}),
         plain, {3, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QCursor cursor;
        // An ASSERT inside the loop returns from the whole test body, so a case that throws ends
        // every case after it too.
        ASSERT_NO_THROW(cursor = loadCursorFile(write(c.file)));
        // Converting to ARGB32 makes pixel() give QRgb values comparable with shown, whatever
        // format the pixmap holds.
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(int(c.expected.front().size()), int(c.expected.size())));
        EXPECT_EQ(cursor.hotSpot(), c.hotSpot);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const char pixel = c.expected[std::size_t(y)][std::size_t(x)];
                // Only the first three wrong pixels are reported in detail. wrong still counts
                // every one of them for the check after the loop.
                if (image.pixel(x, y) != shown(pixel) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " '" << pixel << "' reads "
                                  << std::hex << image.pixel(x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(CursorFiles, WhatHoldsNoPointerIsAnInvalidPicture)
{
    const Picture plain = stripes(32, 32, " #.");
    // Each case below changes one thing in a copy of this valid single-image cursor.
    const Bytes good = cursorfile::cursorFile(plain, 0, 0);
    auto changed = [&](std::function<void(Bytes &)> change) {
        Bytes bytes = good;
        change(bytes);
        return bytes;
    };
    // Offsets: the directory (6 bytes), its one entry (16), the bitmap's header.
    constexpr std::size_t header = 22;
    // The header offsets follow the 40-byte bitmap header: +4 width, +8 height, +14 bits per
    // pixel, +16 compression. The height covers both masks, so 63 cannot be an even doubled
    // height. Bytes 0 and 8 at +4 and +5 read little-endian as 0x0800, which is 2048.
    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"an empty file", {}},
        {"a bitmap file", bytesOf(QByteArray("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14))},
        {"type 3", changed([](Bytes &b) { b[2] = 3; })},
        {"no images", changed([](Bytes &b) { b[4] = 0; })},
        {"a directory cut short", Bytes(good.begin(), good.begin() + 14)},
        {"an image beyond the end", changed([](Bytes &b) { b[18] = 0xF0; })},
        {"an image cut short", Bytes(good.begin(), good.end() - 1)},
        {"16 bits a pixel", changed([&](Bytes &b) { b[header + 14] = 16; })},
        {"compressed bitmap", changed([&](Bytes &b) { b[header + 16] = 1; })},
        {"zero width", changed([&](Bytes &b) { b[header + 4] = 0; })},
        {"an odd doubled height", changed([&](Bytes &b) { b[header + 8] = 63; })},
        {"2048 pixels wide", changed([&](Bytes &b) { b[header + 4] = 0; b[header + 5] = 8; })},
        {"a PNG image 300 pixels wide",
         cursorfile::resourceFile(Kind::Icon, {{0, 2, 1, 32, bytesOf(pngOf(stripes(300, 2, "#.")))}})},
        {"a PNG image that is not one", cursorfile::resourceFile(Kind::Icon,
                                                                 {{32, 32, 1, 32, bytesOf("\x89PNG\r\n\x1a\nbroken")}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            loadCursorFile(write(c.file));
            // A load that returns adds a failure. A rejection must be an AppError described as
            // Invalid picture, whatever part of the file broke.
            ADD_FAILURE() << "read as a pointer";
        } catch (const AppError &error) {
            EXPECT_EQ(error.description(), "Invalid picture");
        }
    }
    // A missing file is told apart from a bad one by its error number, file not found, rather than
    // by the Invalid picture description.
    try {
        loadCursorFile(dir.filePath("missing.cur"));
        ADD_FAILURE() << "a missing file read";
    } catch (const AppError &error) {
        EXPECT_EQ(error.number(), errors::FileNotFound);
    }
}

// What the build lays beside the program reads as pointers.
TEST_F(CursorFiles, TheShippedPointersLoad)
{
    const struct {
        const char *file;
        QPoint hotSpot;
    } shipped[] = {{"HAND-M.CUR", {5, 0}}, {"drag.ico", {16, 16}}};
    for (const auto &s : shipped) {
        SCOPED_TRACE(s.file);
        // VELMORA_BIN_DIR, set by the build, names the folder that holds the program and its
        // pointer files.
        const QCursor cursor = loadCursorFile(QStringLiteral(VELMORA_BIN_DIR "/") + QLatin1String(s.file));
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
        EXPECT_EQ(cursor.hotSpot(), s.hotSpot);
    }
}

using DragPointer = testing::StartedWindow<search::EngineServer, ::testing::Test, testing::ScriptedDialogs>;

class ClassicHandCursor : public DragPointer {
protected:
    // SetUp does nothing here, so the test can write HAND-M.CUR into the program folder first and
    // then call startWindow itself.
    void SetUp() override {}
};

// Most hand cursors made for the original platform are black and white, with
// an AND and an XOR mask; start-up takes one as the hand without a word.
TEST_F(ClassicHandCursor, AMonochromeHandLoadsAtStartUp)
{
    const Picture hand = stripes(32, 32, " #.~");
    const Bytes file = cursorfile::resourceFile(Kind::Cursor, {{32, 32, 6, 1, cursorfile::monochromeBitmap(hand)}});
    testing::writeBytes(programFolder.filePath(QStringLiteral("HAND-M.CUR")),
                        QByteArray(reinterpret_cast<const char *>(file.data()), qsizetype(file.size())));
    startWindow();
    EXPECT_TRUE(dialogs.calls.empty()) << "no error box";
    ASSERT_TRUE(window->customPointerImage().has_value());
    // The hot spot 6, 1 written into the cursor entry is what the loaded pointer must report.
    EXPECT_EQ(window->customPointerImage()->hotSpot(), QPoint(6, 1));
    // Hovering a button must switch the window to the custom bitmap pointer loaded at start-up.
    window->hoverButton(1);
    EXPECT_EQ(window->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(DragPointer, ClickingAnEntryShowsTheDragPointerUntilRelease)
{
    // The shipped drag icon is copied into this test's program folder before any click.
    testing::writeBytes(programFolder.filePath(QStringLiteral("drag.ico")),
                        testing::fileBytes(QStringLiteral(VELMORA_BIN_DIR "/drag.ico")));
    MainWindow &window = *this->window;
    window.fileList().AddFileEntry("a.vsd");
    window.fileList().AddFileEntry("b.vsd");

    // Mouse down followed by an item click puts the drag pointer on the list's viewport, the
    // widget that lies under the mouse over the rows.
    window.listView1MouseDown();
    window.listView1ItemClick(1);
    EXPECT_EQ(window.listView1()->viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(window.listView1()->viewport()->cursor().pixmap().size(), QSize(32, 32));
    // Releasing the mouse must bring back the plain arrow, and no error box may appear along the
    // way.
    window.listView1MouseUp();
    EXPECT_EQ(window.listView1()->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace velmora
