/*
 * Gives SearchSetButtons its four click handlers, each with a body that returns at once.
 */
#include "searchsetbuttons.h"

#include "mainwindow.h"

namespace velmora {

void SearchSetButtons::pushButton12Click() {}
void SearchSetButtons::pushButton14Click() {}
void SearchSetButtons::pushButton15Click() {}
void SearchSetButtons::pushButton16Click() {}

}  // namespace velmora
