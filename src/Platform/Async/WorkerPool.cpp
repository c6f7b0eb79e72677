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
    void Submit(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }
    // Ends the threads; the queued jobs run first unless dropped.
    void Stop(bool dropQueued) {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (dropQueued) {
                closed_ = true;
                dropped.swap(jobs_);
            }
        }
        ready_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }
    unsigned Size() const { return static_cast<unsigned>(threads_.size()); }

private:
    void Loop() {
        onWorkerThread = true;
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    bool closed_ = false;
};

Pool& Instance() {
    static Pool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}
Pool& SerialInstance() {
    static Pool pool(1);
    return pool;
}
} // namespace

void WorkerPool::Submit(std::function<void()> job) { Instance().Submit(std::move(job)); }
unsigned WorkerPool::ThreadCount() { return Instance().Size(); }
void WorkerPool::SubmitSerial(std::function<void()> job) { SerialInstance().Submit(std::move(job)); }
bool WorkerPool::OnWorkerThread() { return onWorkerThread; }
void WorkerPool::Shutdown() {
    SerialInstance().Stop(true);
    Instance().Stop(true);
}

} // namespace Velmora::Platform
