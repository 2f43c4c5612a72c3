// The ways of filling the file list: the file dialog, the folder scan, drag
// and drop, and the shipped sample drawings.
#pragma once

#include <QString>
#include <QStringList>

class QEvent;
class QMimeData;

namespace velmora {

namespace filelist {
class FileSystem;
}

class MainWindow;

class FileSources {
public:
    explicit FileSources(MainWindow &window);

    void pushButton1Click();   // "Add Visio File(s)"
    void pushButton6Click();   // "Add All Visio File(s) In Folder"
    void pushButton10Click();  // "Load Sample/Example Files"

    // A drag entering, moving over or dropped on the file list. Returns
    // whether the event was handled. A drop is taken in at once and its
    // paths are added from the event loop right after, so the drag source
    // is not kept waiting while a large folder is walked.
    bool fileListDragEvent(QEvent *event);

    // Adds dropped paths in the order given: a folder's tree file by file,
    // anything else as it is.
    void dropPaths(const QStringList &paths);

    // Adds paths as a drop of them does, from the event loop right after:
    // the drop's own paths, and those the window was started with.
    void dropPathsLater(const QStringList &paths);

    // Whether dragged data is a list of local files (and nothing else).
    static bool offersFileList(const QMimeData *data);

    // The folder browser: the chosen folder, or the empty text when the user
    // cancelled or chose something that is not a folder.
    QString ChooseFolder(const QString &instruction, const QString &initialFolder);

    // The disk the folder scan and the drop read; tests stand in their own.
    void setFileSystem(filelist::FileSystem &fileSystem) { fileSystem_ = &fileSystem; }

    // The dialog's name buffer of the original: a selection whose folder and
    // names, each followed by a null character, hold more is refused.
    static constexpr int kFileNameBufferSize = 30000;

private:
    void addFolderTree(const QString &folder, const QString &pattern);

    MainWindow &window_;
    filelist::FileSystem *fileSystem_;
};

// The texts the file sources show.
QString tooManyFilesMessage();
QString extensionPrompt();

}  // namespace velmora
