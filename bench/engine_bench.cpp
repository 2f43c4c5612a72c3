// How the drawing engine's cost compares with the least any reader must
// spend: for each real package in ../shared/corpus and for a generated large
// drawing, the time to open and walk the drawing next to the time to only
// inflate its page and master parts, and their ratio.
//
//   engine_bench [--benchmark_min_time=0.5s] [google benchmark flags]
#include "corpus.h"
#include "drawing/drawing.h"
#include "drawing/zipentries.h"
#include "drawing_writer.h"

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
        drawing::ZipArchive zip(bytes);
        std::size_t total = 0;
        for (const drawing::ZipEntry &entry : zip.entries()) {
            if (isPageOrMaster(entry.name) && !entry.name.endsWith(u'/'))
                total += std::size_t(zip.read(entry).size());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// Keeps each run's time per iteration, so the ratios can be printed after
// the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (!run.error_occurred)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void printRatios(const std::vector<std::string> &drawings) const
    {
        std::printf("\n%-44s %14s %14s %7s\n", "drawing", "open+walk", "inflate only", "ratio");
        for (const std::string &name : drawings) {
            const auto walk = seconds_.find("open_and_walk/" + name);
            const auto inflate = seconds_.find("inflate_only/" + name);
            if (walk == seconds_.end() || inflate == seconds_.end())
                continue;
            std::printf("%-44s %11.3f ms %11.3f ms %6.2fx\n", name.c_str(), walk->second / 1e3, inflate->second / 1e3,
                        walk->second / inflate->second);
        }
    }

private:
    std::map<std::string, double> seconds_;  // in the runs' time unit (ns)
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);

    std::vector<std::pair<std::string, QByteArray>> drawings;
    drawings.emplace_back("generated-50x500.vsdx", testing::writeVsdx(testing::largeDrawing(50, 500)));
    for (const QString &path : testing::corpusFiles(QStringLiteral("real"), {QStringLiteral(".vsdx"), QStringLiteral(".vsdm")})) {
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
        benchmark::RegisterBenchmark(("inflate_only/" + name).c_str(), inflateOnly, bytes)->Unit(benchmark::kMicrosecond);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(names);
    benchmark::Shutdown();
    return 0;
}
