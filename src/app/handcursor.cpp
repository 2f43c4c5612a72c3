#include "app/handcursor.h"

#include "shell/apperror.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace velmora {
namespace {

// Files larger than this hold no pointer we would show.
constexpr qint64 kMaxFileSize = 1 << 20;
constexpr int kMaxSide = 256;
// The size a pointer is drawn at; of several images the nearest is taken.
constexpr int kPointerSize = 32;
// Pointer files hold a handful of images; more are not looked at.
constexpr int kMaxImages = 64;

AppError invalidPicture() { return {errors::InvalidArgument, QStringLiteral("Invalid picture")}; }

quint16 u16(const QByteArray &d, qsizetype at) { return qFromLittleEndian<quint16>(d.constData() + at); }
quint32 u32(const QByteArray &d, qsizetype at) { return qFromLittleEndian<quint32>(d.constData() + at); }

const uchar *bytesAt(const QByteArray &d, qsizetype at) { return reinterpret_cast<const uchar *>(d.constData()) + at; }

// Bytes in one row of a bitmap: rows are padded to whole 32-bit words.
qsizetype stride(int width, int bits) { return ((qsizetype(width) * bits + 31) / 32) * 4; }

bool bitSet(const uchar *row, int x) { return row[x / 8] & (0x80 >> (x % 8)); }

// A device-independent bitmap as cursor and icon files hold it: a
// BITMAPINFOHEADER whose height counts the colour rows and the rows of the
// 1-bit AND mask together, a palette for 8 bits a pixel or fewer, the colour
// rows (XOR mask) and the AND mask, both bottom-up. Where the AND mask is
// set the screen shows through, unless the colour there is not black, which
// inverts the screen; that pixel is drawn black, as no pointer here can
// invert. A 32-bit image carries its own alpha; one whose alpha is zero
// throughout is an old-style image, masked like the others.
QImage readBitmap(const QByteArray &dib)
{
    if (dib.size() < 40)
        return {};
    const quint32 headerSize = u32(dib, 0);
    const qint32 width = qint32(u32(dib, 4));
    const qint32 doubledHeight = qint32(u32(dib, 8));
    const int bits = u16(dib, 14);
    const quint32 compression = u32(dib, 16);
    quint32 colours = u32(dib, 32);
    if (headerSize < 40 || headerSize > quint32(dib.size()) || compression != 0 || width <= 0 || width > kMaxSide
        || doubledHeight <= 0 || doubledHeight % 2 != 0 || doubledHeight / 2 > kMaxSide)
        return {};
    const int height = doubledHeight / 2;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return {};
    if (bits > 8)
        colours = 0;
    else if (colours == 0 || colours > (1u << bits))
        colours = 1u << bits;

    const qsizetype paletteAt = headerSize;
    const qsizetype pixelsAt = paletteAt + qsizetype(colours) * 4;
    const qsizetype colourStride = stride(width, bits);
    const qsizetype maskAt = pixelsAt + colourStride * height;
    const qsizetype maskStride = stride(width, 1);
    if (dib.size() < maskAt + maskStride * height)
        return {};

    auto paletteColour = [&](uint index) -> QRgb {
        if (index >= colours)
            return qRgb(0, 0, 0);
        const uchar *p = bytesAt(dib, paletteAt + qsizetype(index) * 4);
        return qRgb(p[2], p[1], p[0]);
    };
    bool alphaInImage = false;
    if (bits == 32) {
        for (int y = 0; y < height && !alphaInImage; ++y) {
            const uchar *row = bytesAt(dib, pixelsAt + colourStride * y);
            for (int x = 0; x < width && !alphaInImage; ++x)
                alphaInImage = row[x * 4 + 3] != 0;
        }
    }

    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const int fromBottom = height - 1 - y;
        const uchar *row = bytesAt(dib, pixelsAt + colourStride * fromBottom);
        const uchar *mask = bytesAt(dib, maskAt + maskStride * fromBottom);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb colour = 0;
            switch (bits) {
            case 1: colour = paletteColour(bitSet(row, x) ? 1 : 0); break;
            case 4: colour = paletteColour((row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F); break;
            case 8: colour = paletteColour(row[x]); break;
            case 24: colour = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
            case 32: colour = qRgba(row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]); break;
            }
            if (bits == 32 && alphaInImage) {
                out[x] = colour;
            } else if (bitSet(mask, x)) {
                out[x] = (colour & 0x00FFFFFF) == 0 ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
            } else {
                out[x] = colour | 0xFF000000;
            }
        }
    }
    return image;
}

QImage readImage(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n")) {
        // The size is read from the header first, so that no large image is
        // ever decoded.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "PNG");
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
            return {};
        return reader.read().convertToFormat(QImage::Format_ARGB32);
    }
    return readBitmap(data);
}

struct DirectoryEntry {
    int width;
    int height;
    int bits;  // as the entry states it; 0 when it does not (cursors)
    int hotX;
    int hotY;
    // Where the image lies in the file; images are cut out one at a time.
    qsizetype offset;
    qsizetype size;
};

}  // namespace

QCursor loadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw errors::fileNotFound();
    const QByteArray data = file.read(kMaxFileSize + 1);
    if (data.size() > kMaxFileSize)
        throw invalidPicture();

    // ICONDIR: reserved 0, the type (1 icon, 2 cursor), the number of images;
    // then one 16-byte entry per image.
    if (data.size() < 6 || u16(data, 0) != 0)
        throw invalidPicture();
    const int type = u16(data, 2);
    const int count = u16(data, 4);
    if ((type != 1 && type != 2) || count == 0 || data.size() < 6 + 16 * qsizetype(count))
        throw invalidPicture();

    std::vector<DirectoryEntry> entries;
    for (int i = 0; i < std::min(count, kMaxImages); ++i) {
        const qsizetype at = 6 + 16 * qsizetype(i);
        const int width = data.at(at) == 0 ? 256 : uchar(data.at(at));
        const int height = data.at(at + 1) == 0 ? 256 : uchar(data.at(at + 1));
        const quint32 size = u32(data, at + 8);
        const quint32 offset = u32(data, at + 12);
        if (offset >= quint32(data.size()) || size > quint32(data.size()) - offset)
            continue;
        // A cursor's entry holds its hot spot; an icon has none of its own
        // and points with its middle.
        const bool cursor = type == 2;
        entries.push_back({width, height, cursor ? 0 : u16(data, at + 6), cursor ? u16(data, at + 4) : width / 2,
                           cursor ? u16(data, at + 6) : height / 2, qsizetype(offset), qsizetype(size)});
    }
    // The image nearest the pointer size first, then the one with more colours.
    std::stable_sort(entries.begin(), entries.end(), [](const DirectoryEntry &a, const DirectoryEntry &b) {
        const int da = std::abs(a.width - kPointerSize);
        const int db = std::abs(b.width - kPointerSize);
        return da != db ? da < db : a.bits > b.bits;
    });
    for (const DirectoryEntry &entry : entries) {
        const QImage image = readImage(data.mid(entry.offset, entry.size));
        if (image.isNull())
            continue;
        // The hot spot is given for the size the directory names; an image
        // of another size keeps it in proportion.
        const int hotX = entry.width > 0 ? entry.hotX * image.width() / entry.width : 0;
        const int hotY = entry.height > 0 ? entry.hotY * image.height() / entry.height : 0;
        return QCursor(QPixmap::fromImage(image), std::clamp(hotX, 0, image.width() - 1),
                       std::clamp(hotY, 0, image.height() - 1));
    }
    throw invalidPicture();
}

}  // namespace velmora
