/*
 * Gathers paths for the file list from four sources: the multi-select file dialog, a folder tree
 * filtered by a typed extension, the bundled samples, and drag and drop. The button handlers run
 * their steps through an ErrorTrap, each step with its own number. Folder trees go through
 * FolderWalk and AddFolderFiles over the shared FileSystem, and the folders the walk leaves out
 * for their names come back so the user is told of them. Drops are accepted as copies, and their
 * paths are added only in a later queued call.
 */
#include "app/filesources.h"

#include "app/fileurls.h"
#include "common/nativepath.h"
#include "filelist/filelistmodel.h"
#include "filelist/samples.h"
#include "folderwalk/folderscan.h"
#include "folderwalk/pathhelpers.h"
#include "shell/apperror.h"
#include "shell/errortrap.h"
#include "shell/settings.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace velmora {
namespace {

// Settings keys for the last extension typed and the last folder chosen.
const QString kExtension = QStringLiteral("Extension");
const QString kLastFolder = QStringLiteral("LastFolder");
// The names the file dialog shows.
const QString kDialogPattern = QStringLiteral("*.vs*");
// The most paths a box names one by one.
constexpr qsizetype kNamedInBox = 10;

// What the original dialog would have held in its name buffer: one path, or
// the folder followed by every picked name, each part ended by a null.
QString dialogFileName(const QStringList &picked)
{
    // No pick gives an empty string and one pick gives that path; several give the folder of the
    // first pick, then each file name behind a null, as "/d", "\0a.vsd", "\0b.vsd". Every name is
    // paired with the first pick's folder.
    if (picked.size() <= 1)
        return picked.value(0);
    QString joined = QFileInfo(picked.first()).path();
    for (const QString &path : picked)
        joined += QChar(0) + QFileInfo(path).fileName();
    return joined;
}

// Paths one to a line as the lists show them, the first kNamedInBox of them
// and the count of the others.
QString pathLines(const QStringList &paths)
{
    QStringList lines;
    // At most kNamedInBox paths are named: with 12 paths the box shows 10 lines and "and 2 more".
    for (const QString &path : paths.first(std::min(paths.size(), kNamedInBox)))
        lines << common::displayPath(path);
    if (paths.size() > kNamedInBox)
        lines << QStringLiteral("and %1 more").arg(paths.size() - kNamedInBox);
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

QString undecodableFoldersMessage(const QStringList &folders)
{
    // The wording follows the count: singular for exactly one folder, plural with the number
    // otherwise.
    const QString count = folders.size() == 1
                              ? QStringLiteral("1 folder was left out with everything in it, as its name is")
                              : QStringLiteral("%1 folders were left out with everything in them, as their names are")
                                    .arg(folders.size());
    return count + QStringLiteral(" not valid UTF-8:\r\n") + pathLines(folders)
           + QStringLiteral("\r\n\r\nThe folder scan does not walk into such folders. Drop such a folder itself onto "
                            "the file list to add its files.");
}

QString unlistedFilesMessage(const QStringList &paths)
{
    const bool one = paths.size() == 1;
    const QString count = one ? QStringLiteral("1 file in this folder is not shown in the file dialog, as its name is")
                              : QStringLiteral("%1 files in this folder are not shown in the file dialog, as their "
                                               "names are")
                                    .arg(paths.size());
    return count + QStringLiteral(" not valid UTF-8:\r\n") + pathLines(paths) + QStringLiteral("\r\n\r\nAdd ")
           + (one ? QStringLiteral("it") : QStringLiteral("them"))
           + QStringLiteral(" with \"Add All Visio File(s) In Folder\" or by dropping onto the file list.");
}

QString tooManyFilesMessage()
{
    // The two sentences are split by two CRs, unlike the CR LF breaks of the messages above.
    return QStringLiteral("You've selected too many files to add.") + QStringLiteral("\r\r")
           + QStringLiteral("Please try adding via the \"Add All\" button.");
}

QString extensionPrompt()
{
    return QStringLiteral("Enter file extension to load:") + QStringLiteral("\r\r")
           + QStringLiteral("(* for all files, txt for all txt files, doc for all doc files, etc.)");
}

// window_ is held by reference, so the Window has to outlive this object; fileSystem_ starts as
// the disk file system.
FileSources::FileSources(Window &window) : window_(window), fileSystem_(&folderwalk::diskFileSystem()) {}

void FileSources::pushButton1Click()
{
    Dialogs &dialogs = window_.dialogs();
    ErrorTrap trap(dialogs, formLocation(QStringLiteral("PushButton1_Click")));
    // The buffer overflow thrown in step 102 becomes the "too many files" box and leaves the
    // handler; any other error is reported.
    trap.setFilter([&](const AppError &error) {
        if (error.number() != errors::FileNameBufferTooSmall)
            return ErrorTrap::Outcome::Report;
        dialogs.message(tooManyFilesMessage(), window_.applicationTitle());
        return ErrorTrap::Outcome::LeaveHandler;
    });

    QString &fileName = window_.commonDialogFileName();
    QStringList picked;
    trap.step(100, [&] { fileName.clear(); });
    trap.step(102, [&] {
        OpenFileRequest request;
        request.title = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
        request.filter = QStringLiteral("Visio Files (%1)").arg(kDialogPattern);
        request.multiple = true;
        picked = dialogs.openFiles(request);
        const QString held = dialogFileName(picked);
        // The joined length is checked before the shared name is touched, so an oversized
        // selection throws and leaves fileName empty from step 100.
        if (held.size() > kFileNameBufferSize)
            throw errors::fileNameBufferTooSmall();
        // The other dialogs read the shared name as text that ends at its
        // first null: the one path, or the folder of a multiple selection.
        fileName = held.left(held.indexOf(QChar(0)));
    });
    // Ends after the overflow filter left the handler, or when the dialog returned nothing.
    if (trap.left() || picked.isEmpty())
        return;
    if (picked.size() == 1) {
        // A single pick is added as the dialog returned it; each of several picks is cleaned
        // first.
        trap.step(106, [&] { window_.fileList().AddFileEntry(picked.first()); });
    } else {
        for (const QString &path : picked)
            trap.step(110, [&] { window_.fileList().AddFileEntry(folderwalk::CleanPath(path)); });
    }
    // Only the folder of the first pick is looked at.
    trap.step(112, [&] { tellOfUnlistedFiles(QFileInfo(picked.first()).path()); });
}

// Qt's file dialog leaves out names whose bytes are no valid UTF-8: the
// user is told of those that the dialog's filter would have shown in the
// folder the files were picked from.
void FileSources::tellOfUnlistedFiles(const QString &folder)
{
    QStringList unlisted;
    // Only names the dialog's pattern matches are checked, and of those only the ones holding
    // escaped bytes are listed.
    for (const folderwalk::ListedFile &file : fileSystem_->files(folder, kDialogPattern)) {
        if (common::hasEscapedBytes(file.name))
            unlisted << folderwalk::CleanPath(folder + QLatin1Char('/') + file.name);
    }
    if (!unlisted.isEmpty())
        window_.dialogs().message(unlistedFilesMessage(unlisted), window_.applicationTitle());
}

void FileSources::tellOfUndecodableFolders(const QStringList &folders)
{
    if (!folders.isEmpty())
        window_.dialogs().message(undecodableFoldersMessage(folders), window_.applicationTitle());
}

QString FileSources::ChooseFolder(const QString &instruction, const QString &initialFolder)
{
    const std::optional<QString> chosen = window_.dialogs().browseFolder(instruction, initialFolder);
    if (!chosen)
        return {};
    // Keeps the text before the first null; anything that is not an existing folder gives an empty
    // result, which both callers treat as a cancel.
    const QString path = chosen->left(chosen->indexOf(QChar(0)));
    return QFileInfo(path).isDir() ? path : QString();
}

QStringList FileSources::addFolderTree(const QString &folder, const QString &pattern)
{
    // The scan scope is held for the walk and the adding of files alike.
    const folderwalk::FileSystem::ScanScope scan(*fileSystem_);
    // The start folder, ending in '/', is handed to the walk, and the same list then names the
    // folders whose files are added.
    QStringList folders{folder + QLatin1Char('/')};
    folderwalk::FolderWalk walk(window_.dialogs(), window_.applicationTitle(), *fileSystem_);
    walk.GetSubDirectories2016(folders, true);
    filelist::FileListModel &list = window_.fileList();
    // Files reach the list in batches through the callback.
    folderwalk::AddFolderFiles(folders, pattern, *fileSystem_, [&](const QStringList &paths) { list.AddFileEntries(paths); });
    return walk.undecodableFolders();
}

void FileSources::pushButton6Click()
{
    Dialogs &dialogs = window_.dialogs();
    ErrorTrap trap(dialogs, formLocation(QStringLiteral("PushButton6_Click")));

    QString extension;
    trap.step(100, [&] {
        // The box starts with the last extension used, or "vsd" when none is stored.
        extension = dialogs.inputBox(extensionPrompt(), window_.applicationTitle(), ReadSetting(kExtension, QStringLiteral("vsd")));
    });
    // An empty answer, from a cancel or a cleared box, ends the handler before anything is saved.
    if (extension.isEmpty())
        return;
    trap.step(102, [&] { WriteSetting(kExtension, extension); });

    QString folder;
    trap.step(104, [&] { folder = ChooseFolder(QStringLiteral("Please select folder:"), ReadSetting(kLastFolder, QString())); });
    // A cancelled or invalid folder ends the handler before the folder is saved.
    if (folder.isEmpty())
        return;
    trap.step(106, [&] { WriteSetting(kLastFolder, folder); });

    // The list stays marked in use until the handler returns, over the busy pointer, the scan and
    // the message.
    const FileListUsers::Use listInUse(window_.fileListUsers());
    trap.step(108, [&] { window_.setPointer(Pointer::Busy); });
    // The extension is used as typed: "*" lists every file, "txt" the .txt files.
    QStringList leftOut;
    trap.step(110, [&] { leftOut = addFolderTree(folder, QStringLiteral("*.") + extension); });
    trap.step(112, [&] { window_.setPointer(Pointer::Default); });
    trap.step(114, [&] { tellOfUndecodableFolders(leftOut); });
}

void FileSources::pushButton10Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton10_Click")));
    trap.step(100, [&] {
        filelist::LoadSampleFiles(window_.fileList(), window_.dialogs(), window_.applicationTitle(),
                                  window_.programFolder());
    });
    // After the samples load, text1 is filled with "this".
    trap.step(102, [&] { window_.text1()->setText(QStringLiteral("this")); });
}

QStringList FileSources::droppedFiles(const QMimeData *data)
{
    if (!data)
        return {};
    // The raw text/uri-list is used when present; only when it is empty are urls() joined, each
    // line ended by CR LF as that format's lines are.
    QByteArray uriList = data->data(QStringLiteral("text/uri-list"));
    // Data that offers its URLs in no other way.
    if (uriList.isEmpty()) {
        for (const QUrl &url : data->urls())
            uriList += url.toEncoded() + "\r\n";
    }
    // The machine's host name goes along with the list to localFilesOfUriList.
    return localFilesOfUriList(uriList, QSysInfo::machineHostName());
}

bool FileSources::offersFileList(const QMimeData *data)
{
    // The whole list is decoded again on every drag enter and drag move.
    return !droppedFiles(data).isEmpty();
}

bool FileSources::fileListDragEvent(QEvent *event)
{
    // True for the drag and drop events handled here, false for every other event so it goes on as
    // usual.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!offersFileList(drag->mimeData())) {
            drag->setDropAction(Qt::IgnoreAction);
            drag->ignore();
        } else if (drag->possibleActions() & Qt::CopyAction) {
            // The list only takes the paths: a copy, so no source ever
            // removes what it dragged here.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            // When the source offers no copy, whatever action it proposes is taken.
            drag->acceptProposedAction();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = droppedFiles(drop->mimeData());
        if (paths.isEmpty()) {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            return true;
        }
        if (drop->possibleActions() & Qt::CopyAction) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->acceptProposedAction();
        }
        // The drop is finished before any path is added: folders are scanned in a later turn of
        // the event loop.
        dropPathsLater(paths);
        return true;
    }
    default:
        return false;
    }
}

void FileSources::dropPathsLater(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // With laterContext_ as the context, the queued call is dropped if that object is destroyed
    // first; the paths are captured by value.
    QMetaObject::invokeMethod(
        &laterContext_, [this, paths] { dropPaths(paths); }, Qt::QueuedConnection);
}

void FileSources::dropPaths(const QStringList &paths)
{
    QStringList leftOut;
    for (const QString &path : paths) {
        int attributes = 0;
        try {
            // A path whose attributes cannot be read, for example one removed since the drag, is
            // skipped.
            attributes = fileSystem_->attributes(path);
        } catch (const AppError &) {
            // Gone or unreadable since it was dragged: nothing to add.
            continue;
        }
        // A folder adds its whole tree with "*.*"; anything else is added as given, whatever its
        // extension.
        if (attributes & folderwalk::attribute::Directory)
            leftOut << addFolderTree(path, QStringLiteral("*.*"));
        else
            window_.fileList().AddFileEntry(path);
    }
    // One message covers the left-out folders of every dropped tree, and none is shown when there
    // are none.
    tellOfUndecodableFolders(leftOut);
}

}  // namespace velmora
