// Reading drawings ahead of a search run: the one read pipeline of the
// window's run and of the command line. While the run works through one
// drawing, worker threads read the next ones it announced, nearest first;
// taking one of them then gives what was read, waits for the worker still
// reading it, or reads it in the caller when no worker has started it.
// Reading ahead never changes what an open gives: what a worker read is
// handed over only while the file is still the one whose bytes it read (see
// drawing::FileIdentity); a drawing deleted, replaced or written since, or
// read before it existed, is read again in the caller, as it would have been
// without read-ahead.
//
// Bounded in threads, in how far ahead it reads and in memory: no further
// read starts while the drawings already read and not yet taken hold more
// than `bytes`. Announcing and taking happen on one thread (the run's);
// the readers run on the workers.
#pragma once

#include "drawing/drawing.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::search {

struct ReadAheadLimits {
    int threads = 0;   // worker threads; none reads nothing ahead
    int depth = 0;     // drawings announced after the one opened now
    qint64 bytes = 0;  // read drawings waiting to be taken, at most (roughly)

    // Drawings announced ahead per worker: deep enough that a few slow
    // drawings in a row do not leave the other workers idle.
    static constexpr int kAheadPerThread = 32;

    // One worker per core, kAheadPerThread drawings ahead per worker, 64 MiB
    // waiting.
    static ReadAheadLimits forThisMachine();
    bool enabled() const { return threads > 0 && depth > 0; }
};

class DrawingReadAhead {
public:
    using Reader = std::function<drawing::ReadResult(const QString &path)>;
    using Identify = std::function<std::optional<drawing::FileIdentity>(const QString &path)>;

    // reader reads one drawing (drawing::readDrawingFile unless given); it
    // runs on the workers and in the caller of take(). identify tells which
    // file a path names now (drawing::fileIdentity unless given); take()
    // compares it with the identity a worker's read carries.
    explicit DrawingReadAhead(ReadAheadLimits limits, Reader reader = {}, Identify identify = {});
    // Drops what waits and joins the workers after the reads under way.
    ~DrawingReadAhead();
    DrawingReadAhead(const DrawingReadAhead &) = delete;
    DrawingReadAhead &operator=(const DrawingReadAhead &) = delete;

    const ReadAheadLimits &limits() const { return limits_; }

    // The drawings about to be opened, nearest first: the one opened next,
    // then up to `depth` after it (the rest is ignored). Replaces what was
    // announced before: a drawing no longer announced is dropped, whether
    // it waits, is being read (its result is thrown away) or was not yet
    // started. An empty list drops everything and starts no further reads.
    void expect(const QStringList &paths);

    // Announces one more drawing after those announced, however many they
    // are (the caller bounds them): a run that takes its drawings in the
    // order it announces them.
    void announce(const QString &path);

    // Waits at most `longest` while a worker reads the drawing at path;
    // whether take() would now give it without waiting for a worker.
    bool waitFor(const QString &path, std::chrono::milliseconds longest) const;

    // The drawing at path, as the reader gives it now.
    drawing::ReadResult take(const QString &path);

    // What is under way, for tests and benchmarks.
    struct Status {
        int announced = 0;      // not yet taken: queued, being read or read
        int reading = 0;        // being read by a worker, dropped ones too
        int waiting = 0;        // read and not yet taken
        qint64 bytesWaiting = 0;
        long long started = 0;  // reads the workers started since construction
        long long stale = 0;    // reads handed over that take() read again
    };
    Status status() const;
    // Waits until no worker reads and none would start a read.
    void settle();

private:
    struct Slot;
    void startWorkers();
    void work();
    std::shared_ptr<Slot> nextToRead() const;

    const ReadAheadLimits limits_;
    const Reader reader_;
    const Identify identify_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::shared_ptr<Slot>> announced_;  // nearest first
    int reading_ = 0;
    qint64 bytesWaiting_ = 0;
    long long started_ = 0;
    long long stale_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Roughly the memory a read drawing (or its error) holds.
qint64 approximateBytes(const drawing::ReadResult &result);

}  // namespace velmora::search
