#include "platform/base/file_writer.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/base/log.h"
#include "platform/base/threads.h"

namespace cf {

namespace {

void run(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        Log::error(std::string("files: a write failed: ") + e.what());
    }
}

}  // namespace

FileWriter& FileWriter::shared() {
    static FileWriter writer;
    return writer;
}

FileWriter::~FileWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void FileWriter::post(std::function<void()> task) {
    if constexpr (!kThreadsAvailable) {
        // In order all the same: each task is done before the next is posted.
        run(task);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ++posted_;
        if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    }
    wake_.notify_one();
}

void FileWriter::flush() {
    std::unique_lock lock(mutex_);
    const uint64_t wanted = posted_;
    done_.wait(lock, [&] { return finished_ >= wanted; });
}

void FileWriter::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
        // Stopping still runs what was asked: a save queued at exit is the player's progress.
        if (tasks_.empty()) return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        run(task);
        lock.lock();
        ++finished_;
        done_.notify_all();
    }
}

}  // namespace cf
