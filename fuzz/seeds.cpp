// Writes the fuzz targets' starting inputs: small drawings of every format
// made with the project's own writers, the document streams of binary
// drawings, a few list files, and, when a corpus folder is given, copies of
// its drawings (and the document streams inside its binary ones) sorted to
// the target that reads them.
//
//   velmora_fuzz_seeds OUT_DIR [CORPUS_DIR]
//
// OUT_DIR gets one folder per target: zip, xml, cfb, vsd, listfile.
#include "cfb_writer.h"
#include "drawing/reader.h"
#include "drawing/vsd/cfb.h"
#include "drawing_writer.h"
#include "vsd_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>

using namespace velmora::testing;

namespace {

QString outDir;
int written = 0;

// Stores the bytes under outDir/target, making that folder as needed. The file name is the SHA-1
// of the content in hex, so the same input reached from two sources, or from a second run, ends up
// as one file.
void put(const QString &target, const QByteArray &bytes)
{
    const QDir dir(QDir(outDir).filePath(target));
    dir.mkpath(QStringLiteral("."));
    // Named by content, so a second run over the same folder adds nothing.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    QFile file(dir.filePath(name));
    if (file.exists())
        return;
    // A failed open or a short write ends the whole run with status 1; seeds written before it
    // stay on disk.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    // Only reached for a file that did not exist yet, so the count printed by main is of new
    // seeds.
    ++written;
}

// Four drawing descriptions, each of which becomes two zip seeds and one xml seed: a one-shape
// page, one with masters, instances, groups and a background page, one with shape data, user cells
// and a hyperlink, and a larger generated drawing.
std::vector<DrawingSpec> drawingSpecs()
{
    std::vector<DrawingSpec> specs;

    DrawingSpec plain;
    plain.pages = {{QStringLiteral("Page-1"), QString(), false, {ShapeSpec::withText(QStringLiteral("Hello"))}}};
    specs.push_back(plain);

    DrawingSpec rich;
    // Master 1 holds a group with text of its own around a text member, so instances of it inherit
    // nested text; master 2 holds one text shape.
    ShapeSpec masterGroup = ShapeSpec::group({ShapeSpec::withText(QStringLiteral("inner"))}, QStringLiteral("outer"));
    rich.masters = {{QStringLiteral("1"), QStringLiteral("M"), {masterGroup}},
                    {QStringLiteral("2"), QStringLiteral("N"), {ShapeSpec::withText(QStringLiteral("second"))}}};
    ShapeSpec instance = ShapeSpec::instanceOf(QStringLiteral("1"));
    instance.members = {ShapeSpec::instanceOf(QString(), QStringLiteral("2"))};
    ShapeSpec deleted = ShapeSpec::instanceOf(QStringLiteral("1"), QStringLiteral("2"));
    // The same master instance again, but flagged deleted, so readers meet a deleted shape next to
    // live ones.
    deleted.deleted = true;
    PageSpec page;
    // A name with non-ASCII letters and an ampersand, which XML output has to escape, beside a
    // separate nameU.
    page.name = QStringLiteral("Früh & spät");
    page.nameU = QStringLiteral("Early");
    // Text given as raw markup: character, field and paragraph markers, a named entity, a numeric
    // character reference and a trailing CR LF.
    page.shapes = {ShapeSpec::withTextXml(QStringLiteral("<cp IX='0'/>Due <fld IX='0'>12/24</fld> at &amp; &#x20AC;<pp IX='0'/>x\r\n")),
                   instance, deleted, ShapeSpec::instanceOf(QStringLiteral("2")),
                   ShapeSpec::group({ShapeSpec::withText(QStringLiteral("member")),
                                     ShapeSpec::group({ShapeSpec::withText(QStringLiteral("deep"))})})};
    // A copy of the page, so both pages carry the same shapes; only the name and the background
    // flag differ.
    PageSpec background = page;
    background.name = QStringLiteral("Back");
    background.background = true;
    rich.pages = {page, background};
    rich.cellsPerShape = 2;
    specs.push_back(rich);

    // names, shape data and user-defined cells, inherited and overridden
    using Cell = std::optional<QString>;
    // Builds a RowSpec from positional arguments; a Cell passed as std::nullopt or {} stays unset,
    // which is not the same as an empty string.
    const auto row = [](const QString &name, Cell value, const QString &unit, Cell label, Cell format, Cell type,
                        Cell invisible, bool deleted) {
        RowSpec spec;
        spec.name = name;
        spec.value = std::move(value);
        spec.unit = unit;
        spec.label = std::move(label);
        spec.format = std::move(format);
        spec.type = std::move(type);
        spec.invisible = std::move(invisible);
        spec.deleted = deleted;
        return spec;
    };
    DrawingSpec rows;
    ShapeSpec valve = ShapeSpec::withText(QStringLiteral("valve"));
    valve.nameU = QStringLiteral("Valve");
    // Size sets every cell but invisible; Old sets invisible to "1" and leaves label and format
    // unset.
    valve.data = {row(QStringLiteral("Size"), QStringLiteral("0.5"), QStringLiteral("MM"), QStringLiteral("Size"),
                      QStringLiteral("0.00 u"), QStringLiteral("2"), std::nullopt, false),
                  row(QStringLiteral("Old"), QStringLiteral("x"), QStringLiteral("STR"), std::nullopt, std::nullopt,
                      QStringLiteral("0"), QStringLiteral("1"), false)};
    valve.user = {row(QStringLiteral("Code"), QStringLiteral("V&1"), QStringLiteral("STR"), {}, {}, {}, {}, false)};
    valve.links = {RowSpec::link(QStringLiteral("Row_1"), QStringLiteral("Data sheet"),
                                 QStringLiteral("https://example.com/v.pdf"), QStringLiteral("page=2"))};
    rows.masters = {{QStringLiteral("1"), QStringLiteral("Valve"), {valve}}};
    // The instance overrides Size with a value and a unit only, marks Old deleted with nothing
    // else set, and adds Due, which the master lacks: inherited, overridden, deleted and new rows
    // in one shape.
    ShapeSpec valveInstance = ShapeSpec::instanceOf(QStringLiteral("1"));
    valveInstance.name = QStringLiteral("Valve 2");
    valveInstance.data = {row(QStringLiteral("Size"), QStringLiteral("1"), QStringLiteral("MM"), {}, {}, {}, {}, false),
                          row(QStringLiteral("Old"), {}, {}, {}, {}, {}, {}, true),
                          row(QStringLiteral("Due"), QStringLiteral("2024-03-05T00:00:00"), QStringLiteral("DATE"), {},
                              QStringLiteral("dd.MM.yyyy"), QStringLiteral("5"), {}, false)};
    rows.pages = {{QStringLiteral("Rows"), QString(), false, {valveInstance}}};
    specs.push_back(rows);

    specs.push_back(largeDrawing(2, 12));
    return specs;
}

// For versions 11 and 6, one uncompressed and one compressed plan with the same content, then one
// plan that repeats its first page: five plans in all.
std::vector<VsdDocumentPlan> vsdPlans()
{
    std::vector<VsdDocumentPlan> plans;
    for (int version : {11, 6}) {
        for (bool compressed : {false, true}) {
            VsdDocumentPlan plan;
            plan.version = version;
            plan.compressed = compressed;
            // Version 11 and later get their text as a QString in text, older ones as bytes in
            // text8; the field placeholder is U+FFFC in the first and byte 0x1e in the second.
            // Each placeholder pairs, in order, with an entry of fields: two of each here.
            const bool wide = version >= 11;
            VsdShapePlan fields;
            if (wide)
                fields.text = QStringLiteral("by \uFFFC, width \uFFFC.");
            else
                fields.text8 = QByteArray("by \x1e, width \x1e.");
            fields.fields = {VsdFieldPlan::text(QStringLiteral("Ann")), VsdFieldPlan::number(1.0, 69, 7)};
            VsdShapePlan master;
            if (wide)
                master.text = QStringLiteral("due \uFFFC");
            else
                master.text8 = QByteArray("due \x1e");
            // One placeholder in the master's text, one field to fill it.
            master.fields = {VsdFieldPlan::number(38686.3333, 40, -1)};
            // Names, shape data and user cells, inherited with an override.
            master.name = QStringLiteral("Valve");
            VsdRowPlan size = VsdRowPlan::numberRow(QStringLiteral("Size"), 0.5, 0x46);
            size.label = QStringLiteral("Nominal size");
            size.format = QStringLiteral("0.00 u");
            size.type = 2;
            master.data = {VsdRowPlan::textRow(QStringLiteral("Maker"), QStringLiteral("Acme")), size};
            master.user = {VsdRowPlan::numberRow(QStringLiteral("Flag"), 1, 0x61)};
            // The index names a master in plan.masters: 0 is the master built above, 1 is the
            // text-only "master two".
            VsdShapePlan instance = VsdShapePlan::instanceOf(0);
            instance.fields = {VsdFieldPlan::number(37773.3333, 32, -1)};
            instance.name = QStringLiteral("Valve 2");
            VsdRowPlan serial = VsdRowPlan::textRow(QStringLiteral("Serial"), QStringLiteral("SN 1"));
            serial.textAsName = true;
            instance.data = {VsdRowPlan::numberRow(QStringLiteral("Size"), 1, 0x46), serial};
            VsdShapePlan cyrillic;
            // The 8-bit plans carry these bytes with charset 204; the wide plans carry Unicode
            // text with an embedded CR LF.
            if (!wide) {
                cyrillic.text8 = QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2");
                cyrillic.charset = 204;
            } else {
                cyrillic.text = QStringLiteral("Привет\r\nmir");
            }
            plan.masters = {master, VsdShapePlan(QStringLiteral("master two"))};
            // The first page mixes plain, inherited and overriding instances, an instance of the
            // second master, a group nested inside a group, and the charset shape; the second page
            // holds one shape and has its flag set.
            plan.pages = {{QStringLiteral("First"), false,
                           {fields, VsdShapePlan::instanceOf(0), instance, VsdShapePlan::instanceOf(1), cyrillic,
                            VsdShapePlan::groupOf({VsdShapePlan(QStringLiteral("member")),
                                                   VsdShapePlan::groupOf({VsdShapePlan(QStringLiteral("deep"))})},
                                                  QStringLiteral("group text"))}},
                          {QStringLiteral("Back"), true, {VsdShapePlan(QStringLiteral("on the back"))}}};
            // Lists the two pages in the reverse of the order they are declared in.
            plan.pageOrder = {1, 0};
            plans.push_back(plan);
        }
    }
    // A single-page plan that keeps the default version and compression and sets repeatFirstPage
    // to 3.
    VsdDocumentPlan shared;
    shared.pages = {{QStringLiteral("P"), false, {VsdShapePlan(QStringLiteral("shared"))}}};
    shared.repeatFirstPage = 3;
    plans.push_back(shared);
    return plans;
}

// Each drawing spec gives a stored zip, a deflated zip and an XML seed; each VSD plan gives the
// bare document stream for vsd and the whole compound file for cfb; a hand-built compound file and
// four list files follow.
void writeOwnSeeds()
{
    for (const DrawingSpec &spec : drawingSpecs()) {
        put(QStringLiteral("zip"), writeVsdx(spec, Compression::Stored));
        put(QStringLiteral("zip"), writeVsdx(spec, Compression::Deflated));
        put(QStringLiteral("xml"), writeVdx(spec));
    }
    for (const VsdDocumentPlan &plan : vsdPlans()) {
        put(QStringLiteral("vsd"), writeVisioDocument(plan));
        put(QStringLiteral("cfb"), writeVsdFile(plan));
    }
    // Compound files around other streams: big ones (regular sectors), many
    // small ones (mini stream), an empty one.
    put(QStringLiteral("cfb"), writeCompoundFile({{QStringLiteral("VisioDocument"), QByteArray(5000, 'v')},
                                                  {QStringLiteral("Other"), QByteArray(100, 'o')},
                                                  {QStringLiteral("Empty"), QByteArray()}})
                                   .bytes);
    // List files: CR LF lines with a final break; CR, LF and CR LF mixed with blank and space-only
    // lines and high bytes that are no valid UTF-8, so the reader takes the Windows-1252 path; an
    // empty file; a lone break.
    put(QStringLiteral("listfile"), QByteArray("first set\r\nsecond set\r\n"));
    put(QStringLiteral("listfile"), QByteArray("a\rb\nc\r\n\r\n   \n  spaced  \n\x80\x9f\xff last"));
    put(QStringLiteral("listfile"), QByteArray());
    put(QStringLiteral("listfile"), QByteArray("\n"));
}

// Walks every file under the corpus, subfolders included, and sorts by content, not by extension:
// "PK" at the start goes to zip, a compound-file signature to cfb, other bytes holding the text
// VisioDocument to xml, and the rest is dropped. Files that cannot be opened are skipped.
void writeCorpusSeeds(const QString &corpus)
{
    QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.startsWith("PK")) {
            put(QStringLiteral("zip"), bytes);
        } else if (velmora::drawing::vsd::cfb::hasSignature(bytes)) {
            put(QStringLiteral("cfb"), bytes);
            // The container is seeded before it is parsed, so a ReadError here only costs the vsd
            // seed.
            try {
                const velmora::drawing::vsd::cfb::CompoundFile cfb(bytes);
                // Only a VisioDocument stream at the root is taken out for the vsd target.
                if (const auto stream = cfb.rootStream(u"VisioDocument"))
                    put(QStringLiteral("vsd"), *stream);
            } catch (const velmora::drawing::ReadError &) {
                // A broken container still seeds the compound-file target.
            }
        } else if (bytes.contains("VisioDocument")) {
            put(QStringLiteral("xml"), bytes);
        }
    }
}

}  // namespace

// A wrong argument count exits with status 2. The own seeds are always written; the corpus is read
// only when a second argument names a folder that exists, and a missing one is passed over without
// a message.
int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR [CORPUS_DIR]\n", argv[0]);
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    writeOwnSeeds();
    if (argc == 3 && QDir(QString::fromLocal8Bit(argv[2])).exists())
        writeCorpusSeeds(QString::fromLocal8Bit(argv[2]));
    std::printf("%d new seed files in %s\n", written, argv[1]);
    return 0;
}
