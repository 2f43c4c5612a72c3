// Everything that asks the user something or hands something to the
// desktop goes through this interface: message boxes, questions, the input
// box, the file and folder dialogs and opening files or addresses with the
// desktop. The window uses the Qt implementation; tests script the answers.
//
// Texts are passed exactly as the program words them, with their CR LF or
// bare CR line breaks; only the Qt side turns those into line breaks.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmora {

enum class MessageIcon { None, Exclamation, Question, Information, Critical };
enum class Answer { Yes, No };

struct OpenFileRequest {
    QString title;
    QString filter;        // e.g. "Visio Files (*.vs*)"
    QString initialFolder;
    bool multiple = false;
};

struct SaveFileRequest {
    QString title;
    QString filter;
    // The path the dialog opens with: a file's (its folder shown, its name
    // filled in), a folder's (shown, no name filled in), or empty.
    QString initialName;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box with the OK button only.
    virtual void message(const QString &text, const QString &title, MessageIcon icon = MessageIcon::None) = 0;

    // A question with the Yes and No buttons.
    virtual Answer question(const QString &text, const QString &title) = 0;

    // A question with the Yes and No buttons whose default button is No, for
    // a Yes that cannot be undone: pressing Enter at once answers No. Where
    // no default button can be marked it is the plain question.
    virtual Answer questionDefaultNo(const QString &text, const QString &title) { return question(text, title); }

    // The input box: returns the text entered, or the empty text when the
    // user cancels (the two cannot be told apart, as on the original).
    virtual QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) = 0;

    // The open dialog: full paths in the order the dialog gives them; empty
    // when cancelled.
    virtual QStringList openFiles(const OpenFileRequest &request) = 0;

    // The save dialog: the chosen path, or nothing when cancelled.
    virtual std::optional<QString> saveFile(const SaveFileRequest &request) = 0;

    // The folder browser, opened at startFolder: the chosen folder, or
    // nothing when cancelled.
    virtual std::optional<QString> browseFolder(const QString &title, const QString &startFolder) = 0;

    // Opens a file, folder or web address with the desktop's default
    // application; never through a shell command line. Returns whether the
    // desktop accepted the request.
    virtual bool openWithDesktop(const QUrl &url) = 0;
};

}  // namespace velmora
