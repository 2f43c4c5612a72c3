/*
 * Turns a .cur file into a QCursor. loadCursorFile checks the file header and the first directory
 * entry, takes the hot spot and the image's place in the file from that entry, and passes those
 * bytes to readBgraDib. If they are not a 32-bit bitmap, Qt's image loader tries them as PNG. Any
 * failure throws AppError.
 */
#include "handcursor.h"

#include "apperror.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace velmora {
namespace {

// Little-endian readers at a byte offset. They do no bounds check of their own; each caller checks
// the length before reading.
quint16 u16(const QByteArray &d, qsizetype at) { return qFromLittleEndian<quint16>(d.constData() + at); }
quint32 u32(const QByteArray &d, qsizetype at) { return qFromLittleEndian<quint32>(d.constData() + at); }

// A 32-bit BGRA device-independent bitmap, as cursors with an alpha channel
// hold it: the height counts the colour rows and the mask rows together.
QImage readBgraDib(const QByteArray &dib)
{
    if (dib.size() < 40 || u32(dib, 0) < 40)
        return {};
    const qint32 width = qint32(u32(dib, 4));
    // The stored height covers the colour rows and the mask rows, so a 32×32 cursor stores 64 and
    // this gives 32.
    const qint32 height = qint32(u32(dib, 8)) / 2;
    const quint16 bits = u16(dib, 14);
    if (bits != 32 || width <= 0 || height <= 0 || width > 256 || height > 256)
        return {};
    // The first field is the header's size, and 32-bit data has no palette, so the pixels start
    // right after the header.
    const qsizetype pixels = qsizetype(u32(dib, 0));
    if (dib.size() < pixels + qsizetype(width) * height * 4)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up: output row 0 comes from stored row height-1.
        const uchar *row = reinterpret_cast<const uchar *>(dib.constData()) + pixels + qsizetype(height - 1 - y) * width * 4;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = qRgba(row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]);
    }
    return image;
}

}  // namespace

QCursor loadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw errors::fileNotFound();
    // At most 1 MiB is read. Larger files are cut short, and the offset check below rejects any
    // entry past that point.
    const QByteArray data = file.read(1 << 20);
    // ICONDIR (6 bytes) and the first ICONDIRENTRY (16 bytes).
    if (data.size() < 22 || u16(data, 0) != 0 || u16(data, 2) != 2 || u16(data, 4) == 0)
        throw AppError(errors::InvalidArgument, QStringLiteral("Invalid picture"));
    // In a cursor entry these two fields hold the hot spot's x and y.
    const int hotX = u16(data, 10);
    const int hotY = u16(data, 12);
    const quint32 size = u32(data, 14);
    const quint32 offset = u32(data, 18);
    // Written as a subtraction so that offset plus size cannot overflow 32 bits.
    if (offset >= quint32(data.size()) || size > quint32(data.size()) - offset)
        throw AppError(errors::InvalidArgument, QStringLiteral("Invalid picture"));
    const QByteArray dib = data.mid(offset, size);
    QImage image = readBgraDib(dib);
    if (image.isNull())
        image.loadFromData(dib);  // a PNG-compressed cursor image
    if (image.isNull())
        throw AppError(errors::InvalidArgument, QStringLiteral("Invalid picture"));
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

}  // namespace velmora
