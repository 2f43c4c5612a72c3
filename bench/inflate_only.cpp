// The least a reader of .vsdx packages must spend: read each package whose
// path comes on standard input (one per line) and inflate its page and
// master parts, nothing more, on N threads. The benchmark script puts
// velmora-search's time next to this one.
//
//   inflate_only [-j N] < LIST
#include "drawing/zipentries.h"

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

std::size_t inflate(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    std::size_t total = 0;
    try {
        velmora::drawing::ZipArchive zip(bytes);
        for (const velmora::drawing::ZipEntry &entry : zip.entries()) {
            if (isPageOrMaster(entry.name))
                total += std::size_t(zip.read(entry).size());
        }
    } catch (...) {
        // Not a package: nothing to inflate.
    }
    return total;
}

}  // namespace

int main(int argc, char **argv)
{
    int jobs = 1;
    if (argc == 3 && std::string(argv[1]) == "-j")
        jobs = std::max(1, std::atoi(argv[2]));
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
                total += inflate(paths[i]);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::printf("%zu packages, %zu bytes inflated\n", paths.size(), total.load());
    return 0;
}
