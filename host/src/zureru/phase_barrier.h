// phase_barrier.h -- a barrier for the host's own worker threads, on a
// mutex and a condition variable.
//
// The standard library's std::barrier waits through its atomic-wait
// machinery, which on systems without a futex (the Windows build) can miss
// a wake-up and leave every thread waiting; a condition variable has no
// such gap.  The behaviour is that of std::barrier: `arriveAndWait` blocks
// until the phase's last thread arrives, which runs the completion before
// any thread is released; `arriveAndDrop` arrives without waiting and
// leaves the later phases one thread fewer.
#ifndef ZURERU_PHASE_BARRIER_H
#define ZURERU_PHASE_BARRIER_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace standin::internal {

template <typename Completion>
class PhaseBarrier {
public:
    PhaseBarrier(int threads, Completion completion)
        : expected_(threads), waiting_(threads), completion_(completion) {}
    PhaseBarrier(const PhaseBarrier &) = delete;
    PhaseBarrier &operator=(const PhaseBarrier &) = delete;

    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t phase = phase_;
        if (arrive()) return;
        released_.wait(lock, [this, phase] { return phase_ != phase; });
    }

    void arriveAndDrop() {
        std::lock_guard<std::mutex> lock(mutex_);
        --expected_;
        arrive();
    }

private:
    // With the lock held: counts one arrival; the last one of the phase
    // runs the completion, starts the next phase and wakes the others.
    bool arrive() {
        if (--waiting_ > 0) return false;
        completion_();
        waiting_ = expected_;
        ++phase_;
        released_.notify_all();
        return true;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    int expected_;
    int waiting_;
    uint64_t phase_ = 0;
    Completion completion_;
};

} // namespace standin::internal

#endif
