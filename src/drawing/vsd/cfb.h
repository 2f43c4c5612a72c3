// A reader of OLE2 compound files, the container of the binary drawing
// formats (.vsd .vss .vst). It checks every sector chain and size against the
// file before it trusts them: a chain that leaves the file, loops, or is too
// short for the size its entry claims is an error, never a crash or a hang.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::drawing::vsd::cfb {

// Whether the bytes start with the compound-file signature.
bool hasSignature(QByteArrayView data);

struct DirectoryEntry {
    QString name;
    std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = 0xFFFFFFFFu;
    std::uint32_t right = 0xFFFFFFFFu;
    std::uint32_t child = 0xFFFFFFFFu;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
};

// A compound file over bytes the caller keeps alive. The constructor reads
// the header, the allocation tables and the directory and throws ReadError
// (Damaged) when they do not fit the file.
class CompoundFile {
public:
    explicit CompoundFile(QByteArrayView data);

    // The content of the stream called `name` (compared without regard to
    // case, as the format does) directly below the root storage, or nothing
    // when there is none. Throws ReadError when its chain is broken. The
    // content may share the caller's bytes, which must then outlive it.
    std::optional<QByteArray> rootStream(QStringView name) const;

    // The names of the entries directly below the root, in directory order.
    std::vector<QString> rootNames() const;

private:
    // The steps of reading the structure, in the order the constructor takes them.
    std::uint16_t readHeader();  // returns the major version
    std::vector<std::uint32_t> fatSectorIds() const;
    std::vector<std::uint32_t> readTable(const std::vector<std::uint32_t> &sectors) const;
    void readDirectory(std::uint16_t major);
    void readMiniStream();

    std::uint64_t sectorSize() const { return 1ull << sectorShift_; }
    std::uint64_t sectorOffset(std::uint32_t sector) const { return (std::uint64_t(sector) + 1) << sectorShift_; }
    std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t> &table,
                                     std::size_t maxLength) const;
    QByteArray readStream(const DirectoryEntry &entry) const;
    std::vector<std::uint32_t> rootChildren() const;

    QByteArrayView data_;
    unsigned sectorShift_ = 9;
    unsigned miniShift_ = 6;
    std::uint32_t miniCutoff_ = 4096;
    std::uint64_t sectorCount_ = 0;  // whole sectors the file holds (the last may be short)
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<DirectoryEntry> entries_;
    QByteArray miniStream_;
};

}  // namespace velmora::drawing::vsd::cfb
