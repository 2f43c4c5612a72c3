// The four buttons that manage the search-set list beside Combo1.
#pragma once

#include "app/handlerwindow.h"

#include <QStringList>

class QComboBox;

namespace velmora {

class ErrorTrap;

class SearchSetButtons {
public:
    // What the search-set buttons reach of the window.
    class Window : public virtual HandlerWindow {
    public:
        // The search-set list.
        virtual QComboBox *combo1() const = 0;
        // The shared file dialog's name, which "Load" sets.
        virtual QString &commonDialogFileName() = 0;

    protected:
        ~Window() = default;
    };

    explicit SearchSetButtons(Window &window) : window_(window) {}

    void pushButton12Click();  // "+"
    void pushButton14Click();  // "-"
    void pushButton15Click();  // "Clr"
    void pushButton16Click();  // "Load"

    // Appends sets to the list in Combo1 and leaves the choice as it was:
    // none until the user picks one, so "-" removes nothing before that.
    static void appendSets(QComboBox &combo, const QStringList &sets);

private:
    // Stores the whole list under "FindSets": built in the step numbered
    // buildLine, stored in storeLine.
    void storeFindSets(ErrorTrap &trap, int buildLine, int storeLine);
    // Whether the list holds entries; true when that cannot be told, so the
    // steps it guards still run.
    bool hasEntries(ErrorTrap &trap, int line);

    Window &window_;
};

}  // namespace velmora
