// A drag source for the real-window tests, as a file manager is one: a
// small window titled "Drag source" at the given place on the screen; a
// mouse button pressed on it starts a drag of the text/uri-list read from
// a file, its bytes exactly as they are. The action the drop target last
// offered is printed when the button is let go ("dropped: copy",
// "dropped: ignore", ...). The target asks for the data only then, so the
// program goes on answering until it is ended.
//
//   drag_source URI_LIST_FILE X Y
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Source : public QWidget {
public:
    explicit Source(QByteArray uriList) : uriList_(std::move(uriList))
    {
        setWindowTitle(QStringLiteral("Drag source"));
        setFixedSize(120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        data->setData(QStringLiteral("text/uri-list"), uriList_);
        // Qt keeps the drag for the target's requests after exec() returns.
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        const char *name = action == Qt::CopyAction ? "copy" : action == Qt::MoveAction ? "move" : "ignore";
        std::printf("dropped: %s\n", name);
        std::fflush(stdout);
    }

private:
    QByteArray uriList_;
};

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: drag_source URI_LIST_FILE X Y\n");
        return 2;
    }
    QFile list(QFile::decodeName(argv[1]));
    if (!list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "drag_source: %s cannot be read\n", argv[1]);
        return 2;
    }
    Source source(list.readAll());
    source.move(std::atoi(argv[2]), std::atoi(argv[3]));
    source.show();
    return app.exec();
}
