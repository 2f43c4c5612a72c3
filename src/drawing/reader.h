// The seam between the engine's front door (format recognition, file
// loading) and the readers, one per file format family.
#pragma once

#include "drawing/drawing.h"

#include <QByteArrayView>
#include <QString>

#include <stdexcept>

namespace velmora::drawing {

// Raised inside a reader; readDrawingFile/readDrawingData turn it into a
// ReadResult, so it never leaves the engine.
class ReadError : public std::runtime_error {
public:
    ReadError(ReadStatus status, const QString &message)
        : std::runtime_error(message.toStdString()), status_(status), message_(message) {}

    ReadStatus status() const { return status_; }
    const QString &message() const { return message_; }

private:
    ReadStatus status_;
    QString message_;
};

[[noreturn]] inline void damaged(const QString &message) { throw ReadError(ReadStatus::Damaged, message); }
[[noreturn]] inline void tooLarge(const QString &message) { throw ReadError(ReadStatus::TooLarge, message); }

class DrawingReader {
public:
    virtual ~DrawingReader() = default;

    // A short name of the format family, for messages and tests.
    virtual const char *formatName() const = 0;

    // Whether the file's content looks like this reader's format. Looks at
    // the content only, never at a file name.
    virtual bool recognises(QByteArrayView data) const = 0;

    // Reads the whole drawing, with what `options` asks for beyond text.
    // Throws ReadError when it cannot be read in full.
    virtual Drawing read(QByteArrayView data, const ReadOptions &options) const = 0;
};

}  // namespace velmora::drawing
