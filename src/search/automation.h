// The drawing automation interface: the small object model the search run
// and the start-up check talk to (an application instance, its documents,
// pages, shapes and their characters). The built-in drawing engine serves
// it; another engine can plug in behind the same classes.
//
// Every operation may throw velmora::AppError; its description is what the
// application error box shows.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::search {

class AutomationCharacters {
public:
    virtual ~AutomationCharacters() = default;
    // The text length in UTF-16 code units.
    virtual int charCount() const = 0;
    virtual QString text() const = 0;
};

class AutomationShape {
public:
    virtual ~AutomationShape() = default;
    virtual std::shared_ptr<AutomationCharacters> characters() const = 0;
};

class AutomationShapes {
public:
    virtual ~AutomationShapes() = default;
    virtual int count() const = 0;
    // index counts from 1, like the automation collections.
    virtual std::shared_ptr<AutomationShape> item(int index) const = 0;
};

class AutomationPage {
public:
    virtual ~AutomationPage() = default;
    virtual QString name() const = 0;
    virtual std::shared_ptr<AutomationShapes> shapes() const = 0;
};

class AutomationPages {
public:
    virtual ~AutomationPages() = default;
    virtual int count() const = 0;
    virtual std::shared_ptr<AutomationPage> item(int index) const = 0;
};

class AutomationDocument {
public:
    virtual ~AutomationDocument() = default;
    virtual std::shared_ptr<AutomationPages> pages() const = 0;
    virtual void close() = 0;
};

class AutomationDocuments {
public:
    virtual ~AutomationDocuments() = default;
    virtual std::shared_ptr<AutomationDocument> open(const QString &path) = 0;
};

class AutomationApplication {
public:
    virtual ~AutomationApplication() = default;
    virtual QString name() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual std::shared_ptr<AutomationDocuments> documents() = 0;
    virtual void quit() = 0;
};

// Where application instances come from.
class AutomationServer {
public:
    virtual ~AutomationServer() = default;
    // A fresh instance of its own; throws when none can be created.
    virtual std::shared_ptr<AutomationApplication> createInstance() = 0;
    // An instance the user already has running, or null when there is none.
    virtual std::shared_ptr<AutomationApplication> attachRunning() = 0;

    // Reading ahead. A run may announce the documents it opens next: the
    // one it opens now, then up to readAheadDepth() after it. The server may
    // read them on other threads meanwhile; opening one gives what an open
    // gives, read at most readAheadDepth() announcements earlier. Each
    // announcement replaces the last; an empty one drops everything and
    // starts no further reads. A server that does not read ahead has depth 0
    // and ignores announcements; they never throw.
    virtual int readAheadDepth() const { return 0; }
    virtual void expectOpens(const QStringList &paths) { (void)paths; }
};

}  // namespace velmora::search
