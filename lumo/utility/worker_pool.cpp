#include "lumo/utility/worker_pool.h"

#include <algorithm>
#include <memory>

namespace lumo {

WorkerPool::~WorkerPool()
{
    std::unique_lock lock(lock_);
    closing_ = true;
    for (Worker* worker : idle_workers_)
        worker->wake.notify_one();
    all_ended_.wait(lock, [&] { return workers_ == 0; });
}

std::size_t WorkerPool::workers() const
{
    std::unique_lock lock(lock_);
    return workers_;
}

void WorkerPool::share(std::size_t helpers, void (*procedure)(void*, std::size_t), void* argument, Waiting waiting)
{
    std::unique_ptr<Job[]> jobs(new Job[helpers]);
    std::size_t started = 0;
    {
        std::unique_lock lock(lock_);
        try {
            for (; started < helpers; ++started) {
                jobs[started].procedure = procedure;
                jobs[started].argument = argument;
                jobs[started].index = started + 1;
                begin(jobs[started]);
            }
        }
        catch (...) {
            // No more workers to be had: those started and the caller do it all.
        }
    }
    procedure(argument, 0);
    std::unique_lock lock(lock_);
    for (std::size_t j = 0; j < started; ++j)
        wait(lock, jobs[j], waiting);
}

void WorkerPool::hand_over(Job& job, Waiting waiting)
{
    std::unique_lock lock(lock_);
    begin(job);
    wait(lock, job, waiting);
}

// The tick runs without the lock, so that it may take its time.
void WorkerPool::wait(std::unique_lock<SharedMutex>& lock, Job& job, Waiting waiting)
{
    if (!waiting.tick) {
        job.finished.wait(lock, [&] { return job.done; });
        return;
    }
    while (!job.finished.wait_for(lock, waiting.period, [&] { return job.done; })) {
        lock.unlock();
        waiting.tick(waiting.argument);
        lock.lock();
    }
}

// Gives the job to an idle worker, or to a new one; the lock is held.
void WorkerPool::begin(Job& job)
{
    if (idle_workers_.empty()) {
        auto* worker = new Worker{this, &job};
        ++workers_;
        try {
            start_thread(stack_bytes_, work, worker);
        }
        catch (...) {
            --workers_;
            delete worker;
            throw;
        }
    }
    else {
        Worker* worker = idle_workers_.back();
        idle_workers_.pop_back();
        worker->job = &job;
        worker->wake.notify_one();
    }
}

void WorkerPool::work(void* worker)
{
    Worker* w = static_cast<Worker*>(worker);
    w->pool->serve(*w);
    delete w;
}

// Runs jobs until none has come for the idle time, or the workers close; the
// worker then leaves the idle list, so nobody hands it another.
void WorkerPool::serve(Worker& worker)
{
    std::unique_lock lock(lock_);
    while (worker.job) {
        Job& job = *worker.job;
        lock.unlock();
        job.procedure(job.argument, job.index);
        lock.lock();
        worker.job = nullptr;
        job.done = true;
        job.finished.notify_one();
        idle_workers_.push_back(&worker);
        worker.wake.wait_for(lock, idle_, [&] { return worker.job != nullptr || closing_; });
        if (!worker.job)
            idle_workers_.erase(std::find(idle_workers_.begin(), idle_workers_.end(), &worker));
    }
    if (--workers_ == 0)
        all_ended_.notify_all();
}

}  // namespace lumo
