// Drops name files by URI; the desktop opens files by URL.
#include "app/fileurls.h"
#include "common/nativepath.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Passed as this machine's name, so a file URI naming it in any letter case counts as local.
const QString kHost = QStringLiteral("drafting-pc");

TEST(FileUrls, AUriListNamesTheLocalFilesOfItsFileUris)
{
    const struct {
        const char *what;
        QByteArray uriList;
        // The paths expected, in the list's order; an empty list means that no line names a local
        // file.
        QStringList paths;
    } cases[] = {
        {"no host", "file:///srv/a.vsd\r\n", {"/srv/a.vsd"}},
        {"localhost, any case", "file://localhost/srv/a.vsd\r\nFILE://LocalHost/srv/b.vsd", {"/srv/a.vsd", "/srv/b.vsd"}},
        {"this machine's name", "file://drafting-pc/srv/a.vsd\r\nfile://DRAFTING-PC/srv/b.vsd\r\n",
         {"/srv/a.vsd", "/srv/b.vsd"}},
        {"another machine's file is not local", "file://elsewhere/srv/a.vsd\r\nfile:///srv/b.vsd\r\n", {"/srv/b.vsd"}},
        {"the short form", "file:/srv/a.vsd", {"/srv/a.vsd"}},
        {"comments and blank lines", "# dragged from the archive\r\n\r\nfile:///srv/a.vsd\r\n  \r\n#file:///srv/b.vsd\r\n",
         {"/srv/a.vsd"}},
        {"other schemes left out, the files kept",
         "https://example.com/x.vsd\r\nfile:///srv/a.vsd\r\nsmb://server/share/y.vsd\r\nfile:///srv/b.vsd",
         {"/srv/a.vsd", "/srv/b.vsd"}},
        {"bare line feeds and blanks around", "  file:///srv/a.vsd \nfile:///srv/b.vsd\t\n", {"/srv/a.vsd", "/srv/b.vsd"}},
        {"escapes decoded", "file:///srv/K%C3%BChler%20plan%23%3F.vsd", {QString::fromUtf8("/srv/Kühler plan#?.vsd")}},
        {"a query or fragment ends the path", "file:///srv/a.vsd?x=1\r\nfile:///srv/b.vsd#page", {"/srv/a.vsd", "/srv/b.vsd"}},
        {"nothing that names no file", "file:relative.vsd\r\nfile://localhost\r\nfile:///srv/a%00b.vsd\r\nfile://",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE adds the case label to any failure inside the loop.
        EXPECT_EQ(localFilesOfUriList(c.uriList, kHost), c.paths);
    }
}

TEST(FileUrls, BytesThatAreNoValidUtf8TravelAsTheirEscapesBothWays)
{
    // decodeNativePath turns the raw bytes \xfe and \xff into a QString that can hold them.
    const QString bad = common::decodeNativePath(QByteArray("/srv/dir\xfe/bad\xff plan.vsd"));
    // Escapes decode to those same bytes whether written %FF or %ff.
    EXPECT_EQ(localFilesOfUriList("file:///srv/dir%FE/bad%ff%20plan.vsd\r\n", kHost), QStringList{bad});

    const QUrl url = fileUrl(bad);
    // fileUrl writes each such byte as an upper-case escape and the space as %20.
    EXPECT_EQ(url.toEncoded(), QByteArray("file:///srv/dir%FE/bad%FF%20plan.vsd"));
    EXPECT_TRUE(url.isLocalFile());
    // Each path, including one holding # and % and the root "/", must survive the trip to a URI
    // list and back unchanged.
    for (const QString &path : {bad, QString::fromUtf8("/srv/Kühler #1 100%.vsd"), QStringLiteral("/")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(localFilesOfUriList(fileUrl(path).toEncoded(), kHost), QStringList{path});
    }
    // A name that is valid UTF-8 gives the URL Qt makes of it.
    const QString plain = QString::fromUtf8("/srv/Kühler #1 100%.vsd");
    EXPECT_EQ(fileUrl(plain), QUrl::fromLocalFile(plain));
}

}  // namespace
}  // namespace velmora
