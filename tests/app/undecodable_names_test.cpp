// Drawings whose names the system holds in bytes that are no valid UTF-8,
// from the file list through the real drawing engine to the results, what
// is made of them and the opening of the files: the bytes are kept all the
// way, and every text a person reads shows them as \ooo.
#include "app/outputs.h"
#include "common/nativepath.h"
#include "drawing_writer.h"
#include "filelist/filelistmodel.h"
#include "filetree.h"
#include "results/resultsmodel.h"
#include "startedwindowfixture.h"
#include "xlsxreader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableView>

namespace velmora {
namespace {

using testing::DialogCall;

// Uses the default server with the real drawing engine. Each test starts with three drawings in
// the file list: one whose file name holds an invalid byte, one inside a folder whose name holds
// one, and one plain. Each drawing holds a text with "valve".
class UndecodableNames : public testing::StartedWindow<> {
protected:
    testing::FileTree tree;
    QString bad, inBadFolder, plain;

    void SetUp() override
    {
        startWindow();
        // addBytes names the file by raw bytes, and bytesPath gives the QString path that the
        // program holds for them and must hand back unchanged.
        tree.addBytes("bad\xff.vsdx", testing::vsdxWithText(QStringLiteral("valve one")));
        tree.addBytes("dir\xfe/plan.vsdx", testing::vsdxWithText(QStringLiteral("valve two")));
        // The plain drawing is added first and then filled through its ordinary path.
        tree.add(QStringLiteral("plain.vsdx"));
        testing::writeBytes(tree.path(QStringLiteral("plain.vsdx")), testing::vsdxWithText(QStringLiteral("valve three")));
        bad = tree.bytesPath("bad\xff.vsdx");
        inBadFolder = tree.bytesPath("dir\xfe/plan.vsdx");
        plain = tree.path(QStringLiteral("plain.vsdx"));
        for (const QString &path : {bad, inBadFolder, plain})
            window->fileList().AddFileEntry(path);
        // Workbooks are written under the tree's root, and the spreadsheet probe is set to answer
        // true.
        window->outputs().setWorkbookFolder(tree.root());
        window->outputs().setSpreadsheetProbe([] { return true; });
        // Each drawing holds "valve", so one search finds all three.
        window->text1()->setText(QStringLiteral("valve"));
        dialogs.calls.clear();
    }

    // Builds the text a person sees for a file in the tree: the root as displayPath shows it, then
    // "/", then the relative part, whose invalid bytes the caller has already written as \ooo.
    QString shown(const QString &relative) const { return common::displayPath(tree.root()) + QLatin1Char('/') + relative; }

    // The URLs handed to the desktop, as bytes.
    QList<QByteArray> opened() const
    {
        QList<QByteArray> urls;
        // Only desktop opens count. Each URL is encoded again, so an invalid byte compares as its
        // percent escape.
        for (const DialogCall &call : dialogs.calls) {
            if (call.kind == DialogCall::OpenWithDesktop)
                urls << QUrl(call.text).toEncoded();
        }
        return urls;
    }
    // The file URL of a path, each byte that is no letter, digit, "-._~"
    // or "/" escaped.
    static QByteArray urlOf(const QString &path) { return "file://" + common::nativePath(path).toPercentEncoding("/"); }
};

TEST_F(UndecodableNames, AreSearchedAndKeepTheirBytesFromListToResults)
{
    // The list shows each invalid byte as a backslash and three octal digits, in the file name and
    // in the folder name alike.
    EXPECT_EQ(window->fileList().index(0, 0).data().toString(), shown("bad\\377.vsdx"));
    EXPECT_EQ(window->fileList().index(1, 0).data().toString(), shown("dir\\376/plan.vsdx"));

    click(7);
    EXPECT_EQ(dialogs.messages(), QStringList{"Done."}) << "every drawing read";
    results::ResultsModel &results = window->results();
    ASSERT_EQ(results.ResultCount(), 3);
    // Field 1 of each result keeps the exact path that was added, not the form that is shown.
    EXPECT_EQ((QStringList{results.ResultField(1, 1), results.ResultField(2, 1), results.ResultField(3, 1)}),
              (QStringList{bad, inBadFolder, plain}));
    EXPECT_EQ(results.index(0, 0).data().toString(), shown("bad\\377.vsdx"));
    EXPECT_EQ(results.index(1, 0).data(Qt::ToolTipRole).toString(), shown("dir\\376/plan.vsdx"));

    // Opened by their bytes, one and all.
    window->listView2()->selectRow(1);
    click(3);
    click(11);
    // Row 1 is selected, and button 3 opens that drawing. Button 11 then opens all three results
    // in their order, so inBadFolder appears twice.
    EXPECT_EQ(opened(), (QList<QByteArray>{urlOf(inBadFolder), urlOf(bad), urlOf(inBadFolder), urlOf(plain)}));
    // The 0xff byte reaches the URL as a percent escape, not as a replacement character.
    EXPECT_TRUE(opened().value(1).endsWith("/bad%FF.vsdx"));
}

TEST_F(UndecodableNames, AreWrittenAsTheListShowsThemByEveryExport)
{
    click(7);
    ASSERT_EQ(window->results().ResultCount(), 3);
    // The saved file writes each name as the list shows it, escapes included, with a tab after
    // every field and CRLF after every row.
    const QByteArray expectedFile = "File\tPage\tText\t\r\n" + shown("bad\\377.vsdx").toUtf8()
                                    + "\tPage-1\tvalve one\t\r\n" + shown("dir\\376/plan.vsdx").toUtf8()
                                    + "\tPage-1\tvalve two\t\r\n" + plain.toUtf8() + "\tPage-1\tvalve three\t\r\n";
    const QString saved = tree.path(QStringLiteral("results.txt"));
    dialogs.saveResults = {saved};
    click(4);
    EXPECT_EQ(testing::fileBytes(saved), expectedFile);

    // Results are numbered from 1, and all three are checked before the copy.
    for (int row = 1; row <= 3; ++row)
        window->results().setResultChecked(row, true);
    click(8);
    const QStringList copied = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(copied.size(), 4);
    // The first column is padded to the widest name, so this row needs trimming; the second row
    // holds the widest name and is compared as it is.
    EXPECT_EQ(copied[0].section('\t', 0, 0).trimmed(), shown("bad\\377.vsdx"));
    EXPECT_EQ(copied[1].section('\t', 0, 0), shown("dir\\376/plan.vsdx")) << "the widest, as shown";

    // After the calls are cleared, only the open of the new workbook remains, which gives exactly
    // one URL.
    dialogs.calls.clear();
    click(13);
    const QList<QByteArray> workbooks = opened();
    ASSERT_EQ(workbooks.size(), 1);
    const testing::XlsxSheet sheet = testing::readXlsx(QUrl::fromEncoded(workbooks[0]).toLocalFile());
    ASSERT_TRUE(sheet.readable);
    // The first two data cells of the name column carry the shown names, as in the list.
    EXPECT_EQ(sheet.cells.at({2, 1}), shown("bad\\377.vsdx"));
    EXPECT_EQ(sheet.cells.at({3, 1}), shown("dir\\376/plan.vsdx"));
}

}  // namespace
}  // namespace velmora
