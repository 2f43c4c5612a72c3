// The four buttons that manage the search-set list beside Combo1.
#pragma once

#include <QStringList>

class QComboBox;

namespace velmora {

class ErrorTrap;
class MainWindow;

class SearchSetButtons {
public:
    explicit SearchSetButtons(MainWindow &window) : window_(window) {}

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

    MainWindow &window_;
};

}  // namespace velmora
