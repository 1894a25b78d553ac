#include "lumo/utility/worker_pool.h"

#include <algorithm>
#include <memory>

namespace lumo {

namespace {

// The pool the calling thread serves; none on a thread that is no worker.
thread_local const WorkerPool* serving = nullptr;

// What the calling worker gives back once its current job has returned.
constexpr std::size_t most_releases = 4;
thread_local void (*releases[most_releases])() = {};
thread_local std::size_t pending_releases = 0;

void end_of_job() noexcept
{
    while (pending_releases > 0)
        releases[--pending_releases]();
}

}  // namespace

bool on_worker() noexcept
{
    return serving != nullptr;
}

bool at_job_end(void (*release)()) noexcept
{
    if (!serving || pending_releases == most_releases)
        return false;
    releases[pending_releases++] = release;
    return true;
}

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

std::size_t WorkerPool::most_busy() const
{
    std::unique_lock lock(lock_);
    return most_busy_;
}

void WorkerPool::when_idle(void (*work)())
{
    std::unique_lock lock(lock_);
    idle_work_ = work;
}

bool WorkerPool::serves_caller() const noexcept
{
    return serving == this;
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
                if (!begin(jobs[started]))
                    break;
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

// Work beyond the cap waits for the next worker to finish, as does work for
// which no thread could be started while other workers run.
void WorkerPool::hand_over(Job& job, Waiting waiting)
{
    std::unique_lock lock(lock_);
    bool begun = false;
    try {
        begun = begin(job);
    }
    catch (...) {
        if (workers_ == 0)
            throw;
    }
    if (!begun)
        waiting_.push_back(&job);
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

bool WorkerPool::begin(Job& job)
{
    if (!idle_workers_.empty()) {
        Worker* worker = idle_workers_.back();
        idle_workers_.pop_back();
        worker->job = &job;
        worker->wake.notify_one();
        note_busy();
        return true;
    }
    if (workers_ >= cap_)
        return false;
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
    note_busy();
    return true;
}

void WorkerPool::note_busy()
{
    most_busy_ = std::max(most_busy_, ++busy_);
}

void WorkerPool::work(void* worker)
{
    Worker* w = static_cast<Worker*>(worker);
    serving = w->pool;
    w->pool->serve(*w);
    delete w;
}

// Runs jobs, the waiting ones first, until none has come for the idle time
// (doing the idle work after each half of it) or the workers close; the
// worker then leaves the idle list, so nobody hands it another.
void WorkerPool::serve(Worker& worker)
{
    std::unique_lock lock(lock_);
    while (worker.job) {
        Job& job = *worker.job;
        lock.unlock();
        job.procedure(job.argument, job.index);
        end_of_job();
        lock.lock();
        worker.job = nullptr;
        job.done = true;
        job.finished.notify_one();
        if (!waiting_.empty()) {
            worker.job = waiting_.front();
            waiting_.pop_front();
            continue;
        }
        --busy_;
        idle_workers_.push_back(&worker);
        for (int half = 0; half < 2 && !worker.job && !closing_; ++half) {
            worker.wake.wait_for(lock, idle_ / 2, [&] { return worker.job != nullptr || closing_; });
            if (!worker.job && !closing_ && idle_work_) {
                lock.unlock();
                idle_work_();
                lock.lock();
            }
        }
        if (!worker.job)
            idle_workers_.erase(std::find(idle_workers_.begin(), idle_workers_.end(), &worker));
    }
    if (--workers_ == 0)
        all_ended_.notify_all();
}

}  // namespace lumo
