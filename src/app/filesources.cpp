#include "app/filesources.h"

#include "app/mainwindow.h"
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
#include <QUrl>

namespace velmora {
namespace {

const QString kExtension = QStringLiteral("Extension");
const QString kLastFolder = QStringLiteral("LastFolder");

// What the original dialog would have held in its name buffer: one path, or
// the folder followed by every picked name, each part ended by a null.
QString dialogFileName(const QStringList &picked)
{
    if (picked.size() <= 1)
        return picked.value(0);
    QString joined = QFileInfo(picked.first()).path();
    for (const QString &path : picked)
        joined += QChar(0) + QFileInfo(path).fileName();
    return joined;
}

}  // namespace

QString tooManyFilesMessage()
{
    return QStringLiteral("You've selected too many files to add.") + QStringLiteral("\r\r")
           + QStringLiteral("Please try adding via the \"Add All\" button.");
}

QString extensionPrompt()
{
    return QStringLiteral("Enter file extension to load:") + QStringLiteral("\r\r")
           + QStringLiteral("(* for all files, txt for all txt files, doc for all doc files, etc.)");
}

FileSources::FileSources(MainWindow &window) : window_(window), fileSystem_(&filelist::diskFileSystem()) {}

void FileSources::pushButton1Click()
{
    Dialogs &dialogs = window_.dialogs();
    ErrorTrap trap(dialogs, formLocation(QStringLiteral("PushButton1_Click")));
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
        request.filter = QStringLiteral("Visio Files (*.vs*)");
        request.multiple = true;
        picked = dialogs.openFiles(request);
        const QString held = dialogFileName(picked);
        if (held.size() > kFileNameBufferSize)
            throw errors::fileNameBufferTooSmall();
        // The other dialogs read the shared name as text that ends at its
        // first null: the one path, or the folder of a multiple selection.
        fileName = held.left(held.indexOf(QChar(0)));
    });
    if (trap.left() || picked.isEmpty())
        return;
    if (picked.size() == 1) {
        trap.step(106, [&] { window_.fileList().AddFileEntry(picked.first()); });
        return;
    }
    for (const QString &path : picked)
        trap.step(110, [&] { window_.fileList().AddFileEntry(filelist::CleanPath(path)); });
}

QString FileSources::ChooseFolder(const QString &instruction, const QString &initialFolder)
{
    const std::optional<QString> chosen = window_.dialogs().browseFolder(instruction, initialFolder);
    if (!chosen)
        return {};
    const QString path = chosen->left(chosen->indexOf(QChar(0)));
    return QFileInfo(path).isDir() ? path : QString();
}

void FileSources::addFolderTree(const QString &folder, const QString &pattern)
{
    const filelist::FileSystem::ScanScope scan(*fileSystem_);
    QStringList folders{folder + QLatin1Char('/')};
    filelist::FolderWalk walk(window_.dialogs(), window_.applicationTitle(), *fileSystem_);
    walk.GetSubDirectories2016(folders, true);
    filelist::FileListModel &list = window_.fileList();
    filelist::AddFolderFiles(folders, pattern, *fileSystem_, [&](const QStringList &paths) { list.AddFileEntries(paths); });
}

void FileSources::pushButton6Click()
{
    Dialogs &dialogs = window_.dialogs();
    ErrorTrap trap(dialogs, formLocation(QStringLiteral("PushButton6_Click")));

    QString extension;
    trap.step(100, [&] {
        extension = dialogs.inputBox(extensionPrompt(), window_.applicationTitle(), ReadSetting(kExtension, QStringLiteral("vsd")));
    });
    if (extension.isEmpty())
        return;
    trap.step(102, [&] { WriteSetting(kExtension, extension); });

    QString folder;
    trap.step(104, [&] { folder = ChooseFolder(QStringLiteral("Please select folder:"), ReadSetting(kLastFolder, QString())); });
    if (folder.isEmpty())
        return;
    trap.step(106, [&] { WriteSetting(kLastFolder, folder); });

    const MainWindow::ListInUse listInUse(window_);
    trap.step(108, [&] { window_.setPointer(Pointer::Busy); });
    // The extension is used as typed: "*" lists every file, "txt" the .txt files.
    trap.step(110, [&] { addFolderTree(folder, QStringLiteral("*.") + extension); });
    trap.step(112, [&] { window_.setPointer(Pointer::Default); });
}

void FileSources::pushButton10Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton10_Click")));
    trap.step(100, [&] {
        filelist::LoadSampleFiles(window_.fileList(), window_.dialogs(), window_.applicationTitle(),
                                  window_.programFolder());
    });
    trap.step(102, [&] { window_.text1()->setText(QStringLiteral("this")); });
}

bool FileSources::offersFileList(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

bool FileSources::fileListDragEvent(QEvent *event)
{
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
            drag->acceptProposedAction();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!offersFileList(drop->mimeData())) {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            return true;
        }
        QStringList paths;
        for (const QUrl &url : drop->mimeData()->urls())
            paths << url.toLocalFile();
        if (drop->possibleActions() & Qt::CopyAction) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->acceptProposedAction();
        }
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
    QMetaObject::invokeMethod(
        &window_, [this, paths] { dropPaths(paths); }, Qt::QueuedConnection);
}

void FileSources::dropPaths(const QStringList &paths)
{
    for (const QString &path : paths) {
        int attributes = 0;
        try {
            attributes = fileSystem_->attributes(path);
        } catch (const AppError &) {
            // Gone or unreadable since it was dragged: nothing to add.
            continue;
        }
        if (attributes & filelist::attribute::Directory)
            addFolderTree(path, QStringLiteral("*.*"));
        else
            window_.fileList().AddFileEntry(path);
    }
}

}  // namespace velmora
