// A ZIP archive read straight from memory: the central directory, and each
// entry inflated on demand with its size and CRC-32 checked. Only what an
// Open Packaging Conventions package needs (stored and deflated entries, no
// encryption, no spanning); anything else is refused as damaged.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::drawing::package {

struct ZipEntry {
    QString name;               // as stored, '/' separated
    std::uint16_t method = 0;   // 0 stored, 8 deflated
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;     // what the directory says the entry inflates to
    std::uint64_t localHeaderOffset = 0;
};

class ZipArchive {
public:
    // Reads the central directory. Throws ReadError when the bytes are no
    // ZIP archive or the directory is damaged. `data` must outlive this.
    explicit ZipArchive(QByteArrayView data);

    // Whether the bytes start like a ZIP archive (a local entry, or the end
    // record of an empty archive).
    static bool looksLikeZip(QByteArrayView data);

    const std::vector<ZipEntry> &entries() const { return entries_; }

    // The entry with this name, compared without regard to ASCII case (as
    // package part names are), or null.
    const ZipEntry *find(const QString &name) const;

    // The entry's content, inflated and checked against its size and CRC-32.
    // Throws ReadError when it is damaged or larger than the caps allow;
    // counts what it inflates towards the archive's total cap.
    QByteArray read(const ZipEntry &entry);

    // Only the compressed bytes of the entry, located through its local
    // header (for measuring inflation alone).
    QByteArrayView rawData(const ZipEntry &entry) const;

private:
    QByteArrayView data_;
    std::vector<ZipEntry> entries_;
    // The entries' lower-case names with their indexes, sorted by name and
    // then index: the first entry of a name is the one found.
    std::vector<std::pair<QString, std::size_t>> byName_;
    std::uint64_t inflatedTotal_ = 0;
};

}  // namespace velmora::drawing::package
