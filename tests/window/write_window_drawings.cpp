// Writes the drawings the real-window test searches, with the project's own
// drawing writer, into the folder named on the command line:
//
//   write_window_drawings FOLDER
//
// alpha.vsdx (a package) and beta.vsd (a binary drawing), the two kinds the
// file dialog's filter shows. The test script holds the rows a search for
// "valve" must give.
#include "drawing_writer.h"
#include "vsd_writer.h"

#include <QString>
#include <QStringList>

#include <cstdio>

using namespace velmora::testing;

namespace {

PageSpec page(const QString &name, const QStringList &texts)
{
    PageSpec spec;
    spec.name = name;
    for (const QString &text : texts)
        spec.shapes.push_back(ShapeSpec::withText(text));
    return spec;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_window_drawings FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    DrawingSpec alpha;
    alpha.pages.push_back(page(QStringLiteral("Intake"), {QStringLiteral("Pump 7 valve"), QStringLiteral("Tank")}));
    alpha.pages.push_back(page(QStringLiteral("Outlet"), {QStringLiteral("valve V2")}));
    alpha.cellsPerShape = 4;

    VsdDocumentPlan beta;
    VsdPagePlan main;
    main.name = QStringLiteral("Main");
    main.shapes = {VsdShapePlan(QStringLiteral("K\u00fchler valve")), VsdShapePlan(QStringLiteral("Fan"))};
    beta.pages.push_back(main);

    const bool written = saveFile(folder + QStringLiteral("/alpha.vsdx"), writeVsdx(alpha)) &&
                         saveFile(folder + QStringLiteral("/beta.vsd"), writeVsdFile(beta));
    return written ? 0 : 1;
}
