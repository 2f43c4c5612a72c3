// The ways of filling the file list: the file dialog, the folder scan, drag
// and drop, and the shipped sample drawings.
#pragma once

class QEvent;

namespace velmora {

class MainWindow;

class FileSources {
public:
    explicit FileSources(MainWindow &window) : window_(window) {}

    void pushButton1Click();   // "Add Visio File(s)"
    void pushButton6Click();   // "Add All Visio File(s) In Folder"
    void pushButton10Click();  // "Load Sample/Example Files"

    // A drag entering, moving over or dropped on the file list. Returns
    // whether the event was handled.
    bool fileListDragEvent(QEvent *event);

private:
    MainWindow &window_;
};

}  // namespace velmora
