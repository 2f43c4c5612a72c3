// The sample drawings that ship in the Samples folder beside the program.
// Their list is taken once, at the first start, and kept scrambled in the
// setting Snapshot; the "Load Sample/Example Files" button adds them.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora {
class Dialogs;
}

namespace velmora::filelist {

class FileListModel;

inline constexpr const char *kScrambleKey = "quillarn";

// The keyed shift over Windows-1252 codes and its inverse: each code c
// with the key's next code k becomes c + k, less 255 when above 255
// (UnscrambleText: c - k, plus 255 when below 1). Codes 1 to 255 come back
// exactly. Both yield to the message loop once per character.
QString ScrambleText(const QString &text, const QString &key);
QString UnscrambleText(const QString &text, const QString &key);

// The sample list in plain form: programFolder/Samples/name for every file
// ListFolderFiles finds there (hidden ones included), joined by "|".
//
// The scramble works on Windows-1252 codes, which cannot hold every
// character a folder name may have; a path is therefore written with "%",
// "|" and every character outside the code page as %XX escapes of its
// UTF-8 bytes, so any program folder survives the round trip.
QString sampleListText(const QString &programFolder);

// The paths of a plain sample list, escapes undone.
QStringList samplePaths(const QString &listText);

// Builds the sample list and stores it scrambled in Snapshot.
void BuildSampleList(const QString &programFolder);

// Adds the stored samples that exist and are not listed yet to fileList,
// then asks whether to open the Samples folder and on Yes hands it to the
// desktop. Errors (the settings store, for one) go to the caller.
void LoadSampleFiles(FileListModel &fileList, Dialogs &dialogs, const QString &title, const QString &programFolder);

// The question LoadSampleFiles asks.
QString openSamplesQuestion();

}  // namespace velmora::filelist
