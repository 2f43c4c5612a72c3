// The desktop's clipboard behind the results' clipboard interface.
#pragma once

#include "results/textexport.h"

namespace velmora {

// Needs a QGuiApplication; without one every call fails.
class SystemClipboard : public results::Clipboard {
public:
    bool clear() override;
    bool setText(const QString &text) override;
};

}  // namespace velmora
