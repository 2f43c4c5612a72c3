/*
 * Tests SpreadsheetApplication and Worksheet, which build workbooks in memory and, when shown,
 * write each one as an .xlsx file into a given folder and hand its path to an opener callback. The
 * fixture records every handed-over path in handedOver and answers with accept, so a test can make
 * the opener refuse. Files are read back with readXlsx and, where LibreOffice is installed,
 * converted by it, to check that cells survive as text. Cell bounds, text length, column widths,
 * write failures and writing a large workbook on another thread are covered too.
 */
#include "gtest_qt.h"
#include "results/spreadsheet.h"
#include "shell/apperror.h"
#include "xlsxreader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

namespace velmora::results {
namespace {

// Each test gets its own temporary folder, so files() sees only that test's workbooks.
class Spreadsheet : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList handedOver;
    bool accept = true;

    // The opener appends the path and returns accept; setting accept to false before start makes
    // every hand-over fail.
    std::unique_ptr<SpreadsheetApplication> start()
    {
        return std::make_unique<SpreadsheetApplication>(dir.path(), [this](const QString &path) {
            handedOver << path;
            return accept;
        });
    }
    // Hidden files are listed too, so a leftover temporary file would be counted.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(Spreadsheet, ShowingWritesAWorkbookThatReadsBackCellForCell)
{
    auto app = start();
    Worksheet &sheet = app->addWorkbook().activeSheet();
    const QString path = QStringLiteral("/drawings/Plan = 2 \u00e9t\u00e9.vsdx");
    sheet.setCell(1, 1, QStringLiteral("File"));
    sheet.setCell(1, 2, QStringLiteral("Text"));
    sheet.setCell(2, 1, path);
    // A leading '=' is written as text, so the reader gets "=SUM(1)" back, not a computed result.
    sheet.setCell(2, 2, QStringLiteral("=SUM(1)"));        // stays a text, not a formula
    // The leading zeros are kept because the cell is text.
    sheet.setCell(3, 2, QStringLiteral("007"));            // stays a text, not a number
    sheet.setCell(4, 2, QStringLiteral("one\ntwo \u6f22"));
    // A control character must also survive the round trip.
    sheet.setCell(5, 2, QStringLiteral("bell\u0007"));
    sheet.autoFitColumns();
    // Nothing is written until the workbook is shown.
    EXPECT_TRUE(handedOver.isEmpty());

    app->setVisible(true);
    ASSERT_EQ(handedOver.size(), 1);
    // The file sits in the given folder, its name starting with "Velmora Results " and ending in
    // .xlsx.
    EXPECT_TRUE(handedOver[0].startsWith(dir.path() + "/Velmora Results "));
    EXPECT_TRUE(handedOver[0].endsWith(".xlsx"));
    // Masking with 0x0777 keeps the user, group and other bits, so the file must be readable and
    // writable by its user and by nobody else.
    EXPECT_EQ(QFile::permissions(handedOver[0]) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);

    const testing::XlsxSheet read = testing::readXlsx(handedOver[0]);
    ASSERT_TRUE(read.readable);
    EXPECT_EQ(read.cells, sheet.cells());
    EXPECT_EQ(read.cell(2, 2), "=SUM(1)");
    // Widths follow the longest line of each column, with a little room.
    EXPECT_DOUBLE_EQ(sheet.columnWidth(1), double(path.size()) + 2);
    // In column 2, "=SUM(1)" has 7 characters and beats "Text", "bell" with its control character
    // (5) and each line of the two-line cell ("one", "two 漢"), so the width is 7 + 2 = 9.
    EXPECT_DOUBLE_EQ(sheet.columnWidth(2), double(QString("=SUM(1)").size()) + 2);
    // The width read back from the file may differ by up to one unit from the sheet's own.
    EXPECT_NEAR(read.widths.at(1), sheet.columnWidth(1), 1.0);
    EXPECT_NEAR(read.widths.at(2), sheet.columnWidth(2), 1.0);
}

TEST_F(Spreadsheet, EveryWorkbookIsWrittenOnceUnderAFreshName)
{
    auto first = start();
    first->addWorkbook().activeSheet().setCell(1, 1, QStringLiteral("a"));
    first->setVisible(true);
    // A second show with nothing new writes no second file.
    first->setVisible(true);  // nothing new to show
    auto second = start();
    second->addWorkbook().activeSheet().setCell(1, 1, QStringLiteral("b"));
    second->setVisible(true);

    ASSERT_EQ(handedOver.size(), 2);
    EXPECT_NE(handedOver[0], handedOver[1]);
    EXPECT_EQ(testing::readXlsx(handedOver[0]).cell(1, 1), "a");
    EXPECT_EQ(testing::readXlsx(handedOver[1]).cell(1, 1), "b");
    // Exactly two files, one per workbook, so no temporary file is left beside them.
    EXPECT_EQ(files().size(), 2);
}

TEST_F(Spreadsheet, CellsOutsideTheSheetOrTooLongAreRefused)
{
    Worksheet sheet;
    EXPECT_THROW(sheet.setCell(0, 1, QStringLiteral("x")), AppError);
    EXPECT_THROW(sheet.setCell(1, 0, QStringLiteral("x")), AppError);
    // The first row and column past kMaxSheetRows and kMaxSheetColumns are refused, as are row 0
    // and column 0.
    EXPECT_THROW(sheet.setCell(kMaxSheetRows + 1, 1, QStringLiteral("x")), AppError);
    EXPECT_THROW(sheet.setCell(1, kMaxSheetColumns + 1, QStringLiteral("x")), AppError);
    EXPECT_THROW(sheet.setCell(1, 1, QString(kMaxCellText + 1, u'x')), AppError);
    // A refused cell leaves nothing behind in the sheet.
    EXPECT_TRUE(sheet.cells().empty());
    sheet.setCell(1, 1, QString(kMaxCellText, u'x'));
    sheet.autoFitColumns();
    // A cell of kMaxCellText characters would be wider than the limit, so the fitted width stops
    // at kMaxColumnWidth.
    EXPECT_EQ(sheet.columnWidth(1), kMaxColumnWidth);
}

TEST_F(Spreadsheet, AWorkbookNothingTakesIsAnErrorAndStaysOnDisk)
{
    // With the opener refusing, showing throws, and the error names the file in native separators
    // so the user can find it.
    accept = false;
    auto app = start();
    app->addWorkbook();
    try {
        app->setVisible(true);
        FAIL() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.description().contains(QDir::toNativeSeparators(handedOver.value(0))));
    }
    EXPECT_EQ(files().size(), 1);  // the user can still open it by hand
}

TEST_F(Spreadsheet, AFolderThatCannotBeWrittenLeavesNothing)
{
    // The target folder does not exist, so writing fails and not even a partial file is left in
    // dir.
    auto app = std::make_unique<SpreadsheetApplication>(dir.filePath("missing"), [](const QString &) { return true; });
    app->addWorkbook();
    EXPECT_THROW(app->setVisible(true), AppError);
    EXPECT_TRUE(files().isEmpty());
    // An application with no workbook has no active one and throws; an empty callback is enough
    // for that.
    EXPECT_THROW(SpreadsheetApplication(dir.path(), {}).activeWorkbook(), AppError);
}


// A large workbook is written on another thread while the caller goes on
// handling its events; the file is the same as one written in place.
TEST_F(Spreadsheet, WritingALargeWorkbookLeavesTheCallerFreeAndLosesNothing)
{
    auto app = start();
    Worksheet &sheet = app->addWorkbook().activeSheet();
    for (int row = 1; row <= 30000; ++row) {
        sheet.setCell(row, 1, QStringLiteral("/drawings/plan %1.vsdx").arg(row));
        sheet.setCell(row, 3, QStringLiteral("pump P-%1 \u00e9").arg(row));
    }
    const std::thread::id caller = std::this_thread::get_id();
    int calls = 0;
    bool elsewhere = false;
    // The callback counts its calls, and elsewhere records whether any call came from another
    // thread.
    app->setWhileWriting([&] {
        ++calls;
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    app->setVisible(true);

    EXPECT_GT(calls, 0);
    // Every callback call runs on the caller's thread, so the caller can handle its events there
    // while the writer thread works.
    EXPECT_FALSE(elsewhere);
    ASSERT_EQ(handedOver.size(), 1);
    const testing::XlsxSheet read = testing::readXlsx(handedOver[0]);
    ASSERT_TRUE(read.readable);
    EXPECT_EQ(read.cells, sheet.cells());
}
// The workbook opens in LibreOffice Calc with the cells expected.
TEST_F(Spreadsheet, LibreOfficeReadsTheCells)
{
    QString office;
    // The first of the three program names found on PATH is used.
    for (const char *name : {"libreoffice", "soffice", "localc"}) {
        office = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!office.isEmpty())
            break;
    }
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";

    auto app = start();
    Worksheet &sheet = app->addWorkbook().activeSheet();
    sheet.setCell(1, 1, QStringLiteral("File"));
    sheet.setCell(1, 2, QStringLiteral("Page"));
    sheet.setCell(1, 3, QStringLiteral("Text"));
    sheet.setCell(2, 1, QStringLiteral("/d/a=b.vsd"));
    sheet.setCell(2, 2, QStringLiteral("Page-1"));
    sheet.setCell(2, 3, QStringLiteral("0012"));
    sheet.autoFitColumns();
    app->setVisible(true);
    ASSERT_EQ(handedOver.size(), 1);

    QTemporaryDir profile;
    QProcess convert;
    // A fresh profile folder keeps the conversion from touching, or waiting on, the user's own
    // LibreOffice profile.
    convert.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("csv"),
                           QStringLiteral("--outdir"), dir.path(), handedOver[0]});
    // Waits up to 180000 ms, three minutes, for the headless conversion to finish.
    ASSERT_TRUE(convert.waitForFinished(180000)) << "LibreOffice did not finish";
    QString csvPath = handedOver[0];
    // The CSV is written beside the workbook under the same base name.
    csvPath.replace(QStringLiteral(".xlsx"), QStringLiteral(".csv"));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    // Lines are split on LF or CRLF; "0012" keeps its zeros and "/d/a=b.vsd" stays plain, showing
    // that both are text cells.
    EXPECT_EQ(QString::fromUtf8(csv.readAll()).trimmed().split(QRegularExpression("\r?\n")),
              (QStringList{"File,Page,Text", "/d/a=b.vsd,Page-1,0012"}));
}

}  // namespace
}  // namespace velmora::results
