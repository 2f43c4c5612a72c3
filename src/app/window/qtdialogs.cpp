/*
 * Shows the program's dialogs with Qt widgets, all parented to parent_. Texts have their line
 * breaks normalised first. Filters in the program's bar-separated form are rewritten into Qt's
 * form. A cancelled dialog comes back as an empty string, an empty list or nullopt.
 */
#include "qtdialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace velmora {

// CR LF must be replaced before lone CR; the other order would turn "a\r\nb" into two line breaks.
QString QtDialogs::displayText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void QtDialogs::message(const QString &text, const QString &title, MessageIcon icon)
{
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    // Exclamation maps to Qt's Warning icon; the other icons keep their own names.
    switch (icon) {
    case MessageIcon::None: qtIcon = QMessageBox::NoIcon; break;
    case MessageIcon::Exclamation: qtIcon = QMessageBox::Warning; break;
    case MessageIcon::Question: qtIcon = QMessageBox::Question; break;
    case MessageIcon::Information: qtIcon = QMessageBox::Information; break;
    case MessageIcon::Critical: qtIcon = QMessageBox::Critical; break;
    }
    QMessageBox box(qtIcon, title, displayText(text), QMessageBox::Ok, parent_);
    box.exec();
}

Answer QtDialogs::question(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title, displayText(text), QMessageBox::Yes | QMessageBox::No, parent_);
    // Any close other than Yes, such as the window's close button, counts as No.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(parent_, title, displayText(prompt), QLineEdit::Normal, defaultText, &accepted);
    // Cancel gives a null string, so the caller cannot tell it from an accepted empty entry.
    return accepted ? answer : QString();
}

// The program words filters as "Name (*.ext)|*.ext|Other|*.*|"; Qt wants
// "Name (*.ext);;Other (*.*)".
static QString qtFilter(const QString &filter)
{
    // A filter with no bar is taken to be in Qt's form already and is passed on unchanged.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    // SkipEmptyParts drops the empty piece after the closing bar. The pieces then pair up as name
    // and pattern, and an odd last piece is ignored.
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // Semicolons between patterns become spaces, because Qt separates patterns with spaces. So
        // "Drawings|*.vsd;*.vsdx|" becomes "Drawings (*.vsd *.vsdx)".
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A name that already shows its patterns in parentheses is kept as it is, so "Text Files
        // (*.txt)|*.txt|" gives "Text Files (*.txt)".
        if (!name.contains(QLatin1Char('(')))
            name += QStringLiteral(" (") + patterns + QLatin1Char(')');
        entries << name;
    }
    return entries.join(QStringLiteral(";;"));
}

QStringList QtDialogs::openFiles(const OpenFileRequest &request)
{
    if (request.multiple)
        return QFileDialog::getOpenFileNames(parent_, request.title, request.initialFolder, qtFilter(request.filter));
    const QString path =
        QFileDialog::getOpenFileName(parent_, request.title, request.initialFolder, qtFilter(request.filter));
    // A cancelled single-file dialog gives the empty list rather than a list holding one empty
    // name.
    return path.isEmpty() ? QStringList() : QStringList{path};
}

std::optional<QString> QtDialogs::saveFile(const SaveFileRequest &request)
{
    // No overwrite prompt and no default suffix: the name is used as chosen.
    const QString path = QFileDialog::getSaveFileName(parent_, request.title, request.initialName,
                                                      qtFilter(request.filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::browseFolder(const QString &title, const QString &startFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(parent_, title, startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

bool QtDialogs::openWithDesktop(const QUrl &url)
{
    // Returns whether the desktop managed to open the URL.
    return QDesktopServices::openUrl(url);
}

}  // namespace velmora
