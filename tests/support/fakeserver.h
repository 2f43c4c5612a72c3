// An automation server for window tests: drawings are described in memory,
// and the server counts every instance and document it hands out, so tests
// can see that each one was closed and quit.
#pragma once

#include "search/automation.h"
#include "shell/apperror.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace velmora::testing {

struct FakePage {
    QString name;
    // One entry per top-level shape; nothing means its text cannot be read.
    std::vector<std::optional<QString>> shapes;
};
using FakeDrawing = std::vector<FakePage>;

// FakeServer hands a reference to itself to every application, documents collection and document
// it makes, so it must outlive all of them.
class FakeServer : public search::AutomationServer {
public:
    std::map<QString, FakeDrawing> drawings;  // a path not listed cannot be opened
    bool canCreate = true;
    bool userInstanceRunning = false;

    // created counts only successful createInstance calls; live goes up with it and down once per
    // counted application on its first quit, so zero means every created instance was quit.
    int created = 0;
    int live = 0;  // created and not yet quit
    // Raised by every close(), so a document closed twice counts twice.
    int closedDocuments = 0;
    // Every path passed to open, in call order, including paths that then fail.
    QStringList opened;
    // Called when a document is opened, with the path, before it is read.
    std::function<void(const QString &)> onOpen;

    std::shared_ptr<search::AutomationApplication> createInstance() override;
    std::shared_ptr<search::AutomationApplication> attachRunning() override;
};

namespace fake_detail {

class Characters : public search::AutomationCharacters {
public:
    explicit Characters(QString text) : text_(std::move(text)) {}
    // The length in UTF-16 code units, as QString counts them.
    int charCount() const override { return int(text_.size()); }
    QString text() const override { return text_; }

private:
    QString text_;
};

class Shape : public search::AutomationShape {
public:
    explicit Shape(std::optional<QString> text) : text_(std::move(text)) {}
    std::shared_ptr<search::AutomationCharacters> characters() const override
    {
        // An unreadable shape still counts in its page's shape count; the failure comes only when
        // its text is asked for.
        if (!text_)
            throw errors::automation(QStringLiteral("The shape's text cannot be read."));
        return std::make_shared<Characters>(*text_);
    }

private:
    std::optional<QString> text_;
};

class Shapes : public search::AutomationShapes {
public:
    // Keeps its own copy of the page, so it stays valid after the Page that made it is gone.
    explicit Shapes(const FakePage &page) : page_(page) {}
    int count() const override { return int(page_.shapes.size()); }
    std::shared_ptr<search::AutomationShape> item(int index) const override
    {
        // Indexes start at 1, as in the automation collections; 0 or anything past count() makes
        // at() throw std::out_of_range.
        return std::make_shared<Shape>(page_.shapes.at(std::size_t(index - 1)));
    }

private:
    FakePage page_;
};

class Page : public search::AutomationPage {
public:
    explicit Page(FakePage page) : page_(std::move(page)) {}
    QString name() const override { return page_.name; }
    std::shared_ptr<search::AutomationShapes> shapes() const override { return std::make_shared<Shapes>(page_); }

private:
    FakePage page_;
};

class Pages : public search::AutomationPages {
public:
    explicit Pages(FakeDrawing drawing) : drawing_(std::move(drawing)) {}
    int count() const override { return int(drawing_.size()); }
    std::shared_ptr<search::AutomationPage> item(int index) const override
    {
        // Also 1-based; an index outside 1..count() throws std::out_of_range from at().
        return std::make_shared<Page>(drawing_.at(std::size_t(index - 1)));
    }

private:
    FakeDrawing drawing_;
};

class Document : public search::AutomationDocument {
public:
    Document(FakeServer &server, FakeDrawing drawing) : server_(server), drawing_(std::move(drawing)) {}
    std::shared_ptr<search::AutomationPages> pages() const override { return std::make_shared<Pages>(drawing_); }
    // Only counts the close; the document's pages can still be read afterwards.
    void close() override { ++server_.closedDocuments; }

private:
    FakeServer &server_;
    FakeDrawing drawing_;
};

class Documents : public search::AutomationDocuments {
public:
    explicit Documents(FakeServer &server) : server_(server) {}
    std::shared_ptr<search::AutomationDocument> open(const QString &path) override
    {
        // The path is recorded and onOpen runs before the lookup, so a hook sees failing paths too
        // and can still add or remove an entry in drawings for this very open.
        server_.opened << path;
        if (server_.onOpen)
            server_.onOpen(path);
        const auto found = server_.drawings.find(path);
        if (found == server_.drawings.end())
            throw errors::automation(path + QStringLiteral(": the file is not a drawing"));
        // The document copies the drawing as it stands now, so later edits to drawings do not
        // reach it.
        return std::make_shared<Document>(server_, found->second);
    }

private:
    FakeServer &server_;
};

class Application : public search::AutomationApplication {
public:
    Application(FakeServer &server, QString name, bool counted)
        : server_(server), name_(std::move(name)), counted_(counted)
    {
    }
    QString name() const override { return name_; }
    void setVisible(bool) override {}
    std::shared_ptr<search::AutomationDocuments> documents() override { return std::make_shared<Documents>(server_); }
    void quit() override
    {
        // The quit_ flag makes a repeated quit lower live only once; an attached instance
        // (counted_ false) never changes it.
        if (counted_ && !quit_)
            --server_.live;
        quit_ = true;
    }

private:
    FakeServer &server_;
    QString name_;
    bool counted_;
    bool quit_ = false;
};

}  // namespace fake_detail

inline std::shared_ptr<search::AutomationApplication> FakeServer::createInstance()
{
    // A refused creation throws before created or live change.
    if (!canCreate)
        throw AppError(429, QStringLiteral("ActiveX component can't create object"));
    ++created;
    ++live;
    return std::make_shared<fake_detail::Application>(*this, QStringLiteral("Velmora drawing engine"), true);
}

inline std::shared_ptr<search::AutomationApplication> FakeServer::attachRunning()
{
    // With no user instance running, the caller gets nullptr rather than an exception.
    if (!userInstanceRunning)
        return nullptr;
    // The user's own instance is not counted.
    return std::make_shared<fake_detail::Application>(*this, QStringLiteral("Microsoft Visio"), false);
}

}  // namespace velmora::testing
