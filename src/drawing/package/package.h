// Open Packaging Conventions on top of a ZIP archive: parts by name and the
// relationships between them.
#pragma once

#include "drawing/package/zipentries.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace velmora::drawing::package {

struct Relationship {
    QString id;
    QString type;
    QString target;  // the target part's name, resolved against its source
};

class Package {
public:
    explicit Package(QByteArrayView data) : zip_(data) {}

    bool has(const QString &part) const { return zip_.find(part) != nullptr; }

    // The part's bytes; throws ReadError (damaged) when the part is not in
    // the package, naming `what` it was meant to be.
    QByteArray read(const QString &part, const QString &what);

    // The relationships whose source is `part` ("" for the package itself),
    // in the order stored. An absent relationships part gives none.
    std::vector<Relationship> relationships(const QString &part);

    ZipArchive &zip() { return zip_; }

private:
    ZipArchive zip_;
};

// The first relationship whose type ends in `typeSuffix`, or null.
const Relationship *findRelationship(const std::vector<Relationship> &relationships, QStringView typeSuffix);

}  // namespace velmora::drawing::package
