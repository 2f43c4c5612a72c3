/*
 * Exposes a drawing read by the engine through the automation object tree: application, documents,
 * document, pages, page, shapes, shape, characters. Opening a path takes its read result from the
 * shared read-ahead and wraps the drawing in a const shared_ptr. Pages and shapes are handed out
 * through aliasing shared_ptrs that point at one element while owning the whole drawing. The
 * application's quit flag is read by reference from its documents collection, which keeps the
 * application alive for that reason. Every collection is indexed from 1.
 */
#include "search/engineserver.h"

#include "common/nativepath.h"
#include "drawing/drawing.h"
#include "search/shapewalk.h"
#include "shell/apperror.h"

namespace velmora::search {
namespace {

using drawing::Drawing;

// The objects below share ownership of the drawing they came from, so a
// page or shape stays valid even after its document was closed, as the
// references of an automation client would.
class EngineCharacters : public AutomationCharacters {
public:
    explicit EngineCharacters(std::shared_ptr<const drawing::Shape> shape) : shape_(std::move(shape)) {}
    // Counts UTF-16 units, so a character outside the BMP counts as 2.
    int charCount() const override { return int(shape_->text.size()); }
    QString text() const override { return shape_->text; }

private:
    std::shared_ptr<const drawing::Shape> shape_;
};

class EngineShape : public AutomationShape {
public:
    explicit EngineShape(std::shared_ptr<const drawing::Shape> shape)
        : characters_(std::make_shared<EngineCharacters>(std::move(shape)))
    {
    }
    // The search run asks for a shape's characters more than once.
    std::shared_ptr<AutomationCharacters> characters() const override { return characters_; }

private:
    std::shared_ptr<AutomationCharacters> characters_;
};

// A page's Shapes collection: the shapes a search of the page walks, group
// members aside, as the window's run searches them.
class EngineShapes : public AutomationShapes {
public:
    explicit EngineShapes(std::shared_ptr<const drawing::Page> page) : page_(std::move(page))
    {
        // The pointers go into *page_, which this object holds and never changes, so they stay
        // valid as long as it lives.
        forEachSearchedShape(*page_, false, [this](const drawing::Shape &shape) {
            shapes_.push_back(&shape);
            return true;
        });
    }
    int count() const override { return int(shapes_.size()); }
    std::shared_ptr<AutomationShape> item(int index) const override
    {
        // Indices are 1-based: with 3 shapes, item(3) gives shapes_[2], while 0 and 4 throw.
        if (index < 1 || index > count())
            throw errors::invalidArgument();
        // The aliasing constructor shares ownership of the page, and through it of the drawing,
        // while pointing at the one shape.
        return std::make_shared<EngineShape>(
            std::shared_ptr<const drawing::Shape>(page_, shapes_[std::size_t(index - 1)]));
    }

private:
    std::shared_ptr<const drawing::Page> page_;
    std::vector<const drawing::Shape *> shapes_;
};

class EnginePage : public AutomationPage {
public:
    explicit EnginePage(std::shared_ptr<const drawing::Page> page) : page_(std::move(page)) {}
    QString name() const override { return page_->name; }
    std::shared_ptr<AutomationShapes> shapes() const override { return std::make_shared<EngineShapes>(page_); }

private:
    std::shared_ptr<const drawing::Page> page_;
};

class EnginePages : public AutomationPages {
public:
    explicit EnginePages(std::shared_ptr<const Drawing> drawing) : drawing_(std::move(drawing)) {}
    int count() const override { return int(drawing_->pages.size()); }
    std::shared_ptr<AutomationPage> item(int index) const override
    {
        if (index < 1 || index > count())
            throw errors::invalidArgument();
        // Points at one element of the pages vector while owning the whole drawing, so the page
        // outlives a later close() of its document.
        return std::make_shared<EnginePage>(
            std::shared_ptr<const drawing::Page>(drawing_, &drawing_->pages[std::size_t(index - 1)]));
    }

private:
    std::shared_ptr<const Drawing> drawing_;
};

class EngineDocument : public AutomationDocument {
public:
    explicit EngineDocument(std::shared_ptr<const Drawing> drawing) : drawing_(std::move(drawing)) {}
    std::shared_ptr<AutomationPages> pages() const override
    {
        // Only this object loses the drawing on close(); pages, shapes and characters obtained
        // before keep their own ownership and still answer.
        if (!drawing_)
            throw errors::automation(QStringLiteral("The document is closed."));
        return std::make_shared<EnginePages>(drawing_);
    }
    void close() override { drawing_.reset(); }

private:
    std::shared_ptr<const Drawing> drawing_;
};

class EngineDocuments : public AutomationDocuments {
public:
    // quit_ refers to the owning application's flag, which stays alive because the deleter built
    // in documents() holds that application.
    EngineDocuments(const bool &quitFlag, DrawingReadAhead &readAhead) : quit_(quitFlag), readAhead_(readAhead) {}
    std::shared_ptr<AutomationDocument> open(const QString &path) override
    {
        if (quit_)
            throw errors::automation(QStringLiteral("The application instance has quit."));
        drawing::ReadResult result = readAhead_.take(path);
        // A failed read becomes an automation error whose message is the displayed path, ": ", and
        // the reader's message.
        if (!result.ok())
            throw errors::automation(common::displayPath(path) + QStringLiteral(": ") + result.message);
        // Each open builds a new document with its own ownership of the drawing it took.
        return std::make_shared<EngineDocument>(std::make_shared<const Drawing>(std::move(result.drawing)));
    }

private:
    const bool &quit_;
    DrawingReadAhead &readAhead_;
};

class EngineApplication : public AutomationApplication,
                          public std::enable_shared_from_this<EngineApplication> {
public:
    explicit EngineApplication(std::shared_ptr<DrawingReadAhead> readAhead) : readAhead_(std::move(readAhead)) {}
    QString name() const override { return QStringLiteral("Velmora drawing engine"); }
    // Has no effect on this engine.
    void setVisible(bool) override {}
    std::shared_ptr<AutomationDocuments> documents() override
    {
        // The collection keeps its instance alive as long as it is held.
        auto self = shared_from_this();
        return std::shared_ptr<AutomationDocuments>(new EngineDocuments(quit_, *readAhead_),
                                                    [self](EngineDocuments *docs) { delete docs; });
    }
    // Only later open() calls see the flag; documents already open keep working.
    void quit() override { quit_ = true; }

private:
    bool quit_ = false;
    std::shared_ptr<DrawingReadAhead> readAhead_;
};

}  // namespace

// Delegates with the machine's limits and an empty reader.
EngineServer::EngineServer() : EngineServer(ReadAheadLimits::forThisMachine()) {}

EngineServer::EngineServer(ReadAheadLimits limits, DrawingReadAhead::Reader reader)
    : readAhead_(std::make_shared<DrawingReadAhead>(limits, std::move(reader)))
{
}

EngineServer::~EngineServer() = default;

std::shared_ptr<AutomationApplication> EngineServer::createInstance()
{
    return std::make_shared<EngineApplication>(readAhead_);
}

int EngineServer::readAheadDepth() const
{
    // Disabled limits report a depth of 0, whatever depth they hold.
    return readAhead_->limits().enabled() ? readAhead_->limits().depth : 0;
}

void EngineServer::expectOpens(const QStringList &paths)
{
    readAhead_->expect(paths);
}

}  // namespace velmora::search
