#include "platform/foundation/DispatchQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadStart.h"

namespace platform {

namespace {

// One block of work, and for asyncThenMain what the main loop runs after it.
struct WorkItem {
    DispatchQueue::Block work;
    DispatchQueue::Block completion;
    // The main loop counts it as outside work until `completion` is queued.
    bool counted = false;
    // And the program's end waits for it.
    bool forTheEndToo = true;
};

} // namespace

struct DispatchQueue::Worker {
    // What the thread shares with the queue: kept alive by the thread, which may outlive it.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<WorkItem> items;
        bool stopping = false;
        // A block is running now.
        bool running = false;
        // The queue went while a block ran: whatever that block leaves is never used.
        bool abandoned = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    // Started with the first block, and again with the next one when the system had none to give.
    std::jthread thread;
    std::mutex startMutex;
    // The last start failed and was told.
    bool startFailureTold = false;

    // The worker's thread, running or started now; false when none could be made.
    bool started() {
        std::lock_guard lock(startMutex);
        if (thread.joinable()) return true;
        std::string why;
        auto made = ThreadStart::start(
            [state = state] {
                while (true) {
                    WorkItem item;
                    {
                        std::unique_lock lock(state->mutex);
                        state->cv.wait(lock, [&] { return state->stopping || !state->items.empty(); });
                        if (state->items.empty()) return;
                        item = std::move(state->items.front());
                        state->items.pop_front();
                        state->running = true;
                    }
                    item.work();
                    // What the block holds goes as it ends, on this thread: nothing of it is left to a
                    // later turn, nor to the program's end.
                    item.work = nullptr;
                    std::unique_lock lock(state->mutex);
                    state->running = false;
                    // The program has ended around it: the main loop and whatever the completion holds
                    // may be gone. The thread waits for the process to end, touching nothing.
                    if (state->abandoned) state->cv.wait(lock, [] { return false; });
                    // Moved out, not copied: nothing of the completion is left to be destroyed on this
                    // thread. Queued before the count ends, so that a clock waiting for the count finds it.
                    if (item.completion) RunLoop::main().schedule(0, std::move(item.completion));
                    if (item.counted) RunLoop::main().endExternalWork(item.forTheEndToo);
                }
            },
            &why);
        if (made) {
            thread = std::move(*made);
            startFailureTold = false;
            return true;
        }
        if (!startFailureTold)
            console().print("Background work runs on the main thread: " + ThreadStart::failure(why));
        startFailureTold = true;
        return false;
    }
    // At the program's end a block still running is not waited for: it may never end (a worker
    // stuck on its input), and the program must end all the same once its saves are made.
    ~Worker() {
        if (!thread.joinable()) return;
        bool abandon;
        {
            std::lock_guard lock(state->mutex);
            state->stopping = true;
            abandon = state->abandoned = state->running;
        }
        state->cv.notify_all();
        if (abandon) {
            thread.detach();
        } else {
            thread.join();
        }
    }

    void add(WorkItem item) {
        if (!started()) {
            // Without a thread of its own the work is done all the same, on the main loop after
            // the caller's turn, rather than lost or waited for without end.
            auto shared = std::make_shared<WorkItem>(std::move(item));
            RunLoop::main().schedule(0, [shared] {
                shared->work();
                shared->work = nullptr;
                if (shared->completion) RunLoop::main().schedule(0, std::move(shared->completion));
                if (shared->counted) RunLoop::main().endExternalWork(shared->forTheEndToo);
            });
            return;
        }
        {
            std::lock_guard lock(state->mutex);
            state->items.push_back(std::move(item));
        }
        state->cv.notify_one();
    }
};

DispatchQueue::DispatchQueue(bool isMain) : isMain_(isMain) {
    if (!isMain_) worker_ = std::make_unique<Worker>();
}

DispatchQueue::~DispatchQueue() = default;

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue queue(true);
    return queue;
}

DispatchQueue& DispatchQueue::global(DispatchQoS qos) {
    static DispatchQueue standard(false);
    static DispatchQueue userInitiated(false);
    static DispatchQueue utility(false);
    static DispatchQueue background(false);
    switch (qos) {
    case DispatchQoS::Background:
        return background;
    case DispatchQoS::UserInitiated:
        return userInitiated;
    case DispatchQoS::Utility:
        return utility;
    case DispatchQoS::Default:
        break;
    }
    return standard;
}

void DispatchQueue::async(Block block) {
    if (isMain_) {
        RunLoop::main().schedule(0, std::move(block));
        return;
    }
    worker_->add({std::move(block), nullptr, false});
}

void DispatchQueue::asyncAfter(double seconds, Block block) {
    if (isMain_) {
        RunLoop::main().schedule(seconds, std::move(block));
        return;
    }
    // Off the main thread a delay is measured on the main clock, then handed to the worker.
    RunLoop::main().schedule(seconds, [this, b = std::move(block)]() mutable { async(std::move(b)); });
}

void DispatchQueue::asyncThenMain(Block work, Block completion, bool forTheEndToo) {
    if (isMain_) fatalError("asyncThenMain on the main queue");
    RunLoop::main().beginExternalWork(forTheEndToo);
    worker_->add({std::move(work), std::move(completion), true, forTheEndToo});
}

namespace {

// What the threads of their own share with the program's end: once it has begun, the main loop and
// whatever a completion holds may be gone. Never destroyed, since such a thread may outlive every
// static object.
struct OwnThreads {
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
};

OwnThreads& ownThreads() {
    static auto* threads = new OwnThreads;
    // Made after the main loop, so gone before it: the threads stop touching it first.
    RunLoop::main();
    static const struct EndGuard {
        OwnThreads* threads;
        ~EndGuard() {
            std::lock_guard lock(threads->mutex);
            threads->ended = true;
        }
    } guard{threads};
    return *threads;
}

} // namespace

void DispatchQueue::ownThreadThenMain(Block work, Block completion, bool forTheEndToo) {
    auto& threads = ownThreads();
    RunLoop::main().beginExternalWork(forTheEndToo);
    // Shared so that a thread that cannot be made leaves the completion to run here.
    auto item =
        std::make_shared<WorkItem>(WorkItem{std::move(work), std::move(completion), true, forTheEndToo});
    const auto finish = [&threads](WorkItem& done) {
        std::unique_lock lock(threads.mutex);
        // The program has ended around it: the thread waits for the process to end, touching nothing.
        if (threads.ended) threads.cv.wait(lock, [] { return false; });
        RunLoop::main().schedule(0, std::move(done.completion));
        RunLoop::main().endExternalWork(done.forTheEndToo);
    };
    auto made = ThreadStart::start([item, finish]() mutable {
        auto held = std::move(item);
        held->work();
        held->work = nullptr;
        finish(*held);
    });
    if (made)
        made->detach();
    else
        finish(*item);
}

NSOperationQueue& NSOperationQueue::mainQueue() {
    static NSOperationQueue queue;
    return queue;
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
    RunLoop::main().schedule(0, std::move(block));
}

} // namespace platform
