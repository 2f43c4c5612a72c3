/*
 * Paints the application icon with QPainter: each size gets its own transparent pixmap, drawn on a
 * 64-unit square scaled to that size, and all seven pixmaps go into one QIcon for the desktop to
 * choose from.
 */
#include "app/appicon.h"

#include <QPainter>
#include <QPixmap>

namespace velmora {

static QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is in 64-unit space; at size 16 the scale is 0.25, at 256 it is 4.
    p.scale(size / 64.0, size / 64.0);

    // A diagram: two boxes joined by a connector.
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 3));
    p.setBrush(QColor(0xdd, 0xeb, 0xf7));
    p.drawRoundedRect(QRectF(4, 6, 24, 16), 3, 3);
    p.drawRoundedRect(QRectF(4, 38, 24, 16), 3, 3);
    p.drawLine(QPointF(16, 22), QPointF(16, 38));

    // The magnifying glass.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(48, 48), QPointF(60, 60));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 4));
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QPointF(38, 36), 14, 14);
    return pixmap;
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace velmora
