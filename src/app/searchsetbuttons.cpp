// The search-set list: "+" adds a set, "-" removes the chosen one, "Clr"
// empties the list and "Load" appends the lines of list files. After every
// change the whole list is stored under "FindSets", which start-up reads
// back.

#include "app/searchsetbuttons.h"

#include "folderwalk/pathhelpers.h"
#include "search/listfile.h"
#include "search/searchsets.h"
#include "shell/errortrap.h"
#include "shell/settings.h"

#include <QComboBox>

namespace velmora {
namespace {

const QString kFindSets = QStringLiteral("FindSets");

QStringList entriesOf(const QComboBox &combo)
{
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries << combo.itemText(i);
    return entries;
}

}  // namespace

void SearchSetButtons::storeFindSets(ErrorTrap &trap, int buildLine, int storeLine)
{
    QString stored;
    trap.step(buildLine, [&] { stored = search::joinFindSets(entriesOf(*window_.combo1())); });
    trap.step(storeLine, [&] { WriteSetting(kFindSets, stored); });
}

bool SearchSetButtons::hasEntries(ErrorTrap &trap, int line)
{
    bool any = true;
    trap.step(line, [&] { any = window_.combo1()->count() > 0; });
    return any;
}

void SearchSetButtons::appendSets(QComboBox &combo, const QStringList &sets)
{
    // A combo box chooses the first entry added to it when empty.
    const int chosen = combo.currentIndex();
    combo.addItems(sets);
    if (combo.currentIndex() != chosen)
        combo.setCurrentIndex(chosen);
}

void SearchSetButtons::pushButton12Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton12_Click")));

    QString answer;
    trap.step(100, [&] {
        answer = window_.dialogs().inputBox(QStringLiteral("Enter set:"), window_.applicationTitle(),
                                            QStringLiteral("search for this"));
    });
    // Cancel gives the empty answer, which adds nothing.
    if (!answer.isEmpty())
        trap.step(104, [&] { appendSets(*window_.combo1(), {answer}); });
    if (hasEntries(trap, 106))
        storeFindSets(trap, 110, 116);
}

void SearchSetButtons::pushButton14Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton14_Click")));

    trap.step(100, [&] {
        QComboBox &combo = *window_.combo1();
        if (combo.currentIndex() >= 0)
            combo.removeItem(combo.currentIndex());
    });
    storeFindSets(trap, 106, 112);
}

void SearchSetButtons::pushButton15Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton15_Click")));

    Answer answer = Answer::No;
    trap.step(100, [&] {
        answer = window_.dialogs().question(QStringLiteral("Are you sure you want to clear this list??"),
                                            window_.applicationTitle());
    });
    if (answer != Answer::Yes)
        return;
    trap.step(102, [&] { window_.combo1()->clear(); });
    trap.step(104, [&] { WriteSetting(kFindSets, QString()); });
}

void SearchSetButtons::pushButton16Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton16_Click")));
    Dialogs &dialogs = window_.dialogs();
    const QString &title = window_.applicationTitle();

    // The dialog opens with an empty name; what it returns is the name the
    // shared file dialog holds afterwards.
    QStringList chosen;
    trap.step(108, [&] {
        window_.commonDialogFileName().clear();
        OpenFileRequest request;
        request.title = QStringLiteral("Load List(s) - Hold Ctrl to select multiple list files");
        request.filter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
        request.multiple = true;
        chosen = dialogs.openFiles(request);
        window_.commonDialogFileName() = chosen.value(0);
    });
    if (chosen.isEmpty())
        return;

    trap.step(114, [&] { window_.setPointer(Pointer::Busy); });
    auto load = [&](int line, const QString &path) {
        trap.step(line, [&] { appendSets(*window_.combo1(), search::LoadListFile(path, dialogs, title)); });
    };
    if (chosen.size() == 1) {
        load(120, chosen.first());
    } else {
        // Several files come back in the dialog's order, each as a full path.
        for (const QString &name : std::as_const(chosen)) {
            QString path;
            trap.step(132, [&] { path = folderwalk::CleanPath(name); });
            load(134, path);
        }
    }
    if (hasEntries(trap, 138))
        storeFindSets(trap, 142, 148);
    trap.step(150, [&] { window_.setPointer(Pointer::Default); });
}

}  // namespace velmora
