/*
 * Implements the run's phase machine. The private accessors find a shared part (the hearing, the
 * leaving's Left, the Save wish, the stop alert) in whichever variant alternative carries it. Each
 * transition builds its next phase from parts moved out of the current one, then swaps it in
 * through enter, which returns the phase left behind. The take helpers leave empty, zeroed or
 * false slots, so whatever was not handed on stays in that returned phase for the caller to end.
 * The views (isStopped, taskText, microphoneOn) are read from the phase and are never stored.
 */
#include "dictation/RunState.h"

#include "platform/avfaudio/AudioCapture.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSTimer.h"
#include "platform/speech/SFSpeechRecognizer.h"

namespace quillora {

// The requires test is decided at compile time. Every alternative with a `hearing` member answers,
// and only Idle has none, so it yields nullptr.
const run::Hearing* RunState::hearing() const {
    return std::visit(
        [](const auto& phase) -> const run::Hearing* {
            if constexpr (requires { phase.hearing; })
                return &phase.hearing;
            else
                return nullptr;
        },
        phase_);
}

const run::Left* RunState::left() const {
    if (auto* stop = std::get_if<run::Stopping>(&phase_)) return &stop->left;
    if (auto* quit = std::get_if<run::Quitting>(&phase_)) return &quit->left;
    return nullptr;
}

bool* RunState::saveWish() {
    if (auto* stop = std::get_if<run::Stopping>(&phase_)) return &stop->saveWhenRunEnds;
    if (auto* failing = std::get_if<run::EndingOnFailure>(&phase_)) return &failing->saveWhenRunEnds;
    return nullptr;
}

// Idle, Stopping and Quitting carry the alert. Recording and EndingOnFailure give nullptr.
bool* RunState::stopAlert() {
    return std::visit(
        [](auto& phase) -> bool* {
            if constexpr (requires { phase.stopAlert; })
                return &phase.stopAlert;
            else
                return nullptr;
        },
        phase_);
}

run::Hearing RunState::takeHearing() {
    auto* heard = mutableHearing();
    // In Idle there is nothing to move, and an empty Hearing is handed on.
    return heard ? std::move(*heard) : run::Hearing{};
}

run::Left RunState::takeLeft() {
    auto* kept = const_cast<run::Left*>(left());
    // The exchange leaves keeper 0 behind, so a keeper is handed to exactly one phase.
    return kept ? std::exchange(*kept, run::Left{}) : run::Left{};
}

bool RunState::takeSaveWish() {
    auto* wish = saveWish();
    // Reads and clears the wish in one step; false where the phase has no slot.
    return wish && std::exchange(*wish, false);
}

bool RunState::released() const {
    return left() && left()->released;
}

bool RunState::saveWaits() const {
    // The const_casts only reach the non-const saveWish; nothing is written.
    return const_cast<RunState*>(this)->saveWish() && *const_cast<RunState*>(this)->saveWish();
}

// Every phase other than Idle carries a Hearing, so the dereference below always has one.
const run::TaskText& RunState::taskText() const {
    if (const auto* idle = std::get_if<run::Idle>(&phase_)) return idle->lastTask;
    return hearing()->text;
}

std::shared_ptr<platform::SFSpeechRecognitionTask> RunState::shownTask() const {
    const auto* heard = hearing();
    // After a release the task is still held in the phase, but the screen's fields show none.
    return heard && !released() ? heard->task : nullptr;
}

std::shared_ptr<platform::SFSpeechAudioBufferRecognitionRequest> RunState::shownRequest() const {
    const auto* heard = hearing();
    return heard && !released() ? heard->request : nullptr;
}

std::shared_ptr<platform::NSTimer> RunState::countdown() const {
    const auto* recording = std::get_if<run::Recording>(&phase_);
    return recording ? recording->countdown : nullptr;
}

// Only a time-up stop sets a mark (button and leaving stops pass nullopt), so the microphone stays
// on until markReached clears it.
bool RunState::microphoneOn() const {
    if (recording()) return true;
    const auto* stop = stopping();
    return stop && stop->mark.has_value();
}

bool RunState::tapped() const {
    return hearing() && hearing()->tapped && !released();
}

// A time-up stop counts as not stopped. Recording is not stopped, while EndingOnFailure and
// Quitting are.
bool RunState::isStopped() const {
    if (const auto* idle = std::get_if<run::Idle>(&phase_)) return idle->stopped;
    if (const auto* stop = stopping()) return stop->cause != run::StopCause::timeUp;
    return !is<run::Recording>();
}

bool RunState::isFinalStopped() const {
    auto* alert = const_cast<RunState*>(this)->stopAlert();
    return alert && *alert;
}

// Normally called from Idle, whose lastTask becomes the new hearing's text. The phase left is
// returned.
RunPhase RunState::beginRun(std::int64_t runLength) {
    timeLeft_ = runLength;
    // The last run's last task stays the current one until the first of this run begins.
    run::Recording recording;
    recording.hearing.text = std::move(*mutableTaskText());
    return enter(std::move(recording));
}

std::shared_ptr<platform::NSTimer> RunState::startCountdown(std::shared_ptr<platform::NSTimer> countdown,
                                                            std::int64_t runLength) {
    auto* recording = std::get_if<run::Recording>(&phase_);
    // Outside Recording the new countdown is handed straight back, for the caller to end unused.
    if (!recording) return countdown;
    timeLeft_ = runLength;
    return std::exchange(recording->countdown, std::move(countdown));
}

RunPhase RunState::timeUp() {
    timeLeft_ = 0;
    auto* recording = std::get_if<run::Recording>(&phase_);
    // The phase is unchanged here; the fresh Idle returned holds nothing for the caller to end.
    if (!recording) return run::Idle{};
    // Example: a capture whose end stands at 48000 gives mark 48000, and the task listening there
    // ends the audio. Without a capture the mark is 0.
    const std::int64_t mark = recording->hearing.capture ? recording->hearing.capture->endPosition() : 0;
    return enter(run::Stopping{run::StopCause::timeUp, mark, takeHearing(), {}, false, false});
}

std::shared_ptr<platform::SFSpeechRecognitionTask> RunState::beginTask() {
    // The bump comes first, so callbacks of the previous task are stale even when no task is
    // returned.
    ++generation_;
    *mutableTaskText() = {};
    auto* heard = mutableHearing();
    if (!heard) return nullptr;
    // A task a leaving let go of is only dropped: it is nobody's to cancel.
    if (released()) return nullptr;
    // Moving leaves the slot empty, so the old task is the caller's to cancel.
    return std::move(heard->task);
}

void RunState::newCapture(std::shared_ptr<platform::AudioCapture> capture) {
    if (auto* heard = mutableHearing()) heard->capture = std::move(capture);
}

void RunState::listen(std::shared_ptr<platform::SFSpeechAudioBufferRecognitionRequest> request) {
    if (auto* heard = mutableHearing()) heard->request = std::move(request);
}

void RunState::taskMade(std::shared_ptr<platform::SFSpeechRecognitionTask> task) {
    if (auto* heard = mutableHearing()) heard->task = std::move(task);
}

void RunState::tapInstalled() {
    if (auto* heard = mutableHearing()) heard->tapped = true;
}

void RunState::heard(std::string text) {
    mutableTaskText()->heard = std::move(text);
}

void RunState::taskTextAppended() {
    mutableTaskText()->appended = true;
}

int RunState::taskEndedWith(bool failed) {
    auto* heard = mutableHearing();
    if (!heard) return 0;
    // Example: two failures in a row and another failure give 3; any success resets the count to
    // 0.
    heard->failedInARow = failed ? heard->failedInARow + 1 : 0;
    return heard->failedInARow;
}

std::shared_ptr<platform::SFSpeechAudioBufferRecognitionRequest> RunState::taskEnded() {
    auto* heard = mutableHearing();
    if (!heard) return nullptr;
    // With the task gone, taskTextStillComing turns false, so saveWhenRunEnds no longer waits.
    heard->task.reset();
    return std::move(heard->request);
}

RunPhase RunState::stopByButton() {
    // The Left and the Save wish of an earlier stop carry over. A stop alert is raised, and no
    // mark keeps the microphone on.
    return enter(
        run::Stopping{run::StopCause::button, std::nullopt, takeHearing(), takeLeft(), takeSaveWish(), true});
}

RunPhase RunState::stopForLeaving(bool release) {
    // A fresh Left with keeper 0 is built; any earlier Left stays in the returned phase, and its
    // keeper is the caller's to end.
    return enter(run::Stopping{run::StopCause::leaving, std::nullopt, takeHearing(), run::Left{release, 0},
                               takeSaveWish(), false});
}

void RunState::markReached() {
    if (auto* stop = std::get_if<run::Stopping>(&phase_)) stop->mark.reset();
}

RunPhase RunState::endOnFailure() {
    // Neither a Left nor a stop alert is carried into this phase.
    return enter(run::EndingOnFailure{takeHearing(), takeSaveWish()});
}

RunPhase RunState::beginQuitting() {
    // The alert is read before enter replaces the phase that holds it.
    const bool alert = isFinalStopped();
    return enter(run::Quitting{takeHearing(), takeLeft(), alert});
}

std::uint64_t RunState::keepScreen(std::uint64_t keeper) {
    auto* kept = const_cast<run::Left*>(left());
    // In a phase without a Left, the given keeper comes straight back for the caller to end.
    return kept ? std::exchange(kept->keeper, keeper) : keeper;
}

bool RunState::saveWhenRunEnds() {
    auto* wish = saveWish();
    // Stays false when the phase has no wish slot or no task still owes its text.
    if (!wish || !taskTextStillComing()) return false;
    *wish = true;
    return true;
}

RunPhase RunState::failStart() {
    return enter(run::Idle{true, false, std::move(*mutableTaskText())});
}

void RunState::stopAlertDone() {
    if (auto* alert = stopAlert()) *alert = false;
}

RunPhase RunState::endRun() {
    // Both views and the text are read from the current phase before enter replaces it, since the
    // arguments are evaluated first.
    return enter(run::Idle{isStopped(), isFinalStopped(), std::move(*mutableTaskText())});
}

} // namespace quillora
