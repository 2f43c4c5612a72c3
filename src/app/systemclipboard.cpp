/*
 * Hands calls to the application's clipboard, or reports failure when no QGuiApplication exists
 * yet (or any longer), since qGuiApp is then null.
 */
#include "app/systemclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmora {

bool SystemClipboard::clear()
{
    // Checking qGuiApp first keeps QGuiApplication::clipboard() from being called with no
    // application object.
    QClipboard *clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        return false;
    clipboard->clear();
    return true;
}

bool SystemClipboard::setText(const QString &text)
{
    QClipboard *clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

}  // namespace velmora
