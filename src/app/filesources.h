// The ways of filling the file list: the file dialog, the folder scan, drag
// and drop, and the shipped sample drawings.
#pragma once

#include "app/handlerwindow.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QEvent;
class QLineEdit;
class QMimeData;

namespace velmora {

namespace filelist { class FileListModel; }
namespace folderwalk { class FileSystem; }

class FileSources {
public:
    // What the file sources reach of the window.
    class Window : public virtual HandlerWindow {
    public:
        virtual filelist::FileListModel &fileList() const = 0;
        virtual FileListUsers &fileListUsers() = 0;
        // The shared file dialog's name, which the file dialog sets.
        virtual QString &commonDialogFileName() = 0;
        // Where the sample drawings are shipped.
        virtual const QString &programFolder() const = 0;
        // The search text, which loading the samples fills in.
        virtual QLineEdit *text1() const = 0;

    protected:
        ~Window() = default;
    };

    explicit FileSources(Window &window);

    void pushButton1Click();   // "Add Visio File(s)"
    void pushButton6Click();   // "Add All Visio File(s) In Folder"
    void pushButton10Click();  // "Load Sample/Example Files"

    // A drag entering, moving over or dropped on the file list. Returns
    // whether the event was handled. A drop is taken in at once and its
    // paths are added from the event loop right after, so the drag source
    // is not kept waiting while a large folder is walked.
    bool fileListDragEvent(QEvent *event);

    // Adds dropped paths in the order given: a folder's tree file by file,
    // anything else as it is. One box names the folders below that were
    // left out for names that are no valid UTF-8.
    void dropPaths(const QStringList &paths);

    // Adds paths as a drop of them does, from the event loop right after:
    // the drop's own paths, and those the window was started with.
    void dropPathsLater(const QStringList &paths);

    // Whether dragged data names a local file, so that a drop adds something.
    static bool offersFileList(const QMimeData *data);

    // The local files dragged data names, in order, as paths held by their
    // bytes: its text/uri-list read as localFilesOfUriList reads it (the
    // raw bytes, so escapes of bytes that are no valid UTF-8 survive).
    static QStringList droppedFiles(const QMimeData *data);

    // The folder browser: the chosen folder, or the empty text when the user
    // cancelled or chose something that is not a folder.
    QString ChooseFolder(const QString &instruction, const QString &initialFolder);

    // The disk the folder scan and the drop read; tests stand in their own.
    void setFileSystem(folderwalk::FileSystem &fileSystem) { fileSystem_ = &fileSystem; }

    // The dialog's name buffer of the original: a selection whose folder and
    // names, each followed by a null character, hold more is refused.
    static constexpr int kFileNameBufferSize = 30000;

private:
    // Adds the files of a folder's tree; gives the folders the walk left out
    // for names that are no valid UTF-8.
    QStringList addFolderTree(const QString &folder, const QString &pattern);
    void tellOfUndecodableFolders(const QStringList &folders);
    void tellOfUnlistedFiles(const QString &folder);

    Window &window_;
    folderwalk::FileSystem *fileSystem_;
    // What the paths added from the event loop are posted to; they are not
    // added once the window, and with it this, is gone.
    QObject laterContext_;
};

// The texts the file sources show.
QString tooManyFilesMessage();
QString extensionPrompt();
// The box after a folder scan or a drop that left out folders whose names
// are no valid UTF-8, and the box after the file dialog when the picked
// files' folder holds drawings it could not show for such names.
QString undecodableFoldersMessage(const QStringList &folders);
QString unlistedFilesMessage(const QStringList &paths);

}  // namespace velmora
