/*
 * Provides the delivery side shared by every engine. A worker posts partial results, a final
 * result or an error through post, which schedules calls on the main run loop against an Events
 * block that those calls share, so they stay valid after the engine goes. The finished flag lets
 * only the first final result or error become the end, and cancel clears the callbacks so that
 * calls still queued find nothing to call. The end is parked in Events so that either the run loop
 * or deliverEndBy runs it, whichever comes first, and only once.
 */
#include "platform/speech/SpeechEngine.h"

#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/speech/PocketsphinxEngine.h"
#include "platform/speech/ScriptedSpeech.h"

namespace platform {

NSError speechError(SFSpeechErrorCode code, const std::string& description) {
    return NSError{SFSpeechErrorDomain, code, description};
}

// A worker that posts after this finds the engine finished and posts nothing.
SpeechEngine::~SpeechEngine() {
    events_->finished = true;
}

void SpeechEngine::start(const SpeechEngineConfiguration& configuration, SpeechEngineCallbacks callbacks,
                         std::shared_ptr<AudioCapture::Reader> audio) {
    configuration_ = configuration;
    audio_ = std::move(audio);
    std::lock_guard lock(events_->mutex);
    events_->callbacks = std::move(callbacks);
}

void SpeechEngine::cancel() {
    // Set before the lock so that a worker posting meanwhile adds nothing; calls already scheduled
    // copy the emptied callbacks when they run and do nothing.
    events_->finished = true;
    std::lock_guard lock(events_->mutex);
    events_->callbacks = {};
}

void SpeechEngine::post(Call call, bool finishes) {
    if (events_->finished) return;
    if (!finishes) {
        // The callbacks are copied when the call runs, not when it is posted, so a cancel in
        // between silences it.
        RunLoop::main().schedule(0, [events = events_, call = std::move(call)] {
            SpeechEngineCallbacks callbacks;
            {
                std::lock_guard lock(events->mutex);
                callbacks = events->callbacks;
            }
            call(callbacks);
        });
        return;
    }
    // Only the first finishing post goes on: a final result and an error racing each other leave
    // one end.
    if (events_->finished.exchange(true)) return;
    {
        std::lock_guard lock(events_->mutex);
        events_->end = std::move(call);
        events_->endPosted = true;
    }
    // The end is parked before the wake and the schedule; takeEnd hands it out once, so of the run
    // loop and deliverEndBy, the later finds none.
    events_->endArrived.notify_all();
    RunLoop::main().schedule(0, [events = events_] {
        auto [callbacks, end] = takeEnd(*events);
        if (end) end(callbacks);
    });
}

std::pair<SpeechEngineCallbacks, SpeechEngine::Call> SpeechEngine::takeEnd(Events& events) {
    std::lock_guard lock(events.mutex);
    return {events.callbacks, std::exchange(events.end, nullptr)};
}

bool SpeechEngine::deliverEndBy(std::chrono::steady_clock::time_point deadline) {
    {
        std::unique_lock lock(events_->mutex);
        // On timeout the end stays parked for the run loop; when the run loop already delivered
        // it, end is null here and true is still returned.
        if (!events_->endArrived.wait_until(lock, deadline, [&] { return events_->endPosted; })) return false;
    }
    auto [callbacks, end] = takeEnd(*events_);
    if (end) end(callbacks);
    return true;
}

std::optional<SpeechEngine::Heard> SpeechEngine::latestHeard() const {
    std::lock_guard lock(events_->mutex);
    return events_->heard;
}

void SpeechEngine::noteHeard(SFTranscription transcription, std::int64_t upTo) {
    if (events_->finished) return;
    std::lock_guard lock(events_->mutex);
    events_->heard = Heard{std::move(transcription), upTo};
}

void SpeechEngine::release(std::shared_ptr<SpeechEngine> engine) {
    // Never destroyed: what a worker still reads outlives the program's own statics.
    static auto& mutex = *new std::mutex;
    static auto& kept = *new std::vector<std::shared_ptr<SpeechEngine>>;
    std::vector<std::shared_ptr<SpeechEngine>> ended;
    {
        std::lock_guard lock(mutex);
        // A null engine or one whose worker has ended is not kept; each call also sweeps out kept
        // engines whose worker has since ended.
        if (engine && !engine->workerEnded()) kept.push_back(std::move(engine));
        for (auto it = kept.begin(); it != kept.end();) {
            if ((*it)->workerEnded()) {
                ended.push_back(std::move(*it));
                it = kept.erase(it);
            } else
                ++it;
        }
    }
    // Joined outside the lock; each has ended already.
    ended.clear();
    engine.reset();
}

void SpeechEngine::postPartial(SFTranscription transcription, std::optional<std::int64_t> upTo) {
    if (events_->finished) return;
    {
        std::lock_guard lock(events_->mutex);
        // Recorded before posting, so latestHeard has these words even before the run loop
        // delivers them.
        events_->heard = Heard{transcription, upTo};
    }
    post(
        [t = std::move(transcription)](SpeechEngineCallbacks& c) {
            if (c.partial) c.partial(t);
        },
        false);
}

void SpeechEngine::postFinal(SFTranscription transcription) {
    post(
        [t = std::move(transcription)](SpeechEngineCallbacks& c) {
            if (c.final) c.final(t);
        },
        true);
}

void SpeechEngine::refuseStart(NSError error) {
    // Set at once so a caller asking right after start learns why; the error still comes as the
    // engine's end.
    startRefusal_ = error;
    postError(std::move(error));
}

void SpeechEngine::postError(NSError error) {
    post(
        [e = std::move(error)](SpeechEngineCallbacks& c) {
            if (c.error) c.error(e);
        },
        true);
}

std::unique_ptr<SpeechEngine> makeSpeechEngine(const std::string& locale) {
    // Scripted speech comes first for a locale both serve. Null when no engine serves the locale
    // or loading found a library missing.
    if (ScriptedSpeech::shared().servesLocale(locale)) return ScriptedSpeech::shared().makeEngine();
    if (PocketsphinxEngine::servesLocale(locale)) {
        // The first task waits for the model here, before it takes any audio; nothing that
        // never records pays for it.
        prepareSpeechEngine(locale);
        if (PocketsphinxEngine::unavailableReason()) return nullptr;
        return std::make_unique<PocketsphinxEngine>();
    }
    return nullptr;
}

bool speechEngineServes(const std::string& locale) {
    return ScriptedSpeech::shared().servesLocale(locale) || PocketsphinxEngine::servesLocale(locale);
}

bool speechEngineReady(const std::string& locale) {
    // Scripted and unserved locales need no model, so they count as ready.
    if (ScriptedSpeech::shared().servesLocale(locale) || !PocketsphinxEngine::servesLocale(locale))
        return true;
    return PocketsphinxEngine::isLoaded();
}

void prepareSpeechEngine(const std::string& locale) {
    if (!speechEngineReady(locale)) PocketsphinxEngine::preload();
}

} // namespace platform
