// A drawing reader for the read-ahead that tests hold and watch: it records
// which paths were read, in which order and on which threads, and holds the
// read of a path it is told to hold, before reading, until it is released.
// Only targets that link the search library include this header.
#pragma once

#include "search/readahead.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace velmora::testing {

class HeldReader {
public:
    explicit HeldReader(search::DrawingReadAhead::Reader read) : read_(std::move(read)) {}

    search::DrawingReadAhead::Reader reader()
    {
        return [this](const QString &path) { return read(path); };
    }

    void hold(const QString &path)
    {
        const std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void release(const QString &path)
    {
        {
            const std::lock_guard lock(mutex_);
            held_.erase(path);
        }
        changed_.notify_all();
    }
    void waitUntilStarted(const QString &path)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_.contains(path); });
    }
    void waitUntilFinished(const QString &path)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return finished_.contains(path); });
    }
    // The paths in the order their reads started.
    QStringList started() const
    {
        const std::lock_guard lock(mutex_);
        return started_;
    }
    // The threads that read path, in order.
    std::vector<std::thread::id> readers(const QString &path) const
    {
        const std::lock_guard lock(mutex_);
        const auto found = threads_.find(path);
        return found == threads_.end() ? std::vector<std::thread::id>{} : found->second;
    }

private:
    drawing::ReadResult read(const QString &path)
    {
        {
            std::unique_lock lock(mutex_);
            started_ << path;
            threads_[path].push_back(std::this_thread::get_id());
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_.contains(path); });
        }
        drawing::ReadResult result = read_(path);
        {
            const std::lock_guard lock(mutex_);
            finished_ << path;
        }
        changed_.notify_all();
        return result;
    }

    const search::DrawingReadAhead::Reader read_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<QString> held_;
    QStringList started_;
    QStringList finished_;
    std::map<QString, std::vector<std::thread::id>> threads_;
};

}  // namespace velmora::testing
