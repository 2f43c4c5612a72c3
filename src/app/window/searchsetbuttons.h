// The four buttons that manage the search-set list beside Combo1.
#pragma once

namespace velmora {

class MainWindow;

class SearchSetButtons {
public:
    explicit SearchSetButtons(MainWindow &window) : window_(window) {}

    void pushButton12Click();  // "+"
    void pushButton14Click();  // "-"
    void pushButton15Click();  // "Clr"
    void pushButton16Click();  // "Load"

private:
    MainWindow &window_;
};

}  // namespace velmora
