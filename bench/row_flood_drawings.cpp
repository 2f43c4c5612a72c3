// Writes the two drawings that turn a few kilobytes into a flood of rows,
// for bench/row_flood_bench.sh:
//   FOLDER/long-page-name.vsdx  a page named with 4,000,000 letters whose
//                               one shape holds "hit" 1,000 times (4 GB of rows)
//   FOLDER/many-e.vsdx          one shape of 60,000,000 letters "e"
//                               (60 million rows)
//
//   row_flood_drawings FOLDER
#include "drawing_writer.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

bool writeDrawing(const QString &path, const QString &pageName, const QString &text)
{
    velmora::testing::DrawingSpec spec;
    velmora::testing::PageSpec page;
    page.name = pageName;
    page.shapes.push_back(velmora::testing::ShapeSpec::withText(text));
    spec.pages = {page};
    const QByteArray bytes = velmora::testing::writeVsdx(spec);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: row_flood_drawings FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!writeDrawing(folder + QStringLiteral("/long-page-name.vsdx"), QString(4'000'000, u'N'),
                      QStringLiteral("hit ").repeated(1000))
        || !writeDrawing(folder + QStringLiteral("/many-e.vsdx"), QStringLiteral("P"), QString(60'000'000, u'e'))) {
        std::fprintf(stderr, "row_flood_drawings: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
