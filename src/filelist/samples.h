// The sample drawings that ship in the Samples folder beside the program.
// Their list is taken once, at the first start, and kept scrambled in the
// setting Snapshot.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::filelist {

inline constexpr const char *kScrambleKey = "quillarn";

// The keyed shift over Windows-1252 codes (1 to 255) and its inverse.
QString ScrambleText(const QString &text, const QString &key);
QString UnscrambleText(const QString &text, const QString &key);

// The sample files' full paths joined by "|": programFolder/Samples/name for
// every file of that folder, in the file system's order.
QString sampleListText(const QString &programFolder);

// Builds the sample list and stores it scrambled in Snapshot.
void BuildSampleList(const QString &programFolder);

}  // namespace velmora::filelist
