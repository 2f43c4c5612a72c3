// File URLs to and from paths held by their bytes (common/nativepath.h): the
// text/uri-list of a drop (RFC 2483) read into local paths, and a path made
// into the URL the desktop opens. Each byte of a name that is no valid UTF-8
// travels as its percent escape, both ways.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velmora {

// The local files a text/uri-list names, in order. A local file is a "file"
// URI whose host is empty, "localhost" or hostName, this machine's name
// (RFC 8089; letter case aside), with a path from the root; its escapes
// are decoded to the bytes they stand for, and the path ends where a query
// or fragment begins. Comment lines ("#") and blank lines are skipped;
// other URIs (another scheme, another host, a relative or empty path, a
// path holding a NUL, which no file name can) are left out.
QStringList localFilesOfUriList(QByteArrayView uriList, const QString &hostName);

// The file URL of a path: every byte of the path outside the unreserved
// characters and "/" percent-escaped.
QUrl fileUrl(const QString &path);

}  // namespace velmora
