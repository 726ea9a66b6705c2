#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/Program.h"
#include "cli/ScriptInterpreter.h"
#include "platform/avfaudio/AVAudioSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/ThreadStart.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/PlatformTest.h"

using namespace quillora::cli;

namespace {
class ScriptInterpreterTest : public quillora::test::PlatformTest {
protected:
    // Runs the program on a script file in the test's home and returns its exit code.
    // `text` "-": the script is read from standard input.
    int runScript(const std::string& text, const std::function<void(ScriptInterpreter&)>& extend = nullptr,
                  bool realtime = false) {
        auto path = home / "script.txt";
        std::ofstream(path) << text;
        Options options;
        options.home = home;
        if (!realtime) options.clock = platform::RunLoop::kDefaultVirtualEpoch;
        options.realtime = realtime;
        options.script = text == "-" ? text : path.string();
        char name[] = "quillora";
        char* argv[] = {name, nullptr};
        return runProgram(options, 1, argv, extend);
    }
};
} // namespace

TEST_F(ScriptInterpreterTest, RunsTheScriptOnTheLaunchedScreenAndNamesTheFailingLine) {
    std::vector<double> clock;
    auto extend = [&](ScriptInterpreter& interpreter) {
        interpreter.addCommand("clock", "clock", [&](ScriptInterpreter&, const ScriptLine& line) {
            clock.push_back(platform::RunLoop::main().now());
            EXPECT_EQ(line.textAfter(0), "a \"b\" c");
        });
    };
    testing::internal::CaptureStderr();
    int code =
        runScript("# a comment\n\nshow\nwait 2.5\nclock \"a \\\"b\\\" c\"\ntap recrdButton\nshow\n", extend);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(errors.find("script.txt:6: no control named 'recrdButton' on this screen"), std::string::npos)
        << errors;
    EXPECT_EQ(clock, (std::vector<double>{2.5})) << "scripts run on the virtual clock";
    auto lines = consoleLines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.rfind("  CommandsButton: UIButton", 0) == 0; }),
        1)
        << "the script stops at its first error";
}

TEST_F(ScriptInterpreterTest, RejectsMisusedCommandsAndStopsAfterTermination) {
    auto errorOf = [&](const std::string& script) {
        platform::resetSharedInstances();
        testing::internal::CaptureStderr();
        EXPECT_EQ(runScript(script), 1);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_NE(errorOf("fly away\n").find(":1: unknown command 'fly'"), std::string::npos);
    // What strtod reads as a number but no clock can move by, too.
    for (const char* seconds : {"soon", "nan", "inf", "-inf", "INFINITY", "-1"})
        EXPECT_NE(errorOf("show\nwait " + std::string(seconds) + "\n").find(":2: seconds must be a number"),
                  std::string::npos)
            << seconds;
    EXPECT_NE(
        errorOf("tap SpeechTimeLabel\n").find(":1: 'SpeechTimeLabel' is a UILabel, which cannot be tapped"),
        std::string::npos);
    EXPECT_NE(errorOf("pick SpeechTimeLabel 2\n").find(":1: 'SpeechTimeLabel' is not a picker"),
              std::string::npos);
    EXPECT_NE(errorOf("alert OK\n").find(":1: no alert is shown"), std::string::npos);
    EXPECT_NE(errorOf("back\n").find(":1: there is no screen to go back to"), std::string::npos);
    EXPECT_NE(errorOf("background\nforeground\nterminate\nshow\n").find(":4: the application has terminated"),
              std::string::npos);

    std::string error;
    EXPECT_FALSE(parseOptions({"--home"}, error));
    EXPECT_FALSE(parseOptions({"run"}, error));
    EXPECT_FALSE(parseOptions({"--fast"}, error));
    auto options = parseOptions({"--home", "/tmp/q", "--realtime", "run", "-"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->home, "/tmp/q");
    EXPECT_TRUE(options->realtime);
    EXPECT_EQ(options->script, "-");
}

TEST_F(ScriptInterpreterTest, RecordPermissionSetsTheMicrophoneStateAndTheUsersAnswer) {
    using platform::AVAudioSession;
    using platform::AVAudioSessionRecordPermission;
    std::vector<AVAudioSessionRecordPermission> seen;
    auto extend = [&](ScriptInterpreter& interpreter) {
        interpreter.addCommand("probe", "probe", [&](ScriptInterpreter&, const ScriptLine&) {
            seen.push_back(AVAudioSession::sharedInstance().recordPermission());
        });
    };
    EXPECT_EQ(runScript("recordpermission denied\nprobe\nrecordpermission granted\nprobe\n"
                        "recordpermission undetermined deny\nprobe\n",
                        extend),
              0);
    EXPECT_EQ(seen, (std::vector<AVAudioSessionRecordPermission>{
                        AVAudioSessionRecordPermission::Denied, AVAudioSessionRecordPermission::Granted,
                        AVAudioSessionRecordPermission::Undetermined}));
    // The user asked afterwards says no.
    auto& session = AVAudioSession::sharedInstance();
    bool answered = true;
    session.requestRecordPermission([&](bool granted) { answered = granted; });
    platform::RunLoop::main().settleExternalWork();
    EXPECT_FALSE(answered);
    EXPECT_EQ(session.recordPermission(), AVAudioSessionRecordPermission::Denied);

    for (const char* bad : {"recordpermission\n", "recordpermission maybe\n",
                            "recordpermission denied sure\n", "recordpermission denied grant twice\n"}) {
        platform::resetSharedInstances();
        testing::internal::CaptureStderr();
        EXPECT_EQ(runScript(bad), 1) << bad;
        auto errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("recordpermission granted|denied|undetermined [grant|deny]"), std::string::npos)
            << errors;
    }
}

// A person's script on the real clock keeps its pace: a wait lasts its seconds however far behind
// a worker is (a decoder on a starved core), and while the next typed line is awaited the loop
// turns (the countdown, the partials).
TEST_F(ScriptInterpreterTest, OnTheRealClockAWaitLastsItsSecondsAndTheLoopTurnsWhileALineIsTyped) {
    using Clock = std::chrono::steady_clock;
    auto& loop = platform::RunLoop::main();
    std::vector<Clock::time_point> marks;
    std::optional<Clock::time_point> ran;
    auto extend = [&](ScriptInterpreter& interpreter) {
        interpreter.addCommand("lag", "lag", [&](ScriptInterpreter&, const ScriptLine&) {
            loop.beginExternalWork(false); // never answers until `answer`
        });
        interpreter.addCommand("answer", "answer",
                               [&](ScriptInterpreter&, const ScriptLine&) { loop.endExternalWork(false); });
        interpreter.addCommand("mark", "mark", [&](ScriptInterpreter&, const ScriptLine&) {
            marks.push_back(Clock::now());
            loop.schedule(0.3, [&] { ran = Clock::now(); });
        });
    };
    EXPECT_EQ(runScript("lag\nmark\nwait 1.5\nmark\nanswer\n", extend, true), 0);
    ASSERT_EQ(marks.size(), 2u);
    const std::chrono::duration<double> waited = marks[1] - marks[0];
    EXPECT_GE(waited.count(), 1.5);
    EXPECT_LT(waited.count(), 1.5 + ScriptInterpreter::kRealClockSettleWait + 0.5);

    // Typed: the second line comes 1.5 s after the first, by then the task has run.
    platform::resetSharedInstances();
    marks.clear();
    ran.reset();
    int typed[2];
    ASSERT_EQ(pipe(typed), 0);
    const int standardInput = dup(STDIN_FILENO);
    dup2(typed[0], STDIN_FILENO);
    close(typed[0]);
    std::thread typist([&] {
        const std::string first = "mark\n", second = "show\n";
        EXPECT_EQ(write(typed[1], first.data(), first.size()), ssize_t(first.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(write(typed[1], second.data(), second.size()), ssize_t(second.size()));
        close(typed[1]);
    });
    const int code = runScript("-", extend, true);
    const auto ended = Clock::now();
    typist.join();
    dup2(standardInput, STDIN_FILENO);
    close(standardInput);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_TRUE(ran);
    EXPECT_LT(std::chrono::duration<double>(*ran - marks[0]).count(), 0.8);
    EXPECT_LT(*ran, ended);
}

// No thread to be had for the wait on the next line (the process at its limit of threads): the
// script's input is read on the main thread, every line of it, with the loop turning meanwhile,
// rather than read as its end.
TEST_F(ScriptInterpreterTest, WithNoThreadToBeHadTheInputIsReadOnTheMainThreadAndTheLoopTurnsMeanwhile) {
    auto& loop = platform::RunLoop::main();
    std::mutex mutex;
    std::condition_variable changed;
    int marks = 0;
    bool ran = false;
    auto extend = [&](ScriptInterpreter& interpreter) {
        interpreter.addCommand("mark", "mark", [&](ScriptInterpreter&, const ScriptLine&) {
            std::lock_guard lock(mutex);
            ++marks;
            loop.schedule(0.3, [&] {
                std::lock_guard lock(mutex);
                ran = true;
                changed.notify_all();
            });
        });
    };
    platform::ThreadStart::refuseForTesting(true);
    int typed[2];
    ASSERT_EQ(pipe(typed), 0);
    const int standardInput = dup(STDIN_FILENO);
    dup2(typed[0], STDIN_FILENO);
    close(typed[0]);
    bool turned = false;
    std::thread typist([&] {
        const std::string first = "mark\n", rest = "mark\nshow\n";
        EXPECT_EQ(write(typed[1], first.data(), first.size()), ssize_t(first.size()));
        {
            // The task the first line queued runs while the next line is awaited.
            std::unique_lock lock(mutex);
            turned = changed.wait_for(lock, std::chrono::seconds(20), [&] { return ran; });
        }
        EXPECT_EQ(write(typed[1], rest.data(), rest.size()), ssize_t(rest.size()));
        close(typed[1]);
    });
    const int code = runScript("-", extend, true);
    typist.join();
    dup2(standardInput, STDIN_FILENO);
    close(standardInput);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(turned) << "the loop stood still while the next line was awaited";
    EXPECT_EQ(marks, 2) << "the input ended early";
    EXPECT_TRUE(consoleHas("The script's input is read on the main thread: no thread could be made "
                           "(Resource temporarily unavailable)"));
}

// `terminate` ends the program as SIGTERM does: at once, whatever other threads still owe the
// screen (a long page laid out for it after a Preview that failed), neither settling the line
// before it nor waiting after it; the termination itself waits only for what it needs. A line
// other than `terminate` still finds what the line before set going answered.
TEST_F(ScriptInterpreterTest, TerminateEndsAtOnceWhateverOtherThreadsStillOweTheScreen) {
    using Clock = std::chrono::steady_clock;
    auto& loop = platform::RunLoop::main();
    std::optional<std::thread> answer;
    bool answered = false;
    std::vector<bool> seen;
    auto extend = [&](ScriptInterpreter& interpreter) {
        interpreter.addCommand("lag", "lag", [&](ScriptInterpreter&, const ScriptLine&) {
            loop.beginExternalWork(false); // only shown: never answered during the script
        });
        interpreter.addCommand("ask", "ask", [&](ScriptInterpreter&, const ScriptLine&) {
            loop.beginExternalWork(false);
            answer.emplace([&] {
                loop.schedule(0, [&] { answered = true; });
                loop.endExternalWork(false);
            });
        });
        interpreter.addCommand("probe", "probe",
                               [&](ScriptInterpreter&, const ScriptLine&) { seen.push_back(answered); });
    };
    const auto began = Clock::now();
    EXPECT_EQ(runScript("ask\nprobe\nlag\nterminate\n", extend), 0);
    const double took = std::chrono::duration<double>(Clock::now() - began).count();
    if (answer) answer->join();
    loop.endExternalWork(false);
    EXPECT_LT(took, 10) << "the end waited for what only the screen needed";
    EXPECT_TRUE(consoleHas("app going to terminate"));
    EXPECT_EQ(seen, std::vector<bool>{true}) << "a line ran before the answer to the one before it";
}
