// What reading a binary drawing (.vsd) costs: for each real .vsd in
// ../shared/corpus and for a generated large drawing, the time to open and
// walk it through the engine's front door, next to the time to only take its
// document stream out of the compound file (the least any reader spends).
//
//   vsd_bench [--benchmark_min_time=0.2s] [google benchmark flags]
#include "corpus.h"
#include "drawing/cfb.h"
#include "drawing/drawing.h"
#include "vsd_writer.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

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
        for (const drawing::Page &page : result.drawing.pages)
            for (const drawing::Shape &shape : page.shapes)
                units += walk(shape);
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void streamOnly(benchmark::State &state, const QByteArray &bytes)
{
    for (auto _ : state) {
        const drawing::cfb::CompoundFile file(bytes);
        benchmark::DoNotOptimize(file.rootStream(u"VisioDocument"));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

// A drawing of `pages` pages with `shapes` shapes each (every tenth a group
// of three, every fifth an instance of a master), compressed as Visio does.
QByteArray generated(int pages, int shapes)
{
    testing::VsdDocumentSpec spec;
    spec.compressed = true;
    spec.masters = {QStringLiteral("Master text of a process step")};
    for (int p = 0; p < pages; ++p) {
        testing::VsdPageSpec page;
        page.name = QStringLiteral("Page-%1").arg(p + 1);
        for (int s = 0; s < shapes; ++s) {
            const QString text = QStringLiteral("Shape %1 on page %2: valve, pump, sensor and pipe").arg(s).arg(p);
            if (s % 10 == 0)
                page.shapes.push_back(testing::VsdShapeSpec::groupOf(
                    {testing::VsdShapeSpec::withText(text), testing::VsdShapeSpec::withText(text),
                     testing::VsdShapeSpec::instanceOf(0)},
                    text));
            else if (s % 5 == 0)
                page.shapes.push_back(testing::VsdShapeSpec::instanceOf(0));
            else
                page.shapes.push_back(testing::VsdShapeSpec::withText(text));
        }
        spec.pages.push_back(std::move(page));
    }
    return testing::writeVsdFile(spec);
}

void add(const std::string &name, const QByteArray &bytes)
{
    benchmark::RegisterBenchmark(("open+walk/" + name).c_str(), openAndWalk, bytes)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("stream only/" + name).c_str(), streamOnly, bytes)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char **argv)
{
    for (const QString &path : velmora::testing::corpusFiles(QStringLiteral("real"), {QStringLiteral(".vsd")})) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            add(QFileInfo(path).fileName().toStdString(), file.readAll());
    }
    add("generated-20x500", generated(20, 500));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
