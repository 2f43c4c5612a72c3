#include "outputs.h"

#include "mainwindow.h"

namespace velmora {

void Outputs::pushButton3Click() {}
void Outputs::pushButton4Click() {}
void Outputs::pushButton8Click() {}
void Outputs::pushButton11Click() {}
void Outputs::pushButton13Click() {}

}  // namespace velmora
