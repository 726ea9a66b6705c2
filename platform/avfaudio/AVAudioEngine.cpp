/*
 * Drives audio from one input source to at most one tap on the input node's bus 0. AudioEngineCore
 * holds the state that the engine and its input node share: the chosen and running sources, the
 * tap and its buffer size, and a generation count that each start and stop raises so that late
 * deliveries from an earlier run do nothing. Start opens the source and then takes one of two
 * paths. A non-live source under a virtual main run loop is paced by that loop's clock; any other
 * source gets a thread that reads and delivers. Stop cancels or joins that work before it closes
 * the source.
 */
#include "platform/avfaudio/AVAudioEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadStart.h"

namespace platform {

namespace {
// Buffer length, in frames, used whenever no tap has set one.
constexpr AVAudioFrameCount kUntappedBufferSize = 1024;
} // namespace

struct AudioEngineCore : std::enable_shared_from_this<AudioEngineCore> {
    // Set only through setInputSource; when empty, source() falls back to the process-wide current
    // input.
    std::shared_ptr<AVAudioInputSource> chosenSource;
    // The source opened by the last successful start, so that choosing another source later does
    // not touch the run in progress; stop resets it.
    std::shared_ptr<AVAudioInputSource> runningSource;

    // Held while a tap block runs, so that removing the tap waits for a call in progress.
    mutable std::recursive_mutex tapMutex;
    std::shared_ptr<AVAudioNodeTapBlock> tap;
    AVAudioFrameCount tapSize = 0;

    bool running = false;
    // Raised by every start and stop; a scheduled delivery carries the value it was made under and
    // does nothing once the two differ.
    std::uint64_t generation = 0;
    std::jthread audioThread;
    RunLoop::TaskId pendingDelivery = 0;
    // Virtual-clock time at start; with framesThisRun it gives each buffer's deadline.
    double clockStart = 0;
    std::int64_t framesThisRun = 0;
    // Running frame count stamped on buffers; start does not reset it, so stamps keep rising
    // across runs.
    std::atomic<std::int64_t> sampleTime{0};

    std::shared_ptr<AVAudioInputSource> source() const {
        return chosenSource ? chosenSource : AVAudioInputSource::current();
    }

    AVAudioFrameCount bufferSize() const {
        std::lock_guard lock(tapMutex);
        // Taken under the tap lock because the audio thread asks for the size while taps may be
        // installed or removed on another thread.
        return tap && tapSize > 0 ? tapSize : kUntappedBufferSize;
    }

    // Without a tap nobody listens: the audio goes unheard.
    void deliver(const AVAudioPCMBufferRef& buffer, double rate) {
        // fetch_add returns the count before this buffer, so the stamp is the index of its first
        // frame: two 1024-frame buffers get 0 and 1024.
        AVAudioTime when{sampleTime.fetch_add(buffer->frameLength()), rate};
        std::lock_guard lock(tapMutex);
        if (auto block = tap) (*block)(buffer, when);
    }

    // Virtual clock: each buffer is read and handed to the tap when the clock reaches the time its
    // last frame would have been captured.
    void scheduleNextDelivery() {
        const AVAudioFormat format = runningSource->format();
        const AVAudioFrameCount frames = bufferSize();
        // Example: clockStart 0 and 1024 frames at 16000 Hz give a first deadline of 1024/16000 =
        // 0.064 s and a next one of 2048/16000 = 0.128 s, however late the loop ran.
        const double deadline =
            clockStart + static_cast<double>(framesThisRun + frames) / format.sampleRate();
        // Weak, so that a pending task does not keep the core alive after the engine is gone.
        std::weak_ptr<AudioEngineCore> weak = weak_from_this();
        const std::uint64_t gen = generation;
        pendingDelivery = RunLoop::main().scheduleAt(deadline, [weak, gen, frames, format] {
            auto self = weak.lock();
            if (!self || !self->running || self->generation != gen) return;
            self->pendingDelivery = 0;
            auto buffer = std::make_shared<AVAudioPCMBuffer>(format, frames);
            // A failed read ends the chain: nothing is rescheduled, though running stays true
            // until stop.
            if (!self->runningSource->read(*buffer)) return;
            self->framesThisRun += frames;
            self->deliver(buffer, format.sampleRate());
            // Checked again because the tap block may have stopped or restarted the engine.
            if (self->running && self->generation == gen) self->scheduleNextDelivery();
        });
    }

    // Real clock: the audio thread reads and delivers; a file or silence is paced to real time.
    // False, with `why`, when no thread could be made.
    bool startAudioThread(std::string& why) {
        auto source = runningSource;
        // The thread holds the core and the source by shared pointer, so both stay alive for as
        // long as it runs.
        auto self = shared_from_this();
        auto made = ThreadStart::start(
            [self, source](std::stop_token stop) {
                const AVAudioFormat format = source->format();
                const auto start = std::chrono::steady_clock::now();
                std::int64_t frames = 0;
                std::mutex waitMutex;
                std::condition_variable_any wake;
                while (!stop.stop_requested()) {
                    const AVAudioFrameCount size = self->bufferSize();
                    // A live device blocks in read until audio arrives, so only other sources are
                    // held back to the time their buffer would have been captured.
                    if (!source->isLive()) {
                        const auto due =
                            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>((frames + size) / format.sampleRate()));
                        std::unique_lock lock(waitMutex);
                        // The predicate never holds, so this only waits out the deadline or wakes
                        // early on a stop request.
                        wake.wait_until(lock, stop, due, [] { return false; });
                        if (stop.stop_requested()) break;
                    }
                    auto buffer = std::make_shared<AVAudioPCMBuffer>(format, size);
                    // A failed read ends the thread; the engine still reports running until stop.
                    if (!source->read(*buffer)) break;
                    frames += size;
                    self->deliver(buffer, format.sampleRate());
                }
            },
            &why);
        if (!made) return false;
        audioThread = std::move(*made);
        return true;
    }
};

AVAudioFormat AVAudioInputNode::outputFormatForBus(AVAudioNodeBus) const {
    // While running, this is the format of what is actually being read, even if another source has
    // since been chosen.
    auto source = core_->running ? core_->runningSource : core_->source();
    return source ? source->format() : AVAudioFormat{};
}

bool AVAudioInputNode::installTapOnBus_bufferSize_format_block(AVAudioNodeBus bus,
                                                               AVAudioFrameCount bufferSize,
                                                               const AVAudioFormat& format,
                                                               AVAudioNodeTapBlock block) {
    if (bus != 0) {
        console().print("AVAudioInputNode: the input node has only bus 0; the tap on bus " +
                        std::to_string(bus) + " is refused");
        return false;
    }
    const AVAudioFormat own = outputFormatForBus(0);
    // An invalid format is taken as asking for the node's own.
    if (format.isValid() && !(format == own)) {
        console().print("AVAudioInputNode: a tap must use the node's output format; the tap is refused");
        return false;
    }
    std::lock_guard lock(core_->tapMutex);
    // One tap at a time: the old one must be removed first.
    if (core_->tap) {
        console().print("AVAudioInputNode: bus 0 already holds a tap; the new tap is refused");
        return false;
    }
    core_->tap = std::make_shared<AVAudioNodeTapBlock>(std::move(block));
    // A zero size falls back to 1024 frames; the next buffer read after this uses the new size.
    core_->tapSize = bufferSize > 0 ? bufferSize : kUntappedBufferSize;
    return true;
}

void AVAudioInputNode::removeTapOnBus(AVAudioNodeBus bus) {
    if (bus != 0) return;
    std::lock_guard lock(core_->tapMutex);
    core_->tap.reset();
    core_->tapSize = 0;
}

bool AVAudioInputNode::hasTapOnBus(AVAudioNodeBus bus) const {
    std::lock_guard lock(core_->tapMutex);
    return bus == 0 && core_->tap != nullptr;
}

AVAudioEngine::AVAudioEngine()
    : core_(std::make_shared<AudioEngineCore>()), inputNode_(std::make_shared<AVAudioInputNode>(core_)) {}

AVAudioEngine::~AVAudioEngine() {
    // Stopping joins the audio thread, which holds a reference to the core.
    stop();
}

void AVAudioEngine::prepare() {}

std::optional<NSError> AVAudioEngine::startAndReturnError() {
    // A second start does nothing and reports no error.
    if (core_->running) return std::nullopt;
    auto source = core_->source();
    if (!source) return NSError{AVFAudioErrorDomain, -10851, "no input device"};
    if (auto error = source->open()) return error;
    core_->runningSource = source;
    core_->running = true;
    ++core_->generation;
    core_->framesThisRun = 0;
    // A live device under a virtual loop still gets a thread, since it delivers in real time.
    if (RunLoop::main().isVirtual() && !source->isLive()) {
        core_->clockStart = RunLoop::main().now();
        core_->scheduleNextDelivery();
    } else if (std::string why; !core_->startAudioThread(why)) {
        // Nothing would take the audio: the engine does not run, and says why.
        core_->running = false;
        ++core_->generation;
        core_->runningSource->close();
        core_->runningSource.reset();
        return NSError{AVFAudioErrorDomain, -10851,
                       "The audio input could not start: " + ThreadStart::failure(why)};
    }
    return std::nullopt;
}

void AVAudioEngine::stop() {
    if (!core_->running) return;
    core_->running = false;
    ++core_->generation;
    // running and generation change first, so that a task already due does nothing even if it runs
    // before the cancel.
    if (core_->pendingDelivery) RunLoop::main().cancel(core_->pendingDelivery);
    core_->pendingDelivery = 0;
    // The thread is joined before the source is closed, because it may be in the middle of reading
    // from it.
    if (core_->audioThread.joinable()) {
        core_->audioThread.request_stop();
        core_->audioThread.join();
    }
    core_->runningSource->close();
    core_->runningSource.reset();
}

bool AVAudioEngine::isRunning() const {
    return core_->running;
}

void AVAudioEngine::setInputSource(std::shared_ptr<AVAudioInputSource> source) {
    core_->chosenSource = std::move(source);
}

std::shared_ptr<AVAudioInputSource> AVAudioEngine::inputSource() const {
    return core_->source();
}

bool AVAudioEngine::inputSourceChanged() const {
    // True when setInputSource or a new current source has changed what the next start would open.
    return core_->running && core_->source() != core_->runningSource;
}

} // namespace platform
