// phase_barrier.h -- a barrier for the host's own worker threads: a short
// spin on an atomic phase count, then a mutex and a condition variable.
//
// The standard library's std::barrier waits through its atomic-wait
// machinery, which on systems without a futex (the Windows build) can miss
// a wake-up and leave every thread waiting; a condition variable has no
// such gap.  Its wake-ups are slow, though (each woken thread takes the
// mutex in turn, some 10 to 20 microseconds apiece), and the building's
// phases are short, so a waiting thread first watches the phase count for
// a while (a few tens of microseconds) and only then sleeps.  The behaviour
// is that of std::barrier: `arriveAndWait` blocks until the phase's last
// thread arrives, which runs the completion before any thread is released;
// `arriveAndDrop` arrives without waiting and leaves the later phases one
// thread fewer.
#ifndef ZURERU_PHASE_BARRIER_H
#define ZURERU_PHASE_BARRIER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace standin::internal {

template <typename Completion>
class PhaseBarrier {
   public:
    PhaseBarrier(int threads, Completion completion)
        : expected_(threads), waiting_(threads), completion_(completion) {}
    PhaseBarrier(const PhaseBarrier &) = delete;
    PhaseBarrier &operator=(const PhaseBarrier &) = delete;

    void arriveAndWait() {
        const uint64_t phase = phase_.load(std::memory_order_acquire);
        if (arrive()) return;
        for (int spin = 0; spin < kSpins; ++spin) {
            if (phase_.load(std::memory_order_acquire) != phase) return;
            if (spin % 16 == 15) std::this_thread::yield();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock,
                       [this, phase] { return phase_.load(std::memory_order_acquire) != phase; });
    }

    void arriveAndDrop() {
        expected_.fetch_sub(1, std::memory_order_relaxed);
        arrive();
    }

   private:
    static constexpr int kSpins = 4096;

    // Counts one arrival; the last one of the phase runs the completion,
    // starts the next phase and wakes the others.  The arrivals' count
    // (acquire and release) orders every thread's work of the phase before
    // the completion, and the phase count orders the completion before
    // what the released threads do next.
    bool arrive() {
        if (waiting_.fetch_sub(1, std::memory_order_acq_rel) > 1) return false;
        completion_();
        waiting_.store(expected_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        {
            // Under the mutex, so that a thread about to sleep either sees
            // the new phase or is already waiting when the wake-up comes.
            std::lock_guard<std::mutex> lock(mutex_);
            phase_.fetch_add(1, std::memory_order_release);
        }
        released_.notify_all();
        return true;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::atomic<int> expected_;
    std::atomic<int> waiting_;
    std::atomic<uint64_t> phase_{0};
    Completion completion_;
};

}  // namespace standin::internal

#endif
