/*
 * Names where a searched value sits, as the result rows show it.
 */
#include "search/shapewalk.h"

namespace velmora::search {

QString SearchedValue::where() const
{
    switch (part) {
    case Part::Text:
        return QStringLiteral("text");
    case Part::Name:
        return QStringLiteral("name");
    case Part::Data:
        return QStringLiteral("data:") + *label;
    case Part::User:
        return QStringLiteral("user:") + *label;
    case Part::Link:
        // A link with an empty description gives "link"; with "Home" it gives "link:Home".
        return label->isEmpty() ? QStringLiteral("link") : QStringLiteral("link:") + *label;
    }
    return QString();
}

}  // namespace velmora::search
