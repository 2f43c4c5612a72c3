#include "app/qtdialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace velmora {
namespace {

// Icons and type names by kind alone: folder or file. Qt's own provider
// and the desktops' native dialogs ask the MIME database, which reads a
// file's first bytes to tell its type; reading a FIFO or a kernel file
// such as /proc/kmsg blocks until data comes, perhaps for ever, and the
// dialog with it. Only names and stat facts are looked at here.
class KindIconProvider : public QAbstractFileIconProvider {
public:
    // Made on the user-interface thread; the dialog's model asks from its
    // own reading thread and gets shared copies.
    KindIconProvider()
    {
        QStyle *style = QApplication::style();
        folder_ = style->standardIcon(QStyle::SP_DirIcon);
        file_ = style->standardIcon(QStyle::SP_FileIcon);
        drive_ = style->standardIcon(QStyle::SP_DriveHDIcon);
        computer_ = style->standardIcon(QStyle::SP_ComputerIcon);
        desktop_ = style->standardIcon(QStyle::SP_DesktopIcon);
        trash_ = style->standardIcon(QStyle::SP_TrashIcon);
        network_ = style->standardIcon(QStyle::SP_DriveNetIcon);
    }

    QIcon icon(IconType type) const override
    {
        switch (type) {
        case Computer: return computer_;
        case Desktop: return desktop_;
        case Trashcan: return trash_;
        case Network: return network_;
        case Drive: return drive_;
        case Folder: return folder_;
        case File: break;
        }
        return file_;
    }

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return drive_;
        return info.isDir() ? folder_ : file_;
    }

    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms");
        return QCoreApplication::translate("QAbstractFileIconProvider", "File");
    }

private:
    QIcon folder_, file_, drive_, computer_, desktop_, trash_, network_;
};

// The program's file dialogs, taking the arguments of QFileDialog's static
// functions: Qt's own dialog with the icons above, links shown as they are
// rather than replaced by their targets.
QStringList runFileDialog(QWidget *parent, const QString &caption, const QString &where, const QString &filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QFileDialog::Options options)
{
    KindIconProvider icons;          // outlives the dialog and its model
    std::function<void()> makeRoom;  // likewise: the dialog's view calls it
    QFileDialog dialog(parent, caption, where, filter);
    dialog.setOptions(options | QFileDialog::DontUseNativeDialog | QFileDialog::DontResolveSymlinks
                      | QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // Qt sizes the Size and Date Modified columns of its detail view for
    // short texts ("128.88 GB", "10/29/81 02:02PM"), so sizes in KiB and
    // dates in most locales show cut; those two fit what they show, and the
    // dialog grows, as far as the screen allows, until they show whole.
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        for (const int column : {1, 3})  // Size, Date Modified
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        // The view gets only a share of what the dialog gains (the side bar
        // takes the rest), so it grows again once laid out, until the
        // columns show whole or the screen is full.
        makeRoom = [&dialog, details, header, &makeRoom] {
            const int missing = header->length() - details->viewport()->width();
            const QScreen *shownOn = dialog.screen();
            if (missing <= 0 || !dialog.isVisible() || !shownOn)
                return;
            const int room = shownOn->availableGeometry().width() * 9 / 10;
            if (dialog.width() >= room)
                return;
            const int before = dialog.width();
            dialog.resize(std::min(before + missing, room), dialog.height());
            if (dialog.width() > before)
                QTimer::singleShot(0, &dialog, makeRoom);
        };
        // Whatever widens the columns (the sizes and dates coming in, a
        // folder opened) shows as a range of the horizontal scroll bar.
        QObject::connect(details->horizontalScrollBar(), &QScrollBar::rangeChanged, &dialog,
                         [&makeRoom](int, int maximum) {
                             if (maximum > 0)
                                 makeRoom();
                         });
        QTimer::singleShot(0, &dialog, makeRoom);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

namespace filedialogs {

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                             QString *, QFileDialog::Options options)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, options);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter, QString *,
                        QFileDialog::Options options)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, options)
        .value(0);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter, QString *,
                        QFileDialog::Options options)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, options)
        .value(0);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                             QFileDialog::Options options = QFileDialog::ShowDirsOnly)
{
    return runFileDialog(parent, caption, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen, options)
        .value(0);
}

}  // namespace filedialogs

// A message box centred on its parent's window, also when that window has
// not shown yet (the boxes of start-up). Qt places a box before it takes its
// final size, which it does only as it shows, so the box is placed again
// then, before it appears.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        keepLinesWhole();
        QMessageBox::showEvent(event);
        if (const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr) {
            const QRect frame = frameGeometry();
            move(owner->frameGeometry().center() - (frame.center() - frame.topLeft()));
        }
    }

private:
    // Qt wraps a box's text at half the screen's width, and its line
    // breaking splits a web address or a path after a "/". The box is made
    // as wide as its widest line instead, as long as that stays well within
    // Qt's own limit for a box (beyond which it breaks lines anywhere).
    void keepLinesWhole()
    {
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            return;
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString &line : text().split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line) + 1);
        const QScreen *shownOn = screen();
        if (!shownOn)
            return;
        const int screenWidth = shownOn->availableGeometry().width();
        const int qtLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
        if (widest <= qtLimit * 3 / 4)
            label->setMinimumWidth(widest);
    }
};

// The folder itself when it is one, else its nearest parent that is: Qt's
// dialog opened at a folder that is gone puts the folder's bare name in its
// name box and greys out Choose.
QString nearestFolder(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString folder = QDir::cleanPath(path);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

}  // namespace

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
    switch (icon) {
    case MessageIcon::None: qtIcon = QMessageBox::NoIcon; break;
    case MessageIcon::Exclamation: qtIcon = QMessageBox::Warning; break;
    case MessageIcon::Question: qtIcon = QMessageBox::Question; break;
    case MessageIcon::Information: qtIcon = QMessageBox::Information; break;
    case MessageIcon::Critical: qtIcon = QMessageBox::Critical; break;
    }
    CentredMessageBox box(qtIcon, title, displayText(text), QMessageBox::Ok, parent_);
    box.exec();
}

Answer QtDialogs::ask(const QString &text, const QString &title, bool defaultNo)
{
    CentredMessageBox box(QMessageBox::NoIcon, title, displayText(text), QMessageBox::Yes | QMessageBox::No, parent_);
    if (defaultNo)
        box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtDialogs::question(const QString &text, const QString &title)
{
    return ask(text, title, false);
}

Answer QtDialogs::questionDefaultNo(const QString &text, const QString &title)
{
    return ask(text, title, true);
}

QString QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(parent_, title, displayText(prompt), QLineEdit::Normal, defaultText, &accepted);
    return accepted ? answer : QString();
}

// File names on Linux are case-sensitive and Qt's dialog matches filters
// that way; drawings from Windows shares come as "PLAN.VSD" as often as
// "plan.vsd", so every letter of a pattern matches both cases.
static QString caseless(const QString &pattern)
{
    QString result;
    for (QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            result += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            result += c;
    }
    return result;
}

// The program words filters as "Name (*.ext)|*.ext|Other|*.*|"; Qt wants
// "Name (patterns);;Other (patterns)". The dialog shows the names only.
QString QtDialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open > 0)
            name = name.left(open).trimmed() + QLatin1Char(' ') + name.mid(open);
        QStringList patterns;
        for (const QString &pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << caseless(pattern.trimmed());
        entries << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    if (entries.isEmpty() && !filter.isEmpty()) {
        // "Name (*.ext)" without the bar form.
        const qsizetype open = filter.indexOf(QLatin1Char('('));
        const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
        if (open >= 0 && close > open)
            return filter.left(open).trimmed() + QStringLiteral(" (")
                   + caseless(filter.mid(open + 1, close - open - 1)) + QLatin1Char(')');
        return filter;
    }
    return entries.join(QStringLiteral(";;"));
}

QStringList QtDialogs::openFiles(const OpenFileRequest &request)
{
    const auto options = QFileDialog::HideNameFilterDetails;
    if (request.multiple)
        return filedialogs::getOpenFileNames(parent_, request.title, request.initialFolder, qtFilter(request.filter),
                                             nullptr, options);
    const QString path = filedialogs::getOpenFileName(parent_, request.title, request.initialFolder,
                                                      qtFilter(request.filter), nullptr, options);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

std::optional<QString> QtDialogs::saveFile(const SaveFileRequest &request)
{
    // Qt's own dialog, never the desktop's: it opens with exactly the name
    // given, or none. It asks nothing before replacing a file (the caller
    // asks) and adds no suffix: the name is used as chosen.
    const QString path = filedialogs::getSaveFileName(parent_, request.title, request.initialName,
                                                      qtFilter(request.filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite
                                                          | QFileDialog::HideNameFilterDetails
                                                          | QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::browseFolder(const QString &title, const QString &startFolder)
{
    const QString folder = filedialogs::getExistingDirectory(parent_, title, nearestFolder(startFolder));
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

bool QtDialogs::openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

}  // namespace velmora
