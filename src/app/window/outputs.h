// What the user takes away from the results: the text file, the clipboard,
// the spreadsheet, and opening the drawings named in the rows.
#pragma once

namespace velmora {

class MainWindow;

class Outputs {
public:
    explicit Outputs(MainWindow &window) : window_(window) {}

    void pushButton3Click();   // "Open Selected File"
    void pushButton4Click();   // "Save Results As Text File"
    void pushButton8Click();   // "Copy Results To Clipboard"
    void pushButton11Click();  // "Open All Files"
    void pushButton13Click();  // "Save Results As Excel File"

private:
    MainWindow &window_;
};

}  // namespace velmora
