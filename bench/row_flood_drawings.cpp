// Writes the drawings that turn a few kilobytes into a flood of rows, and
// those whose shape data rows come by the million, for
// bench/row_flood_bench.sh:
//   FOLDER/long-page-name.vsdx  a page named with 4,000,000 letters whose
//                               one shape holds "hit" 1,000 times (4 GB of rows)
//   FOLDER/many-e.vsdx          one shape of 60,000,000 letters "e"
//                               (60 million rows)
//   FOLDER/one-shape-rows.vsdx  one shape with 999,000 shape data rows
//   FOLDER/master-rows.vsdx     2,000 instances of a master shape with 2,000
//                               shape data rows (4 million rows shown)
//
//   row_flood_drawings FOLDER
#include "drawing_writer.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <vector>

namespace {

using velmora::testing::RowSpec;
using velmora::testing::ShapeSpec;

bool save(const QString &path, const velmora::testing::DrawingSpec &spec)
{
    const QByteArray bytes = velmora::testing::writeVsdx(spec);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool writeDrawing(const QString &path, const QString &pageName, const QString &text)
{
    velmora::testing::DrawingSpec spec;
    velmora::testing::PageSpec page;
    page.name = pageName;
    page.shapes.push_back(ShapeSpec::withText(text));
    spec.pages = {page};
    return save(path, spec);
}

std::vector<RowSpec> dataRows(int count)
{
    std::vector<RowSpec> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(RowSpec::text(QStringLiteral("Row%1").arg(i), QStringLiteral("hit %1").arg(i)));
    return rows;
}

// A shape with `ownRows` rows and `instances` instances of a master shape
// with `masterRows`.
bool writeRows(const QString &path, int ownRows, int masterRows, int instances)
{
    velmora::testing::DrawingSpec spec;
    velmora::testing::PageSpec page;
    if (ownRows) {
        page.shapes.push_back(ShapeSpec::withText(QStringLiteral("own")));
        page.shapes.back().data = dataRows(ownRows);
    }
    if (instances) {
        ShapeSpec master = ShapeSpec::withText(QStringLiteral("master"));
        master.data = dataRows(masterRows);
        spec.masters = {velmora::testing::MasterSpec{QStringLiteral("1"), QStringLiteral("Tag"), {master}}};
        page.shapes.insert(page.shapes.end(), std::size_t(instances), ShapeSpec::instanceOf(QStringLiteral("1")));
    }
    spec.pages = {page};
    return save(path, spec);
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
        || !writeDrawing(folder + QStringLiteral("/many-e.vsdx"), QStringLiteral("P"), QString(60'000'000, u'e'))
        || !writeRows(folder + QStringLiteral("/one-shape-rows.vsdx"), 999'000, 0, 0)
        || !writeRows(folder + QStringLiteral("/master-rows.vsdx"), 0, 2000, 2000)) {
        std::fprintf(stderr, "row_flood_drawings: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
