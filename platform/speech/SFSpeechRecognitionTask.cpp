/*
 * Runs one recognition task. begin attaches the request's audio and starts the engine with
 * callbacks that hold the task only weakly, so results reaching a destroyed task are dropped.
 * Engine results arrive through onPartial, onFinal and onError; the last two end the task through
 * complete(), which marks it completed, cancels the engine and hands it to SpeechEngine::release,
 * before the delegate and handler hear of it. cancel and failAfter instead schedule their end on
 * the main run loop and keep its id in pending_, so the destructor or a cancel can withdraw it.
 */
#include "platform/speech/SFSpeechRecognitionTask.h"

#include "platform/speech/SFSpeechRecognizer.h"

namespace platform {

SFSpeechRecognitionTask::SFSpeechRecognitionTask(
    std::shared_ptr<SFSpeechAudioBufferRecognitionRequest> request, SFSpeechRecognitionResultHandler handler,
    std::weak_ptr<SFSpeechRecognitionTaskDelegate> delegate, bool hasDelegate)
    : request_(std::move(request)), handler_(std::move(handler)), delegate_(std::move(delegate)),
      hasDelegate_(hasDelegate) {}

// Nothing is reported here: a scheduled end is withdrawn and the engine cancelled. The engine goes
// to release, so a worker still busy is kept rather than waited for.
SFSpeechRecognitionTask::~SFSpeechRecognitionTask() {
    if (pending_) RunLoop::main().cancel(pending_);
    if (engine_) engine_->cancel();
    if (request_) request_->detach();
    SpeechEngine::release(std::move(engine_));
}

void SFSpeechRecognitionTask::begin(std::unique_ptr<SpeechEngine> engine,
                                    const SpeechEngineConfiguration& configuration) {
    // Shared so that awaitEnd can hold its own copy while a callback completes the task and moves
    // engine_ away.
    std::shared_ptr<SpeechEngine> shared(std::move(engine));
    std::weak_ptr<SFSpeechRecognitionTask> weak = weak_from_this();
    SpeechEngineCallbacks callbacks;
    // A task already destroyed ignores whatever its engine still posts.
    callbacks.partial = [weak](const SFTranscription& t) {
        if (auto self = weak.lock()) self->onPartial(t);
    };
    callbacks.final = [weak](const SFTranscription& t) {
        if (auto self = weak.lock()) self->onFinal(t);
    };
    callbacks.error = [weak](const NSError& e) {
        // An engine that found a library it needs missing has taken recognition from every
        // recognizer it served, not only from this task.
        if (e.domain == SFSpeechErrorDomain && e.code == SFSpeechErrorCodeEngineFailed)
            SFSpeechRecognizer::availabilityMayHaveChanged();
        if (auto self = weak.lock()) self->onError(e);
    };
    auto audio = request_->attach();
    // With no reader the request was already used: the task gets no engine, and its error comes on
    // the run loop with no delay rather than inside begin.
    if (!audio) {
        failAfter(
            0, speechError(SFSpeechErrorCodeRequestInUse, "The recognition request has already been used"));
        return;
    }
    engine_ = shared;
    state_ = SFSpeechRecognitionTaskState::running;
    engine_->start(configuration, std::move(callbacks), std::move(audio));
}

std::optional<NSError> SFSpeechRecognitionTask::startRefusal() const {
    return engine_ ? engine_->startRefusal() : std::nullopt;
}

// The scheduled id is kept so that cancel can withdraw this error in favour of its own canceled
// one.
void SFSpeechRecognitionTask::failAfter(double delay, NSError error) {
    state_ = SFSpeechRecognitionTaskState::running;
    std::weak_ptr<SFSpeechRecognitionTask> weak = weak_from_this();
    pending_ = RunLoop::main().schedule(delay, [weak, error] {
        if (auto self = weak.lock()) {
            self->pending_ = 0;
            self->onError(error);
        }
    });
}

// Only the first cancel of a live task acts. cancelled_ makes onPartial, onFinal and onError drop
// anything the engine had already queued, so the task ends with exactly one canceled error.
void SFSpeechRecognitionTask::cancel() {
    if (state_ == SFSpeechRecognitionTaskState::completed ||
        state_ == SFSpeechRecognitionTaskState::canceling)
        return;
    state_ = SFSpeechRecognitionTaskState::canceling;
    cancelled_ = true;
    if (engine_) engine_->cancel();
    if (pending_) RunLoop::main().cancel(pending_);
    std::weak_ptr<SFSpeechRecognitionTask> weak = weak_from_this();
    pending_ = RunLoop::main().schedule(0, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->pending_ = 0;
        self->error_ = speechError(SFSpeechErrorCodeCanceled, "Recognition request was canceled");
        auto delegate = self->delegate_.lock();
        // The task is completed, and its engine released, before the delegate hears wasCancelled
        // and then didFinishSuccessfully(false), and before the handler gets a null result with
        // the error.
        self->complete();
        if (delegate) {
            delegate->speechRecognitionTaskWasCancelled(*self);
            delegate->speechRecognitionTask_didFinishSuccessfully(*self, false);
        }
        self->report(nullptr, self->error_);
    });
}

// A starting or running task only: ending the request's audio lets the engine reach the stop and
// post its final result or error, which completes the task.
void SFSpeechRecognitionTask::finish() {
    if (state_ != SFSpeechRecognitionTaskState::running && state_ != SFSpeechRecognitionTaskState::starting)
        return;
    state_ = SFSpeechRecognitionTaskState::finishing;
    if (request_) request_->endAudio();
}

bool SFSpeechRecognitionTask::awaitEnd(std::chrono::steady_clock::time_point deadline) {
    if (state_ == SFSpeechRecognitionTaskState::completed) return true;
    // The engine reports through this task, which its handler may let go of meanwhile.
    auto self = shared_from_this();
    auto engine = engine_;
    // With no engine (begin failed) or after a cancel there is no engine end to pull forward; the
    // answer is whether the task has already completed.
    const bool delivered = !engine || cancelled_ || engine->deliverEndBy(deadline);
    if (delivered) return state_ == SFSpeechRecognitionTaskState::completed;
    // Out of time: what the engine has heard by now is the task's last word, though it was never
    // posted (after a stop) or is still on its way to the run loop.
    if (auto heard = engine->latestHeard()) {
        heardUpTo_ = heard->upTo;
        if (heard->transcription.formattedString() != lastPartial_) onPartial(heard->transcription);
    }
    return state_ == SFSpeechRecognitionTaskState::completed;
}

// The delegate hears of detected speech only before the first partial; lastPartial_ is kept for
// awaitEnd's comparison.
void SFSpeechRecognitionTask::onPartial(const SFTranscription& transcription) {
    if (state_ == SFSpeechRecognitionTaskState::completed || cancelled_) return;
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        if (!heardSpeech_) delegate->speechRecognitionDidDetectSpeech(*this);
        delegate->speechRecognitionTask_didHypothesizeTranscription(*this, transcription);
    }
    heardSpeech_ = true;
    lastPartial_ = transcription.formattedString();
    report(std::make_shared<SFSpeechRecognitionResult>(transcription, false), std::nullopt);
}

void SFSpeechRecognitionTask::onFinal(const SFTranscription& transcription) {
    if (state_ == SFSpeechRecognitionTaskState::completed || cancelled_) return;
    auto self = shared_from_this();
    auto result = std::make_shared<SFSpeechRecognitionResult>(transcription, true);
    // The delegate is taken before complete(); it then hears didFinishRecognition followed by
    // didFinishSuccessfully(true), and the handler last gets the result marked final.
    auto delegate = delegate_.lock();
    complete();
    if (delegate) {
        delegate->speechRecognitionTask_didFinishRecognition(*this, *result);
        delegate->speechRecognitionTask_didFinishSuccessfully(*this, true);
    }
    report(result, std::nullopt);
}

void SFSpeechRecognitionTask::onError(const NSError& error) {
    if (state_ == SFSpeechRecognitionTaskState::completed || cancelled_) return;
    auto self = shared_from_this();
    // Kept so that error() still gives it once the task has ended.
    error_ = error;
    auto delegate = delegate_.lock();
    complete();
    if (delegate) delegate->speechRecognitionTask_didFinishSuccessfully(*this, false);
    report(nullptr, error);
}

void SFSpeechRecognitionTask::complete() {
    state_ = SFSpeechRecognitionTaskState::completed;
    if (engine_) engine_->cancel();
    if (request_) request_->detach();
    // engine_ is left null, so the destructor and a later cancel find no engine to stop again.
    SpeechEngine::release(std::move(engine_));
}

void SFSpeechRecognitionTask::report(const SFSpeechRecognitionResultRef& result,
                                     const std::optional<NSError>& error) {
    // A task with a delegate reports only through it; the handler is copied because calling it may
    // destroy this task and handler_ with it.
    if (hasDelegate_ || !handler_) return;
    auto handler = handler_; // the handler may let go of this task
    handler(result, error);
}

} // namespace platform
