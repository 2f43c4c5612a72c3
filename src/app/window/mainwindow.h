/*
 * Declares the top-level widget, which keeps a reference to the dialogs.
 */
#pragma once
#include <QWidget>
#include "dialogs.h"
namespace velmora {
class MainWindow : public QWidget { Q_OBJECT public: explicit MainWindow(Dialogs &d) : dialogs_(d) {} void load() {} private: Dialogs &dialogs_; };
}
