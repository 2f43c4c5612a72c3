// A results list of 100,000 rows through the output buttons of the real
// window: the text file, the clipboard and the workbook hold every row
// exactly. Timings are printed by bench/outputs_bench, not checked here.
#include "app/outputs.h"
#include "fakeserver.h"
#include "filetree.h"
#include "results/resultsmodel.h"
#include "startedwindowfixture.h"
#include "xlsxreader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTableView>
#include <QUrl>

namespace velmora {
namespace {

constexpr int kRows = 100000;

QString fileOf(int row) { return QStringLiteral("/plans/site %1/r\u00e9seau %2.vsdx").arg(row % 97).arg(row); }
QString pageOf(int row) { return QStringLiteral("Page-%1").arg(row % 200 + 1); }
QString textOf(int row) { return QStringLiteral("...vanne %1 \u00e0 ferm...").arg(row); }

class LoadResults : public testing::StartedWindow<testing::FakeServer> {
protected:
    QTemporaryDir work;

    void SetUp() override
    {
        startWindow();
        window->outputs().setWorkbookFolder(work.path());
        window->outputs().setSpreadsheetProbe([] { return true; });
        dialogs.calls.clear();
        for (int r = 1; r <= kRows; ++r) {
            window->results().AddResultRow(fileOf(r), pageOf(r), textOf(r));
            if (r % 1000 == 0)
                window->results().setResultChecked(r, true);
        }
    }
};

TEST_F(LoadResults, EveryOutputHoldsEveryRow)
{
    ASSERT_EQ(window->results().ResultCount(), kRows);
    ASSERT_EQ(window->listView2()->model()->rowCount(), kRows) << "the list shows every row";

    // The text file, byte for byte (the letters used are all in the code page).
    const QString path = work.filePath(QStringLiteral("results.txt"));
    dialogs.saveResults.push_back(path);
    click(4);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    QByteArray expected = "File\tPage\tText\t\r\n";
    for (int r = 1; r <= kRows; ++r)
        expected += (fileOf(r) + QLatin1Char('\t') + pageOf(r) + QLatin1Char('\t') + textOf(r) + QStringLiteral("\t\r\n")).toLatin1();
    EXPECT_TRUE(testing::fileBytes(path) == expected) << "the text file differs";

    // The clipboard: the ticked rows, padded to the widths of all rows.
    click(8);
    qsizetype widths[3] = {0, 0, 0};
    for (int r = 1; r <= kRows; ++r) {
        widths[0] = std::max(widths[0], fileOf(r).size());
        widths[1] = std::max(widths[1], pageOf(r).size());
        widths[2] = std::max(widths[2], textOf(r).size());
    }
    QString lines;
    for (int r = 1000; r <= kRows; r += 1000) {
        const QString file = fileOf(r), page = pageOf(r);
        lines += file + QString(widths[0] - file.size(), QLatin1Char(' ')) + QLatin1Char('\t') + page
                 + QString(widths[1] - page.size(), QLatin1Char(' ')) + QLatin1Char('\t') + textOf(r)
                 + QStringLiteral("\r\n");
    }
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == lines) << "the clipboard text differs";

    // The workbook: a header and every row, read back from the package.
    dialogs.calls.clear();
    click(13);
    QStringList opened;
    for (const auto &call : dialogs.calls) {
        if (call.kind == testing::DialogCall::OpenWithDesktop)
            opened << QUrl(call.text).toLocalFile();
    }
    ASSERT_EQ(opened.size(), 1) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    const testing::XlsxSheet sheet = testing::readXlsx(opened[0]);
    ASSERT_TRUE(sheet.readable);
    EXPECT_EQ(sheet.cells.size(), std::size_t(3 * (kRows + 1)));
    EXPECT_EQ(sheet.cell(1, 1), "File");
    for (const int r : {1, 4242, kRows}) {
        EXPECT_EQ(sheet.cell(r + 1, 1), fileOf(r));
        EXPECT_EQ(sheet.cell(r + 1, 2), pageOf(r));
        EXPECT_EQ(sheet.cell(r + 1, 3), textOf(r));
    }
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

}  // namespace
}  // namespace velmora
