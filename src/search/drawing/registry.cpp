// Placeholder front door until the format readers land.
#include "drawing.h"

namespace velmora::drawing {

ReadResult readDrawingData(QByteArrayView)
{
    return {ReadStatus::NotADrawing, QStringLiteral("the file is not a drawing"), {}};
}

ReadResult readDrawingFile(const QString &)
{
    return {ReadStatus::NotADrawing, QStringLiteral("the file is not a drawing"), {}};
}

}  // namespace velmora::drawing
