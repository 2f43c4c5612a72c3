/*
 * Declares QtDialogs inside velmora, with dialogs.h included ahead of it.
 */
#pragma once
#include "dialogs.h"
namespace velmora {
class QtDialogs;
}
