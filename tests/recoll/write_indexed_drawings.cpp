// Writes the drawings the Recoll test indexes, with the project's own
// drawing writers, into the folder named on the command line:
//
//   write_indexed_drawings FOLDER
//
// plant.vsdx and plant.vdx, each with a word that stands only in one
// shape's data row (quillbrook and marrowfen) and in no text, and
// boiler.vsd, a binary drawing whose text holds thistledown. Every drawing
// has "pump" in a shape's text.
#include "drawing_writer.h"
#include "vsd_writer.h"

#include <QString>

#include <cstdio>

using namespace velmora::testing;

namespace {

// A page whose pump shape carries `word` in a data row of its own.
DrawingSpec withDataWord(const QString &word)
{
    ShapeSpec pump = ShapeSpec::withText("pump P-1");
    pump.data = {RowSpec::text("Maker", word), RowSpec::text("Size", "DN50")};
    DrawingSpec spec;
    spec.pages = {PageSpec{"Plant", {}, false, {pump, ShapeSpec::withText("valve V-2")}}};
    return spec;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_indexed_drawings FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    VsdDocumentPlan boiler;
    boiler.pages = {{"Boiler", false, {VsdShapePlan("pump thistledown")}}};
    const bool written = saveFile(folder + "/plant.vsdx", writeVsdx(withDataWord("quillbrook")))
                         && saveFile(folder + "/plant.vdx", writeVdx(withDataWord("marrowfen")))
                         && saveFile(folder + "/boiler.vsd", writeVsdFile(boiler));
    return written ? 0 : 1;
}
