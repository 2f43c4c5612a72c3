// The four buttons that manage the search-set list beside Combo1.
#pragma once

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
