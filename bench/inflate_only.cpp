// The least a reader of .vsdx packages must spend: read each package whose
// path comes on standard input (one per line) and inflate its page and
// master parts, nothing more, on N threads. The benchmark script puts
// velmora-search's time next to this one's, for each inflating library:
// zlib as a stream (the default), or libdeflate whole into a buffer of the
// size the directory records; each checks the CRC-32 with its own library,
// as a reader must.
//
//   inflate_only [-j N] [--lib zlib|libdeflate] < LIST
#include "drawing/limits.h"
#include "drawing/package/zipentries.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QFile>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool isPageOrMaster(const QString &name)
{
    return (name.startsWith(QStringLiteral("visio/pages/"), Qt::CaseInsensitive)
            || name.startsWith(QStringLiteral("visio/masters/"), Qt::CaseInsensitive))
           && !name.endsWith(u'/');
}

enum class Library { Zlib, Libdeflate };

// Inflates an entry's raw deflate data as a stream into a buffer of the
// size the directory records; the bytes it made when they are all there
// and their CRC-32 is right.
std::size_t inflateWithZlib(QByteArrayView raw, const velmora::drawing::package::ZipEntry &entry)
{
    QByteArray out(qsizetype(entry.size), Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return 0;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
    stream.avail_in = uInt(raw.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t made = stream.total_out;
    inflateEnd(&stream);
    const bool whole = status == Z_STREAM_END && made == entry.size
                       && crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(out.constData()), made) == entry.crc;
    return whole ? made : 0;
}

// The same, inflated whole in one call.
std::size_t inflateWithLibdeflate(QByteArrayView raw, const velmora::drawing::package::ZipEntry &entry)
{
    thread_local libdeflate_decompressor *const decompressor = libdeflate_alloc_decompressor();
    QByteArray out(qsizetype(entry.size), Qt::Uninitialized);
    const bool whole = libdeflate_deflate_decompress(decompressor, raw.data(), std::size_t(raw.size()), out.data(),
                                                     std::size_t(out.size()), nullptr) == LIBDEFLATE_SUCCESS
                       && libdeflate_crc32(0, out.constData(), std::size_t(out.size())) == entry.crc;
    return whole ? std::size_t(out.size()) : 0;
}

std::size_t inflate(const std::string &path, Library library)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    std::size_t total = 0;
    try {
        velmora::drawing::package::ZipArchive zip(bytes);
        for (const velmora::drawing::package::ZipEntry &entry : zip.entries()) {
            if (!isPageOrMaster(entry.name) || entry.size > velmora::drawing::limits::maxInflatedPartSize)
                continue;
            const QByteArrayView raw = zip.rawData(entry);
            if (entry.method == 0)
                total += std::size_t(raw.size());
            else if (library == Library::Zlib)
                total += inflateWithZlib(raw, entry);
            else
                total += inflateWithLibdeflate(raw, entry);
        }
    } catch (...) {
        // Not a package: nothing to inflate.
    }
    return total;
}

int usage()
{
    std::fprintf(stderr, "usage: inflate_only [-j N] [--lib zlib|libdeflate] < LIST\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    int jobs = 1;
    Library library = Library::Zlib;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc)
            return usage();
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "-j")
            jobs = std::max(1, std::atoi(value.c_str()));
        else if (option == "--lib" && (value == "zlib" || value == "libdeflate"))
            library = value == "zlib" ? Library::Zlib : Library::Libdeflate;
        else
            return usage();
    }
    std::vector<std::string> paths;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty())
            paths.push_back(line);
    }
    std::atomic<std::size_t> next{0}, total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < paths.size();)
                total += inflate(paths[i], library);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::printf("%zu packages, %zu bytes inflated\n", paths.size(), total.load());
    return 0;
}
