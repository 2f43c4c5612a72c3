// Access to the real drawings beside the project (../shared/corpus). Tests
// that use them skip cleanly when the folder is absent.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::testing {

// The corpus folder, or the empty text when it is not there.
QString corpusDir();

// The files of corpus subfolder `sub` ("real" or "broken") whose names end in
// one of the suffixes (any case), sorted by name.
QStringList corpusFiles(const QString &sub, const QStringList &suffixes);

}  // namespace velmora::testing

// Skips the current test when the corpus is absent.
#define VELMORA_REQUIRE_CORPUS()                                              \
    do {                                                                      \
        if (::velmora::testing::corpusDir().isEmpty())                        \
            GTEST_SKIP() << "the drawing corpus (../shared/corpus) is absent"; \
    } while (0)
