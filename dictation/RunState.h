#pragma once
// What a dictation run is doing, as one value. The loop owns it and changes it only through the
// named transitions below (a start, a task's start and end, the person's stop, a leaving, the end
// of the run's time, a failure, a quit, the run's end); the fields the screens read under their old
// names (isStopped, isFinalStopped, countClipboard, timeLeft, recognitionTask, recognitionRequest,
// SpeechTimer) are views of it that nothing writes. Each phase carries what only it has: the
// capture, task and request while a task may hear, with what the task heard and whether its text
// is in the transcript; the countdown while recording; the keeper of a leaving screen; a Save that
// waits for the end; the person's stop's progress alert until it is taken down. So leaving a phase
// ends what it held (each transition hands the loop the phase it left: the countdown stops, the
// keeper lets go), and whether the microphone's engine and tap run follows from the phase.
//
//   idle --start--> recording --stop / leaving / time up--> stopping --last task ends--> idle
//                       |  \--five failures / recognizer gone--> ending on a failure --> idle
//                       \--quit (from any phase with a task)--> quitting --> idle

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {
class AudioCapture;
class NSTimer;
class SFSpeechAudioBufferRecognitionRequest;
class SFSpeechRecognitionTask;
} // namespace platform

namespace quillora {

namespace run {

// What a task heard, as the live view shows it, and whether its text is in the transcript. The last
// task's stays after the run, so that a late callback of it appends nothing twice.
struct TaskText {
    std::string heard;
    bool appended = false;
};

// The run's audio and the task that hears it now. Between two tasks the task is gone and the
// request is the ended one's, until the next reads on from where it stopped hearing.
struct Hearing {
    // One store for the whole run, read by one task after another.
    std::shared_ptr<platform::AudioCapture> capture;
    std::shared_ptr<platform::SFSpeechRecognitionTask> task;
    // Where the task reads the capture, and where it stopped hearing.
    std::shared_ptr<platform::SFSpeechAudioBufferRecognitionRequest> request;
    TaskText text;
    // Tasks of the run that failed one after another (a silence breaks the row).
    int failedInARow = 0;
    // The microphone's tap feeds the capture: from the run's first task until the run's end, or a
    // leaving that lets go of it.
    bool tapped = false;
};

// What a leaving stop keeps until its task has said its last.
struct Left {
    // The screen let go of the task (its fields show none) and the microphone's tap is gone.
    bool released = false;
    // Queued work that keeps the screen alive meanwhile (its run-loop entry); 0 for none.
    std::uint64_t keeper = 0;
};

// No run. Remembers whether the last one was stopped rather than run out of time, whether the
// person's stop's progress alert still shows, and its last task's text.
struct Idle {
    bool stopped = false;
    bool stopAlert = false;
    TaskText lastTask;
};
// Tasks listen one after another while the microphone takes the run's audio.
struct Recording {
    Hearing hearing;
    // The countdown of the run's time, once the microphone has started.
    std::shared_ptr<platform::NSTimer> countdown;
};
// The audio has an end, or will have one where the task listening at the mark ends: the tasks hear
// up to it and none follows.
enum class StopCause { button, leaving, timeUp };
struct Stopping {
    StopCause cause;
    // The end of the run's time: where the capture stood when the countdown reached zero. The run's
    // audio ends where the task that was listening there ends, however far behind it runs.
    std::optional<std::int64_t> mark;
    Hearing hearing;
    Left left;
    // A Save waits for the run's last phrase.
    bool saveWhenRunEnds = false;
    // The person's stop shows its progress alert until its last words are in.
    bool stopAlert = false;
};
// Recognition failed for good (errors in a row, the recognizer gone): the run ends with its task.
struct EndingOnFailure {
    Hearing hearing;
    bool saveWhenRunEnds = false;
};
// The application ends: what the tasks heard is appended within the termination's wait.
struct Quitting {
    Hearing hearing;
    Left left;
    bool stopAlert = false;
};

} // namespace run

using RunPhase = std::variant<run::Idle, run::Recording, run::Stopping, run::EndingOnFailure, run::Quitting>;

class RunState {
public:
    explicit RunState(std::int64_t runLength) : timeLeft_(runLength) {}

    const RunPhase& phase() const { return phase_; }
    template <typename Phase> bool is() const { return std::holds_alternative<Phase>(phase_); }
    const run::Stopping* stopping() const { return std::get_if<run::Stopping>(&phase_); }
    // The audio and task of a phase that has them; none while idle.
    const run::Hearing* hearing() const;
    // A task of this run has yet to deliver its text: it listens, or it was stopped and has not
    // said its last.
    bool taskTextStillComing() const { return hearing() && hearing()->task; }
    // The task as the screen's fields show it: none once a leaving let go of it.
    std::shared_ptr<platform::SFSpeechRecognitionTask> shownTask() const;
    std::shared_ptr<platform::SFSpeechAudioBufferRecognitionRequest> shownRequest() const;
    std::shared_ptr<platform::NSTimer> countdown() const;
    // A run records, as the screens mean it: its time runs and the person may stop it.
    bool recording() const { return is<run::Recording>(); }
    // The microphone takes the run's audio and tasks follow one another: recording, or the time is
    // up and the task at the mark still listens.
    bool microphoneOn() const;
    // The microphone's tap feeds the run's capture.
    bool tapped() const;
    // A leaving let go of the task: the fields show none and the tap is gone.
    bool released() const;
    // A Save waits for the run's last phrase.
    bool saveWaits() const;
    // What the current task (after the run, its last) heard; empty before any speech.
    const std::string& taskHeard() const { return taskText().heard; }

    // The views.
    // The run was stopped (by the person, a leaving, a failure, a quit), not run out of time.
    bool isStopped() const;
    // The person's stop awaits its last words, or its progress alert still shows.
    bool isFinalStopped() const;
    // The current task's text is in the transcript.
    std::int64_t countClipboard() const { return taskText().appended ? 1 : 0; }
    std::int64_t timeLeft() const { return timeLeft_; }

    std::uint64_t generation() const { return generation_; }
    int failedTasksInARow() const { return hearing() ? hearing()->failedInARow : 0; }

    // The transitions. Those that leave a phase return it: what it held and did not hand on (its
    // countdown, the leaving's keeper) is the caller's to end.
    RunPhase beginRun(std::int64_t runLength);
    // The countdown of a run that records; the one it replaces is returned.
    std::shared_ptr<platform::NSTimer> startCountdown(std::shared_ptr<platform::NSTimer> countdown,
                                                      std::int64_t runLength);
    void tick() { --timeLeft_; }
    RunPhase timeUp();
    // A task begins: the one still listening is returned unless a leaving let go of it; from here
    // on a callback of any earlier task is stale.
    std::shared_ptr<platform::SFSpeechRecognitionTask> beginTask();
    std::uint64_t dropPendingCallbacks() { return ++generation_; }
    // The begun task's audio (a new capture for the run's first), request and task.
    void newCapture(std::shared_ptr<platform::AudioCapture> capture);
    void listen(std::shared_ptr<platform::SFSpeechAudioBufferRecognitionRequest> request);
    void taskMade(std::shared_ptr<platform::SFSpeechRecognitionTask> task);
    void tapInstalled();
    void heard(std::string text);
    void taskTextAppended();
    // The task ended, failing or not: how many failed in a row now.
    int taskEndedWith(bool failed);
    // The task has said its last: its request, which says where it stopped hearing.
    std::shared_ptr<platform::SFSpeechAudioBufferRecognitionRequest> taskEnded();
    RunPhase stopByButton();
    RunPhase stopForLeaving(bool release);
    // The task at the mark of the run's time has ended where the run's audio now ends.
    void markReached();
    RunPhase endOnFailure();
    RunPhase beginQuitting();
    // The leaving screen is kept by `keeper` from now on: the keeper it replaces is returned.
    std::uint64_t keepScreen(std::uint64_t keeper);
    // A Save waits for the run's last phrase; false where nothing is left to wait for.
    bool saveWhenRunEnds();
    RunPhase failStart();
    void stopAlertDone();
    RunPhase endRun();

private:
    run::Hearing* mutableHearing() { return const_cast<run::Hearing*>(std::as_const(*this).hearing()); }
    const run::Left* left() const;
    bool* saveWish();
    const run::TaskText& taskText() const;
    run::TaskText* mutableTaskText() { return const_cast<run::TaskText*>(&taskText()); }
    bool* stopAlert();
    RunPhase enter(RunPhase next) { return std::exchange(phase_, std::move(next)); }
    // What a transition hands on from the phase it leaves.
    run::Hearing takeHearing();
    run::Left takeLeft();
    bool takeSaveWish();

    RunPhase phase_ = run::Idle{};
    std::int64_t timeLeft_;
    // Bumped by every task's start and by the ends that drop what is still on its way.
    std::uint64_t generation_ = 0;
};

// A field read under its old name; only the run's transitions change what it shows.
template <typename T> class RunView {
public:
    RunView(const RunState& state, T (RunState::*get)() const) : state_(state), get_(get) {}
    RunView(const RunView&) = delete;
    RunView& operator=(const RunView&) = delete;
    operator T() const { return (state_.*get_)(); }

private:
    const RunState& state_;
    T (RunState::*get_)() const;
};

} // namespace quillora
