// A dialog interface for tests: every call is recorded, and answers come
// from queues the test fills (a question with no answer queued says No, an
// input box with none returns the empty text, file dialogs cancel).
#pragma once

#include "shell/dialogs.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::testing {

struct DialogCall {
    enum Kind { Message, Question, QuestionDefaultNo, InputBox, OpenFiles, SaveFile, BrowseFolder, OpenWithDesktop };
    Kind kind;
    QString text;   // message, question or prompt; the title of a file dialog; the URL opened
    QString title;
    MessageIcon icon = MessageIcon::None;
    QString detail;  // the default text, filter or start folder
};

class ScriptedDialogs : public Dialogs {
public:
    std::deque<Answer> answers;
    std::deque<QString> inputs;
    std::deque<QStringList> openResults;
    std::deque<std::optional<QString>> saveResults;
    std::deque<std::optional<QString>> folderResults;
    bool desktopAccepts = true;
    // Runs inside a message box, as the user's other clicks would while it is open.
    std::function<void(const DialogCall &)> onCall;

    std::vector<DialogCall> calls;

    void message(const QString &text, const QString &title, MessageIcon icon) override
    {
        record({DialogCall::Message, text, title, icon, {}});
    }
    Answer question(const QString &text, const QString &title) override
    {
        record({DialogCall::Question, text, title, MessageIcon::None, {}});
        return take(answers, Answer::No);
    }
    Answer questionDefaultNo(const QString &text, const QString &title) override
    {
        record({DialogCall::QuestionDefaultNo, text, title, MessageIcon::None, {}});
        return take(answers, Answer::No);
    }
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        record({DialogCall::InputBox, prompt, title, MessageIcon::None, defaultText});
        return take(inputs, QString());
    }
    QStringList openFiles(const OpenFileRequest &request) override
    {
        record({DialogCall::OpenFiles, request.title, {}, MessageIcon::None, request.filter});
        return take(openResults, QStringList());
    }
    std::optional<QString> saveFile(const SaveFileRequest &request) override
    {
        record({DialogCall::SaveFile, request.title, {}, MessageIcon::None, request.filter});
        return take(saveResults, std::optional<QString>());
    }
    std::optional<QString> browseFolder(const QString &title, const QString &startFolder) override
    {
        record({DialogCall::BrowseFolder, title, {}, MessageIcon::None, startFolder});
        return take(folderResults, std::optional<QString>());
    }
    bool openWithDesktop(const QUrl &url) override
    {
        record({DialogCall::OpenWithDesktop, url.toString(), {}, MessageIcon::None, {}});
        return desktopAccepts;
    }

    // The texts of the message boxes shown so far.
    QStringList messages() const
    {
        QStringList texts;
        for (const DialogCall &call : calls) {
            if (call.kind == DialogCall::Message)
                texts << call.text;
        }
        return texts;
    }

private:
    void record(const DialogCall &call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call);
    }
    template <class T>
    static T take(std::deque<T> &queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};

}  // namespace velmora::testing
