// The -o file, written whole or not at all. A regular file (or a new one) is
// written beside its final place under a temporary name and renamed over it
// only when every write, the flush to the disk and the close have gone
// well; otherwise the temporary file is removed and the old file stays byte
// for byte. The new file keeps the old one's permission bits, and its owner
// and group where the user may keep them; a symbolic link stays a link and
// the file it leads to is replaced. A file that exists and is not a regular
// one (a terminal, /dev/null, a FIFO) is written into as a shell
// redirection would, never replaced.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::cli {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // false: it cannot be written; error() says why.
    bool open(const QString &name);

    // Buffered; false once a write has failed.
    bool write(QByteArrayView bytes);

    // Puts the written bytes in place of the old file; false (old file kept,
    // temporary file gone) when any step fails.
    bool commit();

    // Drops what was written; the old file stays as it was.
    void discard();

    // The system's reason for the last failure.
    QString error() const { return error_; }

    // The descriptor written to, -1 when none.
    int descriptor() const { return fd_; }

private:
    bool fail(int error);
    bool writeRaw(const char *data, qsizetype size);
    bool flushBuffer();

    QByteArray target_;     // what is replaced in the end
    QByteArray temporary_;  // empty when writing straight into the target
    int fd_ = -1;
    QByteArray buffer_;
    bool failed_ = false;
    QString error_;
};

}  // namespace velmora::cli
