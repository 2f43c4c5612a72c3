// Writes one generated drawing for the velmora-search benchmark: PAGES
// pages of SHAPES shapes each, with the cells real drawings carry, as a
// .vsdx package (or a .vdx file when the name ends so).
//
//   cli_bench_corpus OUT PAGES SHAPES
#include "drawing_writer.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: cli_bench_corpus OUT PAGES SHAPES\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const auto spec = velmora::testing::largeDrawing(std::atoi(argv[2]), std::atoi(argv[3]));
    const QByteArray bytes = out.endsWith(QStringLiteral(".vdx"), Qt::CaseInsensitive)
                                 ? velmora::testing::writeVdx(spec)
                                 : velmora::testing::writeVsdx(spec);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cli_bench_corpus: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
