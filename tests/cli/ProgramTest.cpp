// What the program chooses to do from its arguments and environment, where its console goes, and
// the clock its scripts start on.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ConsoleLog.h"
#include "cli/Program.h"
#include "cli/ScriptInterpreter.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/speech/PocketsphinxEngine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/XvfbSession.h"

using namespace quillora::cli;

namespace {

// Each test gets its own home folder from the fixture; runScript writes the script into it and
// runs the program in script mode, returning the exit status, while read returns a file's whole
// text.
class ProgramTest : public quillora::test::PlatformTest {
protected:
    // Options arrive by value, so the caller's copy is left as it was; home and script are always
    // overwritten, whatever the caller set in them.
    int runScript(Options options, const std::string& text,
                  const std::function<void(ScriptInterpreter&)>& extend = nullptr) {
        auto path = home / "script.txt";
        std::ofstream(path) << text;
        options.home = home;
        options.script = path.string();
        // runProgram takes a mutable char**, so the name is a writable array; argc 1 with a null
        // after it means no command-line words, and the mode comes from the options alone.
        char name[] = "quillora";
        char* argv[] = {name, nullptr};
        return runProgram(options, 1, argv, extend);
    }
    // Reads the whole file through its buffer; a file that cannot be opened gives an empty string
    // rather than an error.
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    // The old value is kept before unsetting, so for the rest of the scope the variable is absent,
    // as if never set.
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        unsetenv(name);
    }
    // Puts back the kept value with overwrite on, or unsets the variable again when there was none
    // before.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST_F(ProgramTest, CommandsAndOptionsChooseOneModeAndRefuseWhatCannotGoTogether) {
    std::string error;
    // No words at all chooses automatic mode; a null result would mean refusal, with the reason in
    // error.
    auto plain = parseOptions({}, error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->mode, Mode::automatic);
    EXPECT_EQ(parseOptions({"demo"}, error)->mode, Mode::demo);
    EXPECT_EQ(parseOptions({"--window", "--home", "/tmp/q"}, error)->mode, Mode::window);
    auto script = parseOptions({"--console", "--microphone=clip.wav", "run", "a.txt"}, error);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->mode, Mode::script);
    EXPECT_TRUE(script->console);
    EXPECT_EQ(script->microphone, "clip.wav");

    // Refused: two modes at once, --clock or --microphone without a value, a clock that is not a
    // date, an empty --home, and --home given twice, even with the same folder.
    for (std::vector<std::string> wrong : {std::vector<std::string>{"--window", "demo"},
                                           {"--window", "run", "a.txt"},
                                           {"demo", "run", "a.txt"},
                                           {"--clock"},
                                           {"--clock", "yesterday"},
                                           {"--microphone"},
                                           {"--home="},
                                           {"--home", "/tmp/a", "--home=/tmp/b"},
                                           {"--home=/tmp/a", "demo", "--home", "/tmp/a"}}) {
        // Cleared so that the non-empty check below sees only this list's reason.
        error.clear();
        EXPECT_FALSE(parseOptions(wrong, error)) << wrong.front();
        EXPECT_FALSE(error.empty());
    }

    // No display: --window fails with its reason before anything starts; nothing is written.
    ScopedEnv display("DISPLAY"), wayland("WAYLAND_DISPLAY");
    // With both display variables unset by the ScopedEnv objects above, a window-mode run must
    // stop at once with status 1.
    Options window;
    window.mode = Mode::window;
    window.home = home / "window";
    testing::internal::CaptureStderr();
    char name[] = "quillora";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(runProgram(window, 1, argv), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--window needs a display"), std::string::npos);
    // The home folder is never created, so the refusal comes before any setup touches the disk.
    EXPECT_FALSE(std::filesystem::exists(home / "window"));
}

// A script that only looks at screens pays for no speech model; its first tap on the record button
// loads it, and the recording starts once it has.
TEST_F(ProgramTest, AScriptLoadsTheSpeechModelOnlyWhenItRecords) {
    // The engine's loaded state lasts for the whole test process, so an earlier test may have
    // loaded it; the first expected value is therefore loadedBefore rather than false.
    const bool loadedBefore = platform::PocketsphinxEngine::isLoaded();
    if (loadedBefore) std::cout << "[ note ] the model was loaded before this test" << std::endl;
    std::vector<bool> loaded;
    // The added loaded command records the engine's state at the point in the script where it
    // appears.
    auto extend = [&](ScriptInterpreter& interpreter) {
        interpreter.addCommand("loaded", "loaded", [&](ScriptInterpreter&, const ScriptLine&) {
            loaded.push_back(platform::PocketsphinxEngine::isLoaded());
        });
    };
    Options options;
    options.microphone = "silence";
    ASSERT_EQ(runScript(options,
                        "show\nsegment segmentcontrol Notes\nsegment segmentcontrol Dictation\n"
                        "tap StickyDynamicButton\ndismiss\nloaded\n"
                        "tap recordButton\nloaded\nwait 1\ntap recordButton\nwait 1\n",
                        extend),
              0);
    // The first record comes after every screen has been looked at but before any recording; the
    // second comes straight after the first tap on the record button.
    EXPECT_EQ(loaded, (std::vector<bool>{loadedBefore, true}));
}

TEST_F(ProgramTest, AStartAfterTheFirstLeavesThePreferencesFileAsItWas) {
    const auto data = home / "data";
    const auto file = data / "Library" / "Preferences" / "com.quillora.app.plist";
    const auto script = home / "show.txt";
    std::ofstream(script) << "show\n";
    // A file written again is a new file put in the old one's place.
    auto fileNumber = [&] {
        // The inode number tells files apart; 0 stands for a file that is missing.
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    std::vector<ino_t> numbers;
    for (int start = 0; start < 2; ++start) {
        // The real program runs as a child process, so each start begins with fresh state; leak
        // reports are turned off so they cannot change its exit status.
        auto program = quillora::test::ChildProcess::start(
            {QUILLORA_PROGRAM, "--home", data.string(), "run", script.string()},
            {{"ASAN_OPTIONS", "detect_leaks=0"}}, (home / "program.log").string());
        // If the child fails or hangs, its log is shown to explain why.
        ASSERT_EQ(program.wait(quillora::test::kHangLimit), 0) << read(home / "program.log");
        numbers.push_back(fileNumber());
    }
    ASSERT_NE(numbers[0], 0u) << "the first start saves its settings";
    // The same inode after the second start means the file was not written again and put in place
    // of the old one.
    EXPECT_EQ(numbers[1], numbers[0]);
}

TEST_F(ProgramTest, IsoDatesAreReadInUtcOrTheirOffsetAndImpossibleDatesAreRefused) {
    // A bare date is read as midnight UTC; a time without an offset is UTC too, so 09:30 adds 9.5
    // × 3600 = 34200 seconds.
    EXPECT_EQ(parseISODate("2026-12-02"), 1796169600.0);
    EXPECT_EQ(parseISODate("2026-12-02T00:00:00Z"), 1796169600.0);
    EXPECT_EQ(parseISODate("2026-12-02T09:30"), 1796169600.0 + 9.5 * 3600);
    // 10:30 at +01:00 is 09:30 UTC, and 20:00 at -0400 the day before lands on the same midnight
    // UTC; the offset is accepted both with and without a colon.
    EXPECT_EQ(parseISODate("2026-12-02T10:30:00+01:00"), 1796169600.0 + 9.5 * 3600);
    EXPECT_EQ(parseISODate("2026-12-01T20:00:00-0400"), 1796169600.0);
    // A day past the month's end, month 13, hour 24, another date format, an offset of 25 hours,
    // trailing text and the empty string each give no value.
    for (const char* wrong : {"2026-02-30", "2026-13-01", "2026-12-02T24:00", "02.12.2026",
                              "2026-12-02T10:30+25:00", "2026-12-02 junk", ""})
        EXPECT_FALSE(parseISODate(wrong)) << wrong;
}

TEST_F(ProgramTest, ScriptsStartAtTheRealTimeUnlessTheClockIsFixed) {
    std::vector<double> seen;
    auto extend = [&](ScriptInterpreter& interpreter) {
        interpreter.addCommand("now", "now", [&](ScriptInterpreter&, const ScriptLine&) {
            seen.push_back(platform::RunLoop::main().wallTime());
        });
    };
    using namespace std::chrono;
    // Real time in seconds since the epoch, as a double, to bracket the script's first reading.
    auto now = [] { return duration<double>(system_clock::now().time_since_epoch()).count(); };
    const double before = now();
    // The wait advances the virtual clock by 60 seconds without taking 60 seconds of real time.
    ASSERT_EQ(runScript({}, "now\nwait 60\nnow\n", extend), 0);
    const double after = now();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GE(seen[0], before);
    EXPECT_LE(seen[0], after) << "the clock starts now";
    EXPECT_DOUBLE_EQ(seen[1] - seen[0], 60) << "and stays virtual";

    seen.clear();
    // Without this reset the shared run loop would keep the clock from the first run and ignore
    // the fixed one.
    platform::resetSharedInstances();
    Options fixed;
    fixed.clock = *parseISODate("2026-12-02T09:30:00Z");
    ASSERT_EQ(runScript(fixed, "now\n", extend), 0);
    // A fixed clock is met exactly, with nothing added for the time the program took to start.
    EXPECT_EQ(seen, (std::vector<double>{*fixed.clock}));
}

TEST_F(ProgramTest, DiagnosticsGoToTheLogWhichKeepsThePreviousRunAndOutputToStandardOutput) {
    // The program's own sinks, not the test's capture.
    platform::console().reset();
    // The log's place under this home folder; the earlier run is expected beside it with ".1"
    // added.
    const auto log = ConsoleLog::pathIn(home);
    {
        std::string error;
        // The flag is off here, so the diagnostics go to the log only; the second log turns it on
        // to copy them to standard error.
        ConsoleLog first(home, false, error);
        ASSERT_EQ(error, "");
        platform::console().print("first run");
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        std::string error;
        ConsoleLog second(home, true, error);
        ASSERT_EQ(error, "");
        platform::console().print("second run");
        platform::console().printOutput("Transcript: hello");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Opening the second log moved the first run's file aside, so each file holds the lines of one
    // run only.
    EXPECT_EQ(read(log), "second run\n");
    EXPECT_EQ(read(log.string() + ".1"), "first run\n");
    EXPECT_EQ(out, "Transcript: hello\n") << "standard output holds only what the user is told";
    EXPECT_EQ(err, "second run\n") << "--console copies the diagnostics to standard error";

    // A log that cannot be written is said, and the lines still reach standard error.
    std::filesystem::remove_all(home / "Library" / "Logs");
    // A plain file where the Logs folder should be, so the log cannot be created there.
    quillora::test::writeFile(home / "Library" / "Logs", "a file where the folder should be");
    testing::internal::CaptureStderr();
    {
        std::string error;
        ConsoleLog blocked(home, false, error);
        EXPECT_NE(error, "");
        platform::console().print("not lost");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "not lost\n");
    // Turns the test's console capture back on, because it was reset at the start of this test.
    platform::console().startCapture();
}
