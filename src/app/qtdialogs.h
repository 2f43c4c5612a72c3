// The dialog interface on Qt: message boxes, the input box, file dialogs,
// the folder browser and the desktop's default applications.
#pragma once

#include "shell/dialogs.h"

class QWidget;

namespace velmora {

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    void message(const QString &text, const QString &title, MessageIcon icon) override;
    Answer question(const QString &text, const QString &title) override;
    Answer questionDefaultNo(const QString &text, const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) override;
    QStringList openFiles(const OpenFileRequest &request) override;
    std::optional<QString> saveFile(const SaveFileRequest &request) override;
    std::optional<QString> browseFolder(const QString &title, const QString &startFolder) override;
    bool openWithDesktop(const QUrl &url) override;

    // CR LF and bare CR become the line breaks Qt shows.
    static QString displayText(const QString &text);

    // A filter in the program's "Name (*.ext)|*.ext|" form as Qt's dialog
    // takes it, its patterns matching either letter case.
    static QString qtFilter(const QString &filter);

private:
    Answer ask(const QString &text, const QString &title, bool defaultNo);

    QWidget *parent_;
};

}  // namespace velmora
