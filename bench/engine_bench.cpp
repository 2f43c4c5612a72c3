// How the drawing engine's cost compares with the least any reader must
// spend: for each real package and binary drawing in ../shared/corpus and for
// generated large drawings, the time to open and walk the drawing next to the
// time to only inflate its page and master parts (for a .vsd: take its
// document stream out of the compound file and inflate the streams below its
// pages and masters), and their ratio.
//
//   engine_bench [--benchmark_min_time=0.5s] [google benchmark flags]
#include "corpus.h"
#include "drawing/drawing.h"
#include "drawing/package/zipentries.h"
#include "drawing/vsd/cfb.h"
#include "drawing/vsd/stream.h"
#include "drawing_writer.h"
#include "vsd_writer.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velmora;

std::size_t walk(const drawing::Shape &shape)
{
    std::size_t units = std::size_t(shape.text.size());
    for (const drawing::Shape &member : shape.members)
        units += walk(member);
    return units;
}

void openAndWalk(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        const drawing::ReadResult result = drawing::readDrawingData(bytes);
        if (!result.ok()) {
            state.SkipWithError(result.message.toStdString().c_str());
            return;
        }
        std::size_t units = 0;
        for (const drawing::Page &page : result.drawing.pages) {
            for (const drawing::Shape &shape : page.shapes)
                units += walk(shape);
        }
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

bool isPageOrMaster(const QString &name)
{
    return name.startsWith(QStringLiteral("visio/pages/"), Qt::CaseInsensitive)
           || name.startsWith(QStringLiteral("visio/masters/"), Qt::CaseInsensitive);
}

void inflateOnly(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        drawing::package::ZipArchive zip(bytes);
        std::size_t total = 0;
        for (const drawing::package::ZipEntry &entry : zip.entries()) {
            if (isPageOrMaster(entry.name) && !entry.name.endsWith(u'/'))
                total += std::size_t(zip.read(entry).size());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// Loads every stream below the pages and masters of a binary drawing.
std::size_t loadBelow(drawing::vsd::DocumentStream &doc, const drawing::vsd::Pointer &p, int depth)
{
    using namespace drawing::vsd;
    const QByteArray data = doc.load(p);
    std::size_t total = std::size_t(data.size());
    if (!p.hasChildren() || depth > 8)
        return total;
    std::vector<Pointer> children;
    std::vector<std::uint32_t> order;
    doc.readPointers(p, data, children, order);
    for (const Pointer &child : children) {
        const bool wanted = depth >= 2 || child.type == kPages || child.type == kPage || child.type == kStencils
                            || child.type == kStencilPage;
        if (wanted && child.length > 0 && child.type != 0x1f && child.type != 0x0c)
            total += loadBelow(doc, child, depth + 1);
    }
    return total;
}

void vsdInflateOnly(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        const drawing::vsd::cfb::CompoundFile file(bytes);
        const QByteArray stream = file.rootStream(u"VisioDocument").value_or(QByteArray());
        drawing::vsd::DocumentStream doc(stream);
        benchmark::DoNotOptimize(loadBelow(doc, doc.trailer(), 0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// A binary drawing of `pages` pages with `shapes` shapes each (every tenth a
// group of three, every fifth an instance of a master), compressed as Visio
// compresses its streams.
QByteArray largeVsd(int pages, int shapes)
{
    testing::VsdDocumentPlan plan;
    plan.compressed = true;
    plan.masters = {QStringLiteral("Master text of a process step")};
    for (int p = 0; p < pages; ++p) {
        testing::VsdPagePlan page;
        page.name = QStringLiteral("Page-%1").arg(p + 1);
        for (int s = 0; s < shapes; ++s) {
            const QString text = QStringLiteral("Shape %1 on page %2: valve, pump, sensor and pipe").arg(s).arg(p);
            if (s % 10 == 0)
                page.shapes.push_back(testing::VsdShapePlan::groupOf(
                    {testing::VsdShapePlan::withText(text), testing::VsdShapePlan::withText(text),
                     testing::VsdShapePlan::instanceOf(0)},
                    text));
            else if (s % 5 == 0)
                page.shapes.push_back(testing::VsdShapePlan::instanceOf(0));
            else
                page.shapes.push_back(testing::VsdShapePlan::withText(text));
        }
        plan.pages.push_back(std::move(page));
    }
    return testing::writeVsdFile(plan);
}

// Keeps each run's wall and CPU time per iteration (the median when the
// runs are repeated), so the ratios can be printed after the usual table.
// On a machine shared with other work the CPU ratio is the steadier one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median)
                times_[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }

    void printRatios(const std::vector<std::string> &drawings) const
    {
        std::printf("\n%-40s %13s %13s %11s %11s\n", "drawing", "open+walk", "inflate only", "ratio wall",
                    "ratio cpu");
        for (const std::string &name : drawings) {
            const auto walk = times_.find("open_and_walk/" + name);
            const auto inflate = times_.find("inflate_only/" + name);
            if (walk == times_.end() || inflate == times_.end())
                continue;
            std::printf("%-40s %10.3f ms %10.3f ms %10.2fx %10.2fx\n", name.c_str(), walk->second.wall / 1e3,
                        inflate->second.wall / 1e3, walk->second.wall / inflate->second.wall,
                        walk->second.cpu / inflate->second.cpu);
        }
    }

private:
    struct Times {
        double wall;
        double cpu;
    };
    std::map<std::string, Times> times_;  // in the runs' time unit (microseconds)
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);

    std::vector<std::pair<std::string, QByteArray>> drawings;
    drawings.emplace_back("generated-50x500.vsdx", testing::writeVsdx(testing::largeDrawing(50, 500)));
    drawings.emplace_back("generated-50x500.vsd", largeVsd(50, 500));
    for (const QString &path : testing::corpusFiles(QStringLiteral("real"), {QStringLiteral(".vsdx"), QStringLiteral(".vsdm"),
                                                                             QStringLiteral(".vsd")})) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            drawings.emplace_back(QFileInfo(path).fileName().toStdString(), file.readAll());
    }
    if (testing::corpusDir().isEmpty())
        std::fprintf(stderr, "note: ../shared/corpus is absent; only the generated drawing is measured\n");

    std::vector<std::string> names;
    for (const auto &[name, bytes] : drawings) {
        names.push_back(name);
        benchmark::RegisterBenchmark(("open_and_walk/" + name).c_str(), openAndWalk, bytes)->Unit(benchmark::kMicrosecond);
        const bool binary = name.size() > 4 && name.compare(name.size() - 4, 4, ".vsd") == 0;
        benchmark::RegisterBenchmark(("inflate_only/" + name).c_str(), binary ? vsdInflateOnly : inflateOnly, bytes)
            ->Unit(benchmark::kMicrosecond);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(names);
    benchmark::Shutdown();
    return 0;
}
