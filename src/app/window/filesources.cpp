/*
 * Each file-source button handler here does nothing, and every drag event goes unhandled.
 */
#include "filesources.h"

#include "mainwindow.h"

namespace velmora {

void FileSources::pushButton1Click() {}
void FileSources::pushButton6Click() {}
void FileSources::pushButton10Click() {}
bool FileSources::fileListDragEvent(QEvent *) { return false; }

}  // namespace velmora
