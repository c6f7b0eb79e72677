#include "Platform/Async/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Velmora::Platform {

namespace {
thread_local bool onWorkerThread = false;

class Pool {
public:
    explicit Pool(unsigned n) {
        for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Loop(); });
    }
    ~Pool() { Stop(false); }
    void Submit(std::function<void()> job, WorkerPool::AtExit atExit) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            jobs_.push_back({std::move(job), atExit == WorkerPool::AtExit::MayAbandon});
        }
        ready_.notify_one();
    }
    // Ends the threads; the queued jobs run first unless dropped.
    void Stop(bool dropQueued) {
        Close(dropQueued);
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }
    // Drops the queued jobs and waits until no thread runs a job that must finish. True when
    // the threads have ended; false when some run abandonable jobs (the threads are then
    // let go of, and the process must end at once).
    bool StopUnlessAbandonable() {
        Close(true);
        {
            std::unique_lock lock(mutex_);
            finished_.wait(lock, [&] { return mustFinish_ == 0; });
            if (running_ > 0) {
                for (auto& t : threads_)
                    if (t.joinable()) t.detach();
                return false;
            }
        }
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        return true;
    }
    unsigned Size() const { return static_cast<unsigned>(threads_.size()); }

private:
    struct Job {
        std::function<void()> Work;
        bool MayAbandon = false;
    };
    void Close(bool dropQueued) {
        std::deque<Job> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (dropQueued) {
                closed_ = true;
                dropped.swap(jobs_);
            }
        }
        ready_.notify_all();
    }
    void Loop() {
        onWorkerThread = true;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                ++running_;
                if (!job.MayAbandon) ++mustFinish_;
            }
            job.Work();
            // The job's captures go before the job counts as done.
            job.Work = nullptr;
            {
                std::lock_guard lock(mutex_);
                --running_;
                if (!job.MayAbandon) --mustFinish_;
            }
            finished_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable finished_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    unsigned running_ = 0;
    unsigned mustFinish_ = 0;
    bool stopping_ = false;
    bool closed_ = false;
};

Pool& Instance() {
    // One thread fewer than the cores: with every worker busy the window's thread still
    // finds a core free for its events and frames, instead of waiting for a worker's slice.
    // (An unknown count, 0, gives the least, two.)
    static Pool pool(std::max(2u, std::max(1u, std::thread::hardware_concurrency()) - 1));
    return pool;
}
Pool& SerialInstance() {
    static Pool pool(1);
    return pool;
}
} // namespace

void WorkerPool::Submit(std::function<void()> job, AtExit atExit) { Instance().Submit(std::move(job), atExit); }
unsigned WorkerPool::ThreadCount() { return Instance().Size(); }
void WorkerPool::SubmitSerial(std::function<void()> job) { SerialInstance().Submit(std::move(job), AtExit::Finish); }
bool WorkerPool::OnWorkerThread() { return onWorkerThread; }
bool WorkerPool::Shutdown() {
    // The serial lane stores records: its running job always finishes.
    SerialInstance().Stop(true);
    return Instance().StopUnlessAbandonable();
}

} // namespace Velmora::Platform
