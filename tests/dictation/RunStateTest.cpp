// The run's state read through its views after each way a run goes: what the screens see of a phase
// follows from the transitions alone.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dictation/RunState.h"

namespace quillora {
namespace {

// Seen holds what the views should report. Its trailing fields default to zero or false, so most
// cases give only the first four flags.
struct Seen {
    bool recording, microphoneOn, stopped, finalStopped;
    std::int64_t countClipboard = 0;
    int failedInARow = 0;
    bool tapped = false;
};

TEST(RunStateTest, EachWayARunGoesShowsThroughTheViewsAsItsPhaseHoldsIt) {
    // task runs one recognition task: it begins it, delivers heard text, and marks the text
    // appended when asked, which is what raises countClipboard.
    const auto task = [](RunState& run, const std::string& heard, bool appended) {
        run.beginTask();
        run.heard(heard);
        if (appended) run.taskTextAppended();
    };
    struct Case {
        const char* name;
        std::function<void(RunState&)> steps;
        Seen seen;
    };
    const Case cases[] = {
        {"recording", [](RunState& run) { run.beginRun(60); }, {true, true, false, false}},
        {"the time is up, the task at the mark listens",
         [](RunState& run) {
             run.beginRun(60);
             // timeUp ends recording, but the microphone stays on until markReached ends the task
             // at the mark.
             run.timeUp();
         },
         {false, true, false, false}},
        {"the task at the mark ended",
         [](RunState& run) {
             run.beginRun(60);
             run.timeUp();
             run.markReached();
         },
         {false, false, false, false}},
        {"the person's stop",
         [](RunState& run) {
             run.beginRun(60);
             // The person's stop sets both stopped and finalStopped.
             run.stopByButton();
         },
         {false, false, true, true}},
        {"its run ended, the progress alert still up",
         [&](RunState& run) {
             run.beginRun(60);
             task(run, "last words", true);
             run.stopByButton();
             run.taskEnded();
             run.endRun();
         },
         {false, false, true, true, 1}},
        {"and taken down",
         [](RunState& run) {
             run.beginRun(60);
             run.stopByButton();
             run.endRun();
             // stopAlertDone clears finalStopped; stopped remains set.
             run.stopAlertDone();
         },
         {false, false, true, false}},
        {"the next run keeps the last task's text until its first task",
         [&](RunState& run) {
             run.beginRun(60);
             task(run, "words", true);
             run.endRun();
             // A new run keeps countClipboard at 1 from the previous run's appended task.
             run.beginRun(60);
         },
         {true, true, false, false, 1}},
        {"failures in a row, broken by a silence, counted afresh by a run",
         [](RunState& run) {
             run.beginRun(60);
             // A true counts as a failure and a false breaks the streak. true, false, true, true
             // therefore leaves 2 in a row.
             run.taskEndedWith(true);
             run.taskEndedWith(false);
             run.taskEndedWith(true);
             run.taskEndedWith(true);
         },
         {true, true, false, false, 0, 2}},
        {"the tap feeds the capture",
         [](RunState& run) {
             run.beginRun(60);
             run.tapInstalled();
         },
         {true, true, false, false, 0, 0, true}},
        {"a leaving that lets go of the task lets go of the tap",
         [](RunState& run) {
             run.beginRun(60);
             run.tapInstalled();
             // Leaving with true ends the task and removes the tap, without the finalStopped that
             // a button stop sets.
             run.stopForLeaving(true);
         },
         {false, false, true, false}},
        {"a quit after the person's stop keeps its alert",
         [](RunState& run) {
             run.beginRun(60);
             run.tapInstalled();
             run.stopByButton();
             // Quitting after a button stop keeps both the tap and finalStopped.
             run.beginQuitting();
         },
         {false, false, true, true, 0, 0, true}},
        {"a start that failed",
         [](RunState& run) {
             run.beginRun(60);
             // A failed start ends as stopped, with the microphone off and no final stop.
             run.failStart();
         },
         {false, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh RunState(60), so no state leaks between cases.
        RunState run(60);
        c.steps(run);
        EXPECT_EQ(run.recording(), c.seen.recording);
        EXPECT_EQ(run.microphoneOn(), c.seen.microphoneOn);
        EXPECT_EQ(run.isStopped(), c.seen.stopped);
        EXPECT_EQ(run.isFinalStopped(), c.seen.finalStopped);
        EXPECT_EQ(run.countClipboard(), c.seen.countClipboard);
        EXPECT_EQ(run.failedTasksInARow(), c.seen.failedInARow);
        EXPECT_EQ(run.tapped(), c.seen.tapped);
    }
}

} // namespace
} // namespace quillora
