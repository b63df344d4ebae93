#pragma once
// Files written on a thread of their own, in the order asked, so that a frame never waits for
// the disk: an atomic write ends in fsync, which a busy disk (or a phone's flash) can hold for a
// tenth of a second and more.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cf {

class FileWriter {
public:
    // The process's writer. Its thread starts at the first task.
    static FileWriter& shared();

    FileWriter() = default;
    // Runs what is still queued, then joins.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Runs `task` on the writer's thread after every task posted before it. A task reports its
    // own failures (to the log; an exception that escapes is logged too); it must not post or
    // flush.
    void post(std::function<void()> task);
    // Returns once every task posted before the call has run.
    void flush();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> tasks_;
    uint64_t posted_ = 0;
    uint64_t finished_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace cf
