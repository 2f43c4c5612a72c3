// Makes the sample drawings that ship in the Samples folder beside the
// program: a network diagram, a flowchart, an office floor plan and an
// organisation chart, in the package (.vsdx) and XML (.vdx) formats, with
// several pages, master shapes and groups. "Load Sample/Example Files" puts
// them in the file list and sets the search text to "this", so their texts
// carry "this" in several top-level shapes of every drawing.
//
//   make_samples OUTPUT_FOLDER
#include "drawing_writer.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>

using namespace velmora::testing;

namespace {

// Builds a top-level shape that carries only its own text and names no master.
ShapeSpec text(const QString &content)
{
    return ShapeSpec::withText(content);
}

// Builds a shape that points at the master with this id and is given no text of its own.
ShapeSpec instance(const QString &master)
{
    return ShapeSpec::instanceOf(master);
}

// An instance of a master that shows its own text instead of the master's.
ShapeSpec labelled(const QString &master, const QString &content)
{
    // The text is set first by withText, and the master id is added afterwards, so the shape keeps
    // both.
    ShapeSpec shape = ShapeSpec::withText(content);
    shape.master = master;
    return shape;
}

// The page's name and nameU are set to the same string. Background is false unless a caller passes
// true, as the network diagram's Legend page does. The shapes vector is moved into the spec, not
// copied.
PageSpec page(const QString &name, std::vector<ShapeSpec> shapes, bool background = false)
{
    PageSpec spec;
    spec.name = spec.nameU = name;
    spec.background = background;
    spec.shapes = std::move(shapes);
    return spec;
}

// Each master holds exactly one shape, whose text is the content given here. Connector, chair and
// door masters pass an empty content.
MasterSpec master(const QString &id, const QString &name, const QString &content)
{
    return {id, name, {ShapeSpec::withText(content)}};
}

// Builds three pages: two floors and a Legend page marked as background. Groups pass their own
// text as the second argument, so the rack and the open office read as one labelled shape. Some
// groups hold only unlabelled instances.
DrawingSpec networkDiagram()
{
    DrawingSpec drawing;
    // All four drawings set cellsPerShape to 8.
    drawing.cellsPerShape = 8;
    drawing.masters = {master("1", "Server", "Server"), master("2", "Workstation", "Workstation"),
                       master("3", "Switch", "Switch"), master("4", "Firewall", "Firewall")};
    drawing.pages = {
        page("Ground Floor",
             {text("Office network - ground floor"),
              labelled("4", "Firewall FW-01: all internet traffic passes this point"),
              labelled("3", "Core switch SW-00: this links every floor to the server room"),
              ShapeSpec::group({labelled("1", "FS-01 file server"), labelled("1", "FS-02 file server (replica)"),
                                labelled("1", "BK-01 backup server")},
                               QStringLiteral("Rack A: this rack holds the file and backup servers")),
              instance("1"), instance("2"), instance("2"), labelled("2", "Reception PC"),
              text("VLAN 10 (staff) and VLAN 20 (guests) share this switch")}),
        page("First Floor",
             {text("Office network - first floor"), labelled("3", "Floor switch SW-01"),
              ShapeSpec::group({instance("2"), instance("2"), instance("2"), instance("2")},
                               QStringLiteral("Open office: 24 desks")),
              labelled("2", "Design workstation: this one has the large screens"),
              text("Wireless access point AP-11 covers this wing"), text("Printer PR-01")}),
        page("Legend", {text("This legend applies to every page"), text("Blue lines: 1 Gbit/s copper"),
                        text("Green lines: 10 Gbit/s fibre")},
             true),
    };
    return drawing;
}

// Builds two pages of steps, with a connector instance placed between neighbouring steps. The
// Returns page ends with a labelled group rather than a plain shape.
DrawingSpec orderFlowchart()
{
    DrawingSpec drawing;
    drawing.cellsPerShape = 8;
    drawing.masters = {master("1", "Process", "Process"), master("2", "Decision", "Decision"),
                       master("3", "Start/End", "Start/End"), master("4", "Dynamic connector", "")};
    // A single connector spec is made once. Each place it appears in the page lists holds its own
    // copy, because an initializer list copies its elements.
    const ShapeSpec arrow = instance("4");
    drawing.pages = {
        page("Order Handling",
             {labelled("3", "Start"), arrow, labelled("1", "Receive order"), arrow,
              labelled("2", "Is this customer known?"), arrow, labelled("1", "Create customer record"), arrow,
              labelled("1", "Check stock for this order"), arrow, labelled("2", "In stock?"), arrow,
              labelled("1", "Order from supplier"), arrow, labelled("1", "Pick, pack and ship"), arrow,
              labelled("3", "End"),
              text("Note: orders over 5,000 need a second approval before this step")}),
        page("Returns",
             {labelled("3", "Return requested"), arrow, labelled("2", "Is this item damaged?"), arrow,
              labelled("1", "Refund customer"), arrow, labelled("1", "Restock item"), arrow,
              ShapeSpec::group({labelled("1", "Inspect item"), labelled("1", "Photograph damage")},
                               QStringLiteral("Quality check - this group runs in the warehouse")),
              labelled("3", "Done")}),
    };
    return drawing;
}

// Desks are groups nested inside team groups, so this drawing has groups two levels deep.
DrawingSpec floorPlan()
{
    DrawingSpec drawing;
    drawing.cellsPerShape = 8;
    drawing.masters = {master("1", "Desk", "Desk"), master("2", "Chair", ""), master("3", "Door", ""),
                       master("4", "Room", "Room")};
    // Makes one desk group from a labelled Desk instance and an unlabelled Chair instance. For
    // example, desk("2.10") gives a group of a shape reading "2.10" and a chair.
    const auto desk = [](const QString &label) {
        return ShapeSpec::group({labelled("1", label), instance("2")});
    };
    drawing.pages = {
        page("Level 2",
             {text("Level 2 - office floor plan (scale 1:100)"),
              labelled("4", "Meeting Room 2.01 - book this room at reception"),
              labelled("4", "Meeting Room 2.02"),
              ShapeSpec::group({desk("2.10"), desk("2.11"), desk("2.12"), desk("2.13")},
                               QStringLiteral("Finance team - this area is quiet")),
              ShapeSpec::group({desk("2.20"), desk("2.21"), desk("2.22")}, QStringLiteral("Sales team")),
              labelled("4", "Kitchen"), instance("3"), instance("3"),
              text("Fire exit: keep this door clear at all times"), text("Lift lobby"),
              text("Stairs to Level 1 and Level 3")}),
        page("Level 2 - Services",
             {text("Power and data outlets"), text("Floor box FB-07 serves this row of desks"),
              text("Comms cupboard C2"), text("Emergency lighting is tested from this panel")}),
    };
    return drawing;
}

// Some labels hold a newline, such as "Head of Sales\nR. Okafor", so these shape texts span two
// lines.
DrawingSpec organisationChart()
{
    DrawingSpec drawing;
    drawing.cellsPerShape = 8;
    drawing.masters = {master("1", "Executive", "Executive"), master("2", "Manager", "Manager"),
                       master("3", "Position", "Position"), master("4", "Connector", "")};
    const ShapeSpec line = instance("4");
    drawing.pages = {
        page("Company",
             {text("Organisation chart - as of 1 January"), labelled("1", "Managing Director\nA. Lindqvist"),
              line, labelled("2", "Head of Engineering - this team owns the product"), line,
              labelled("2", "Head of Sales\nR. Okafor"), line, labelled("2", "Head of Finance\nM. Dubois"),
              ShapeSpec::group({labelled("3", "Assistant"), labelled("3", "Office Manager")},
                               QStringLiteral("Support staff report to this office"))}),
        page("Engineering",
             {labelled("2", "Head of Engineering"), line, labelled("3", "Lead Developer - this role also mentors"),
              line, labelled("3", "Developer"), line, labelled("3", "Developer"), line, instance("3"),
              labelled("3", "Tester\nsigns off this release"), text("Two open positions on this team")}),
    };
    return drawing;
}

// Pairs an output file name with the function that builds its drawing and the choice of writer.
struct Sample {
    const char *name;
    std::function<DrawingSpec()> make;
    // Only this flag picks writeVsdx or writeVdx; the extension in name is never read. The two
    // must be kept in agreement by hand.
    bool package;  // .vsdx, else .vdx
};

}  // namespace

// Returns 2 for wrong usage, 1 when the folder or a file cannot be made, and 0 when every sample
// has been written.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples OUTPUT_FOLDER\n");
        return 2;
    }
    // The folder argument is decoded with the local 8-bit encoding, while the sample names are
    // decoded from UTF-8 further down.
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates any missing parent folders, and it succeeds when the folder already
    // exists.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_samples: cannot make %s\n", argv[1]);
        return 1;
    }
    const Sample samples[] = {
        {"Office Network.vsdx", networkDiagram, true},
        {"Order Process Flowchart.vdx", orderFlowchart, false},
        {"Floor Plan - Level 2.vsdx", floorPlan, true},
        {"Organisation Chart.vdx", organisationChart, false},
    };
    // The loop stops at the first failure. Files written before that point stay in the folder, and
    // an existing file of the same name is truncated on open.
    for (const Sample &sample : samples) {
        const DrawingSpec drawing = sample.make();
        const QByteArray bytes = sample.package ? writeVsdx(drawing) : writeVdx(drawing);
        QFile file(folder + QLatin1Char('/') + QString::fromUtf8(sample.name));
        // The write counts as failed if the open fails, if fewer bytes are written than the buffer
        // holds, or if the flush fails. The file is closed when the QFile goes out of scope at the
        // end of each pass.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            std::fprintf(stderr, "make_samples: cannot write %s\n", sample.name);
            return 1;
        }
    }
    return 0;
}
