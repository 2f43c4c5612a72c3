/*
 * Keeps the announced paths as a queue of shared slots, each moving from queued to reading to read
 * or failed, under one mutex and one condition variable. expect and announce fill the queue and
 * start the workers; each worker takes the nearest queued slot, reads it outside the lock and
 * stores the result. take removes the slot, waits for a read under way, and hands the result over
 * only when the file identity still matches, otherwise reading in the caller. bytesWaiting_ sums
 * the stored results to bound memory.
 */
#include "search/readahead.h"

#include <QHash>
#include <QThread>

#include <algorithm>

namespace velmora::search {

// Shared between the queue and a worker, so a read can finish after its slot has left the queue.
struct DrawingReadAhead::Slot {
    enum class State { Queued, Reading, Read, Failed };
    QString path;
    State state = State::Queued;
    // Set when the slot leaves the queue untaken; the worker then frees its result instead of
    // storing it.
    bool dropped = false;
    drawing::ReadResult result;
    qint64 bytes = 0;
};

namespace {

qint64 textBytes(const QString &text)
{
    // Two bytes per UTF-16 unit: a 3-unit name counts 6.
    return qint64(text.size()) * qint64(sizeof(QChar));
}

qint64 shapeBytes(const drawing::Shape &shape)
{
    qint64 bytes = qint64(sizeof shape) + textBytes(shape.text) + textBytes(shape.name);
    for (const drawing::ShapeDataRow &row : shape.data)
        bytes += qint64(sizeof row) + textBytes(row.name) + textBytes(row.label) + textBytes(row.value);
    for (const drawing::UserCell &cell : shape.user)
        bytes += qint64(sizeof cell) + textBytes(cell.name) + textBytes(cell.value);
    for (const drawing::Hyperlink &link : shape.links) {
        bytes += qint64(sizeof link) + textBytes(link.description) + textBytes(link.address)
            + textBytes(link.subAddress);
    }
    // Members count recursively, so a group's total includes every nested member.
    for (const drawing::Shape &member : shape.members)
        bytes += shapeBytes(member);
    return bytes;
}

}  // namespace

qint64 approximateBytes(const drawing::ReadResult &result)
{
    qint64 bytes = qint64(sizeof result) + textBytes(result.message);
    for (const drawing::Page &page : result.drawing.pages) {
        bytes += qint64(sizeof page) + textBytes(page.name);
        for (const drawing::Shape &shape : page.shapes)
            bytes += shapeBytes(shape);
    }
    return bytes;
}

ReadAheadLimits ReadAheadLimits::forThisMachine()
{
    const int cores = std::max(1, QThread::idealThreadCount());
    // With 8 cores: 8 threads, depth 256, and 64 << 20 = 67108864 bytes waiting.
    return {cores, kAheadPerThread * cores, qint64(64) << 20};
}

// Empty functions are replaced by the drawing library's reader and identity, so both are always
// callable.
DrawingReadAhead::DrawingReadAhead(ReadAheadLimits limits, Reader reader, Identify identify)
    : limits_(limits),
      reader_(reader ? std::move(reader) : Reader([](const QString &path) { return drawing::readDrawingFile(path); })),
      identify_(identify ? std::move(identify) : Identify([](const QString &path) { return drawing::fileIdentity(path); }))
{
}

DrawingReadAhead::~DrawingReadAhead()
{
    {
        const std::lock_guard lock(mutex_);
        // Reads under way still finish; their slots are dropped, so the results are freed before
        // the worker returns.
        stopping_ = true;
        for (const auto &slot : announced_)
            slot->dropped = true;
        announced_.clear();
    }
    changed_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void DrawingReadAhead::startWorkers()
{
    // Workers start on the first announcement and never exceed limits_.threads; later calls add
    // none.
    while (int(workers_.size()) < limits_.threads)
        workers_.emplace_back([this] { work(); });
}

void DrawingReadAhead::expect(const QStringList &paths)
{
    if (!limits_.enabled())
        return;
    std::deque<std::shared_ptr<Slot>> previous;
    // Results dropped here are freed after the lock is given back.
    std::vector<std::shared_ptr<Slot>> unused;
    {
        const std::lock_guard lock(mutex_);
        previous.swap(announced_);
        // With depth 2 and five paths, three slots: the next drawing and two after it.
        const qsizetype count = std::min<qsizetype>(paths.size(), qsizetype(limits_.depth) + 1);
        // Each path's slots, in order: the same drawing announced again
        // keeps what was done for it, and a path listed twice has a slot
        // for each time. Filled last first, so the next to keep is at the
        // back.
        QHash<QString, std::vector<std::size_t>> slotsOf;
        // Walking backwards puts each path's earliest index at the back: a path at slots 1 and 4
        // gets {4, 1}, so the first reuse takes 1.
        for (std::size_t k = previous.size(); k-- > 0;)
            slotsOf[previous[k]->path].push_back(k);
        for (qsizetype i = 0; i < count; ++i) {
            const auto kept = slotsOf.find(paths[i]);
            if (kept != slotsOf.end() && !kept->empty()) {
                // A reused slot keeps its state, so a read under way or done is not repeated; the
                // moved-from entry becomes null and is skipped below.
                announced_.push_back(std::move(previous[kept->back()]));
                kept->pop_back();
                continue;
            }
            auto slot = std::make_shared<Slot>();
            slot->path = paths[i];
            announced_.push_back(std::move(slot));
        }
        for (auto &slot : previous) {
            if (!slot)
                continue;
            slot->dropped = true;
            // Only stored results are in bytesWaiting_; a slot still Reading adds nothing later,
            // because its worker sees dropped.
            if (slot->state == Slot::State::Read)
                bytesWaiting_ -= slot->bytes;
            unused.push_back(std::move(slot));
        }
        if (!announced_.empty())
            startWorkers();
    }
    changed_.notify_all();
}

void DrawingReadAhead::announce(const QString &path)
{
    if (!limits_.enabled())
        return;
    {
        const std::lock_guard lock(mutex_);
        auto slot = std::make_shared<Slot>();
        slot->path = path;
        announced_.push_back(std::move(slot));
        startWorkers();
    }
    changed_.notify_one();
}

bool DrawingReadAhead::waitFor(const QString &path, std::chrono::milliseconds longest) const
{
    std::unique_lock lock(mutex_);
    const auto found = std::find_if(announced_.begin(), announced_.end(),
                                    [&](const auto &slot) { return slot->path == path; });
    // An unannounced path is read by take in the caller, so there is nothing to wait for.
    if (found == announced_.end())
        return true;
    const std::shared_ptr<Slot> slot = *found;
    // Queued, Read and Failed give true at once, since take then needs no worker; only a Reading
    // slot is waited on, and a timeout gives false.
    return changed_.wait_for(lock, longest, [&] { return slot->state != Slot::State::Reading; });
}

drawing::ReadResult DrawingReadAhead::take(const QString &path)
{
    std::unique_lock lock(mutex_);
    const auto found = std::find_if(announced_.begin(), announced_.end(),
                                    [&](const auto &slot) { return slot->path == path; });
    // A queued slot is removed so no worker starts it; a failed one is read again here, so its
    // failure recurs in the caller.
    if (found == announced_.end() || (*found)->state == Slot::State::Queued || (*found)->state == Slot::State::Failed) {
        // Nobody has started it: read here rather than wait for a worker.
        if (found != announced_.end())
            announced_.erase(found);
        lock.unlock();
        return reader_(path);
    }
    const std::shared_ptr<Slot> slot = *found;
    announced_.erase(found);
    // A slot taken while Reading is not dropped, so its worker stores the result and bytes this
    // wait needs.
    changed_.wait(lock, [&] { return slot->state == Slot::State::Read || slot->state == Slot::State::Failed; });
    if (slot->state == Slot::State::Failed) {
        lock.unlock();
        return reader_(path);
    }
    bytesWaiting_ -= slot->bytes;
    drawing::ReadResult result = std::move(slot->result);
    lock.unlock();
    // Room for the next read, if the bound had stopped the workers.
    changed_.notify_all();
    // What was read is what an open now would read only while the name
    // still leads to those very bytes.
    if (!result.file || identify_(path) != result.file) {
        // The stale result is freed before the second read, so both are never held at once.
        result = {};
        {
            const std::lock_guard relock(mutex_);
            ++stale_;
        }
        return reader_(path);
    }
    return result;
}

std::shared_ptr<DrawingReadAhead::Slot> DrawingReadAhead::nextToRead() const
{
    // Reads start again only once stored results are at or below the bound: 70 MiB waiting against
    // 64 MiB stops every worker until take frees room.
    if (stopping_ || bytesWaiting_ > limits_.bytes)
        return nullptr;
    for (const auto &slot : announced_) {
        if (slot->state == Slot::State::Queued)
            return slot;
    }
    return nullptr;
}

void DrawingReadAhead::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<Slot> slot;
        // The predicate stores its pick in slot, so the slot checked is the slot read.
        changed_.wait(lock, [&] { return stopping_ || (slot = nextToRead()); });
        if (stopping_)
            return;
        // Marked under the lock, so no other worker picks the same slot.
        slot->state = Slot::State::Reading;
        ++reading_;
        ++started_;
        lock.unlock();

        drawing::ReadResult result;
        qint64 bytes = 0;
        try {
            // Reading and sizing run unlocked, so take and expect proceed meanwhile.
            result = reader_(slot->path);
            bytes = approximateBytes(result);
        } catch (...) {
            // Whatever went wrong happens again when the run reads it.
            lock.lock();
            --reading_;
            // Nothing is stored or counted; take reads the path itself.
            slot->state = Slot::State::Failed;
            changed_.notify_all();
            continue;
        }

        lock.lock();
        --reading_;
        if (slot->dropped) {
            // Nobody will take it: freed outside the lock.
            slot->state = Slot::State::Read;
            lock.unlock();
            result = {};
            slot.reset();
            // Relocked because the loop's wait needs the lock held.
            lock.lock();
        } else {
            slot->result = std::move(result);
            slot->bytes = bytes;
            slot->state = Slot::State::Read;
            bytesWaiting_ += bytes;
        }
        changed_.notify_all();
    }
}

DrawingReadAhead::Status DrawingReadAhead::status() const
{
    const std::lock_guard lock(mutex_);
    Status status;
    status.announced = int(announced_.size());
    status.reading = reading_;
    for (const auto &slot : announced_)
        status.waiting += slot->state == Slot::State::Read ? 1 : 0;
    status.bytesWaiting = bytesWaiting_;
    status.started = started_;
    status.stale = stale_;
    return status;
}

void DrawingReadAhead::settle()
{
    std::unique_lock lock(mutex_);
    // Also returns with queued slots left when the byte bound stops new reads, or once stopping_
    // is set.
    changed_.wait(lock, [&] { return reading_ == 0 && !nextToRead(); });
}

}  // namespace velmora::search
