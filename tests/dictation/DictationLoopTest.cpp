// The main screen's recognition loop driven by the scripted recognizer.

#include <atomic>
#include <functional>

#include "common/StoredKeys.h"
#include "dictation/RecognitionLanguages.h"
#include "platform/avfaudio/AVAudioSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/storekit/SKStoreReviewController.h"
#include "tests/dictation/DictationTestSupport.h"

using namespace platform;
using quillora::test::DictationScreenTest;
using quillora::test::store;

// One run through three tasks: the first ends with a final after 5 seconds, the second carries the
// four contextual strings and ends with "second", and the third (the first handler's again) fails
// having heard nothing. Each final reaches the transcript once, with a leading space.
TEST_F(DictationScreenTest, HandlersAlternateAndEachTaskReachesTheTranscriptOnce) {
    show();
    auto& speech = ScriptedSpeech::shared();
    record();
    EXPECT_EQ(title(), "Stop recording");
    EXPECT_EQ(image(), "Pause.png");
    EXPECT_EQ(screen->textView->text(), "Listening....") << "row 0 in the run's first seconds";
    EXPECT_TRUE(speech.contextualStrings().empty()) << "the first task of a run has no contextual strings";

    partial("hello");
    EXPECT_EQ(screen->textView->text(), "hello");
    EXPECT_EQ(screen->Clipboard->text(), "") << "partials leave the transcript alone";
    // Five seconds pass before the final, so the stored dictation total reads 5 below.
    advance(5);
    final("hello world");
    // The transcript starts empty and each final is appended after a space, so "hello world"
    // becomes " hello world".
    EXPECT_EQ(screen->Clipboard->text(), " hello world");
    EXPECT_EQ(store()->stringForKey("saveclipBoardText"), " hello world");
    EXPECT_EQ(store()->integerForKey("timedictateTotal"), 5);
    EXPECT_EQ(countLines("Added to Clipboard 1"), 1u);
    // Two tasks started: the first task's final started the second at once.
    EXPECT_EQ(speech.tasksStarted(), 2);
    EXPECT_EQ(speech.contextualStrings(),
              (std::vector<std::string>{"Erythema", "Nephrolithiasis", "Auscultation", "Hashimoto"}));
    EXPECT_EQ(screen->textView->text(), " ") << "a restart after the first seconds shows a blank";
    EXPECT_FALSE(screen->EditIndicatorButton->isHidden());
    EXPECT_FALSE(screen->ButtonRightAnalysis->isHidden()) << "row 0 is an English row";
    // The analysis button is expected to be turned half a turn (pi radians); the tolerance allows
    // for floating-point rounding.
    EXPECT_NEAR(screen->ButtonRightAnalysis->transform().rotation(), M_PI, 1e-9);

    final("second");
    EXPECT_EQ(countLines("Added to Clipboard 2"), 1u);
    EXPECT_EQ(speech.tasksStarted(), 3);
    EXPECT_TRUE(speech.contextualStrings().empty()) << "the third task is the first handler's again";
    // Restarts so far: after the first final, after "second" and after this failure, which is why
    // three "start recodring again " lines are counted below.
    fail("No speech detected");
    EXPECT_EQ(screen->Clipboard->text(), " hello world second") << "a task that heard nothing adds no blank";
    EXPECT_EQ(countLines("start recodring again "), 3u);
    // Across restarts the engine keeps running and the tap on bus 0 stays installed.
    EXPECT_TRUE(screen->audioEngine->isRunning());
    EXPECT_TRUE(screen->audioEngine->inputNode()->hasTapOnBus(0));
}

TEST_F(DictationScreenTest, TheTaskStoppedByTheBackgroundDeliversItsWordsBeforeANewRunStarts) {
    show();
    record();
    partial("old words");
    // The application goes to the background: the run stops and lets its task finish on its own.
    UIApplication::sharedApplication().simulateResignActive();
    EXPECT_TRUE(consoleHas("APP moved to background , stopped AUDIO engine"));
    // The button stays disabled while the stopped task still owes its words.
    EXPECT_FALSE(screen->recordButton->isEnabled());
    // Before the old task's last word arrives, news of the recognizer does not give the button
    // back: a new run now would drop those words.
    screen->speechRecognizer_availabilityDidChange(*screen->speechRecognizer, true);
    EXPECT_FALSE(screen->recordButton->tap());
    // Two seconds let the stopped task end, and its last partial, "old words", is appended once.
    advance(2);
    EXPECT_EQ(screen->Clipboard->text(), " old words");
    // Only after that delivery can a new run start; its final is added after the old words with a
    // single space.
    record();
    EXPECT_TRUE(screen->audioEngine->isRunning());
    EXPECT_TRUE(screen->audioEngine->inputNode()->hasTapOnBus(0));
    ASSERT_TRUE(screen->recognitionRequest());
    final("new words");
    EXPECT_EQ(screen->Clipboard->text(), " old words new words");
}

TEST_F(DictationScreenTest, AStopEndsTheRunAtTheTasksNextCallbackAndKeepsTheButtonDisabledUntilThen) {
    show();
    record();
    // 3.2 seconds of recording are stored as the whole number 3 below.
    advance(3.2);
    partial("stop here");
    screen->recordButton->tap();
    // Both flags are set at the tap; isFinalStopped stays set until the task's next callback and
    // keeps the button disabled until then.
    EXPECT_TRUE(screen->isStopped);
    EXPECT_TRUE(screen->isFinalStopped);
    EXPECT_FALSE(screen->recordButton->isEnabled());
    EXPECT_EQ(store()->integerForKey("timedictateTotal"), 3);
    // An availability report while the stop is pending must not let a second run in.
    screen->speechRecognizer_availabilityDidChange(*screen->speechRecognizer, true);
    screen->applyAuthorizationStatus(SFSpeechRecognizerAuthorizationStatus::authorized);
    EXPECT_FALSE(screen->recordButton->isEnabled());
    // While the stop is pending, the button's title is two spaces.
    EXPECT_EQ(title(), "  ");
    // Lets the task deliver its final and lets the progress alert appear and go.
    runUntilIdle();

    // The stopped task's partial becomes its text, appended once.
    EXPECT_EQ(screen->Clipboard->text(), " stop here");
    EXPECT_EQ(ScriptedSpeech::shared().tasksStarted(), 1) << "no restart after a stop";
    EXPECT_FALSE(screen->presentedViewController()) << "the progress alert came and went";
    EXPECT_TRUE(consoleHas("Added to Clipboard 1"));
    EXPECT_TRUE(screen->recordButton->isEnabled());
    EXPECT_EQ(title(), "Start Recording");
    EXPECT_EQ(image(), "Play.png");
    EXPECT_FALSE(screen->isFinalStopped);
    // At the end of a run the tap is removed, unlike at a restart between tasks.
    EXPECT_FALSE(screen->audioEngine->inputNode()->hasTapOnBus(0));
    EXPECT_EQ(screen->textView->text(), " ");
}

// The stop's progress box is the only thing its end takes down: an error that was up before it (the
// box is refused then) or that came while it was up stays for the person to read.
TEST_F(DictationScreenTest, TheStopsEndTakesDownOnlyItsOwnProgressBox) {
    // The three moments an error alert can appear, relative to the stop's progress box.
    enum class Told { beforeTheStop, byTheSystemAtTheStop, whileTheBoxIsUp };
    const struct {
        const char* name;
        Told told;
    } cases[] = {{"before the stop", Told::beforeTheStop},
                 {"by the system at the stop", Told::byTheSystemAtTheStop},
                 {"while the box is up", Told::whileTheBoxIsUp}};
    // The screen is shown once; each case records, stops and ends with its error dismissed, so the
    // next case starts from an idle screen.
    show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's message differs, so the check on the alert's message shows which alert
        // stayed up.
        const std::string message = std::string("Told ") + c.name;
        auto error = UIAlertController::alertControllerWithTitle_message_preferredStyle(
            "Not saved", message, UIAlertControllerStyle::Alert);
        error->addAction(
            UIAlertAction::actionWithTitle_style_handler("OK", UIAlertActionStyle::Default, nullptr));
        record();
        partial("stop here");
        if (c.told == Told::beforeTheStop)
            screen->presentViewController_animated_completion(error, true, nullptr);
        screen->recordButton->tap();
        // The system alert comes right after the tap, before the queued work of the stop runs.
        if (c.told == Told::byTheSystemAtTheStop) UIAlertController::showSystemAlert("Not saved", message);
        bool boxWasUp = false;
        if (c.told == Told::whileTheBoxIsUp)
            DispatchQueue::main().async([&] {
                boxWasUp = alert() && alert()->title() == " 📝 .....";
                screen->presentViewController_animated_completion(error, true, nullptr);
            });
        runUntilIdle();
        // Only the third case may see the box up, which proves its error came while the box was
        // shown.
        EXPECT_EQ(boxWasUp, c.told == Told::whileTheBoxIsUp);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->message(), message) << "the error is still up";
        EXPECT_EQ(screen->textView->text(), " ") << "the box's end still blanks the live text";
        EXPECT_TRUE(screen->recordButton->isEnabled());
        // Pressing OK on the error must leave no alert behind, as the check after the idle run
        // confirms.
        EXPECT_TRUE(alert()->pressActionWithTitle("OK"));
        runUntilIdle();
        EXPECT_FALSE(alert()) << "nothing stays up once the error is read";
    }
}

// Results already on their way when the person stops: the recognizer's final after the stop holds
// everything said up to it, so a partial delivered after the stop is never the task's text.
TEST_F(DictationScreenTest, APartialQueuedBeforeTheStopIsNeverTakenForTheFinalAfterIt) {
    show();
    record();
    auto& speech = ScriptedSpeech::shared();
    // Both partials are on their way before the tap and are handled after it.
    ASSERT_TRUE(speech.partial("go"));
    ASSERT_TRUE(speech.partial("go forward ten meters"));
    screen->recordButton->tap();
    runUntilIdle();
    // The longer words arrive exactly once, as the text the final holds, and not as either
    // partial.
    EXPECT_EQ(screen->Clipboard->text(), " go forward ten meters");
    EXPECT_EQ(countLines("Added to Clipboard 1"), 1u);
    EXPECT_FALSE(screen->isFinalStopped);
    EXPECT_TRUE(screen->recordButton->isEnabled());
}

TEST_F(DictationScreenTest, TheCountdownEndsTheRunAfterItsLastTaskAndOneCountdownRunsAtATime) {
    show();
    record();
    // A run has 1800 seconds; one second in, the label shows 1799.
    advance(1);
    EXPECT_EQ(screen->SpeechTimeLabel->text(), "(Time-left:1799s)");
    // 1799 more seconds bring the label to 0 and remove the timer, but the engine keeps running
    // for the last task.
    advance(1799);
    EXPECT_EQ(screen->SpeechTimeLabel->text(), "(Time-left:0s)");
    EXPECT_FALSE(screen->SpeechTimer()) << "the countdown ended with the run's time";
    EXPECT_EQ(screen->timeLeft, 0);
    EXPECT_TRUE(screen->audioEngine->isRunning()) << "the last task runs on";
    // The last task's final is on its way while the microphone takes half a second more: the run's
    // audio ends where that task ends, however late its final comes, and no task follows.
    auto& speech = ScriptedSpeech::shared();
    const auto restarts = countLines("start recodring again ");
    const int started = speech.tasksStarted();
    ASSERT_TRUE(speech.final("last words"));
    // Half a second of silence reaches the request after the final is queued; it must not start
    // another task.
    screen->recognitionRequest()->appendAudioPCMBuffer(quillora::test::silenceOf(0.5));
    runUntilIdle();
    EXPECT_EQ(speech.tasksStarted(), started);
    EXPECT_EQ(countLines("start recodring again "), restarts) << "and no other";
    EXPECT_EQ(screen->Clipboard->text(), " last words");
    EXPECT_FALSE(screen->audioEngine->isRunning());
    EXPECT_FALSE(screen->audioEngine->inputNode()->hasTapOnBus(0));
    EXPECT_TRUE(screen->recordButton->isEnabled());
    EXPECT_EQ(title(), "Start Recording");
    EXPECT_EQ(image(), "Play.png");

    // The next run counts from its whole half hour again, with one countdown.
    record();
    advance(1);
    EXPECT_EQ(screen->timeLeft, 1799);
}

namespace {
// The microphone's silence, counting what it gave.
class CountedSilence : public AVAudioInputSource {
public:
    std::string name() const override { return "counted silence"; }
    AVAudioFormat format() const override { return {16000, 1}; }
    std::optional<NSError> open() override { return std::nullopt; }
    // Fills each buffer to its capacity, counts the frames and never reports an end, so the run
    // can take all the audio it asks for.
    bool read(AVAudioPCMBuffer& buffer) override {
        buffer.setFrameLength(buffer.frameCapacity());
        frames += buffer.frameCapacity();
        return true;
    }
    void close() override {}
    // Frames divided by the 16000 Hz rate of format(); for example, 28,800,000 frames give 1800
    // seconds.
    double seconds() const { return static_cast<double>(frames.load()) / 16000; }

private:
    // Atomic, so read() and seconds() can be called from different threads.
    std::atomic<std::int64_t> frames = 0;
};
} // namespace

// The run's half hour is half an hour of audio: a first task that loads its model for seconds
// before the microphone starts takes none of it.
TEST_F(DictationScreenTest, TheRunsHalfHourCountsFromItsFirstAudioNotFromBeforeTheModelLoaded) {
    // Installed before the screen is shown, so the screen's engine reads this source as its
    // microphone.
    auto microphone = std::make_shared<CountedSilence>();
    AVAudioInputSource::setCurrent(microphone);
    show();
    // The first task spends two seconds loading its model before any audio flows.
    ScriptedSpeech::shared().setModelLoadSeconds(2);
    record();
    // Runs until the countdown reaches zero, with a cap of 1900 seconds.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return screen->timeLeft <= 0; }, 1900));
    // Exactly 1800 seconds of audio, within 0.02, were read: the two loading seconds were not
    // counted against the run.
    EXPECT_NEAR(microphone->seconds(), 1800, 0.02);
}

TEST_F(DictationScreenTest, FiveFailedTasksInARowEndTheRunForALostConnectionButFourDoNot) {
    show();
    record();
    // Each failure ends a task, and the loop restarts; four failures in a row still leave the run
    // going.
    for (int failures = 1; failures <= 4; ++failures)
        fail();
    EXPECT_EQ(screen->Clipboard->text(), "") << "failed tasks heard nothing and append nothing";
    EXPECT_FALSE(alert());
    EXPECT_TRUE(screen->audioEngine->isRunning());
    // The fifth failure in a row stops the run with the connection alert and ends its countdown.
    fail();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(),
              "Hmm....Looks like your wireless(Wifi) is connected but you dont have internet access🤔");
    EXPECT_TRUE(screen->isStopped);
    EXPECT_FALSE(screen->audioEngine->isRunning());
    EXPECT_EQ(title(), "Start Recording");
    EXPECT_FALSE(screen->SpeechTimer()) << "the countdown ends with the run";
    EXPECT_EQ(screen->Clipboard->text(), "");
}

// However a run ends, its countdown ends with it: no tick moves the time left or the label after.
TEST_F(DictationScreenTest, EveryEndOfARunStopsItsCountdown) {
    show();
    struct Case {
        const char* end;
        std::function<void()> event;
    };
    auto& speech = ScriptedSpeech::shared();
    // Each case ends a run in a different way; every case then checks that the countdown is
    // frozen.
    for (const Case& c : {
             Case{"the stop button", [&] { screen->recordButton->tap(); }},
             Case{"the background", [] { UIApplication::sharedApplication().simulateResignActive(); }},
             Case{"five failures in a row",
                  [&] {
                      for (int failures = 0; failures < 5; ++failures)
                          fail();
                  }},
             Case{"recognition gone",
                  [&] {
                      // "*" makes every locale unavailable; the idle run lets that report reach
                      // the screen before the task fails.
                      speech.setLocaleAvailable("*", false);
                      runUntilIdle();
                      fail("Speech recognition is not available");
                  }},
             Case{"the microphone gone at a restart",
                  [&] {
                      // A device that cannot be opened, so the restart after the final "kept"
                      // fails to get audio.
                      AVAudioInputSource::setCurrent(
                          AVAudioInputSource::captureDevice("quillora-no-such-device"));
                      final("kept");
                  }},
         }) {
        SCOPED_TRACE(c.end);
        record();
        ASSERT_TRUE(screen->audioEngine->isRunning());
        advance(3);
        c.event();
        runUntilIdle();
        // All task text must have arrived before the time left and the label are taken as the end
        // state.
        ASSERT_FALSE(screen->taskTextStillComing());
        const std::int64_t left = screen->timeLeft;
        const std::string label = screen->SpeechTimeLabel->text();
        // Five more seconds must move neither the time left nor the label.
        advance(5);
        EXPECT_EQ(screen->timeLeft, left);
        EXPECT_EQ(screen->SpeechTimeLabel->text(), label);
        EXPECT_FALSE(screen->SpeechTimer());

        // Back to a run that can start.
        if (alert()) alert()->pressActionWithTitle("OK ");
        UIApplication::sharedApplication().simulateBecomeActive();
        speech.setLocaleAvailable("*", true);
        AVAudioInputSource::setCurrent(AVAudioInputSource::silence());
        runUntilIdle();
    }
}

TEST_F(DictationScreenTest, AReviewIsAskedTwoSecondsAfterATaskOnlyAboveThreeThousandWords) {
    show();
    // The review request targets this scene, which must be active in the foreground.
    auto scene = UIApplication::sharedApplication().connectSceneIfNeeded();
    scene->setActivationState(UISceneActivationState::ForegroundActive);
    // Row 20 shows dots, which count as no words, so the running total stays where it is set.
    screen->pickerView->userSelectRow(20);
    record();
    EXPECT_EQ(screen->textView->text(), "....");
    // Exactly 3000 words is not above the threshold: no request after 2.5 seconds.
    screen->WordCountforApp = 3000;
    fail();
    EXPECT_TRUE(screen->ButtonRightAnalysis->isHidden()) << "row 20 is not an English row";
    advance(2.5);
    EXPECT_TRUE(SKStoreReviewController::requests().empty());
    // 3001 words; the two failed tasks end here, and the request should come two seconds later.
    screen->WordCountforApp = 3001;
    fail(); // the second handler's task
    fail(); // the first handler's
    // At 1.9 seconds nothing yet; at 2.1 seconds exactly one request, for the foreground scene.
    advance(1.9);
    EXPECT_TRUE(SKStoreReviewController::requests().empty());
    advance(0.2);
    ASSERT_EQ(SKStoreReviewController::requests().size(), 1u);
    EXPECT_EQ(SKStoreReviewController::requests()[0].lock(), scene);
    // A user's stop asks for none.
    screen->recordButton->tap();
    runUntilIdle();
    advance(3);
    EXPECT_EQ(SKStoreReviewController::requests().size(), 1u);
    // Asked directly with the scene in the background, no request is made.
    scene->setActivationState(UISceneActivationState::Background);
    quillora::requestAppReview();
    EXPECT_EQ(SKStoreReviewController::requests().size(), 1u) << "no foreground scene, no request";
}

TEST_F(DictationScreenTest, SymbolNamesBecomeSymbolsOnlyWhenAHandlersTriggerWordWasHeard) {
    show();
    record();
    // The first handler replaces trigger words, even inside a word: "Memory" becomes "📝ry".
    partial("round pushpin and Memory");
    EXPECT_EQ(screen->textView->text(), "📍 and 📝ry");
    // "Pushpin" and "CLIPBOARD" in these cases trigger nothing, so the text stays as heard and "no
    // abbreviations" is logged.
    partial("a Pushpin then CLIPBOARD");
    EXPECT_EQ(screen->textView->text(), "a Pushpin then CLIPBOARD") << "the trigger test keeps case";
    EXPECT_TRUE(consoleHas("no abbreviations"));
    // "bookmark" as one word stays; "book mark" and the "pencil" in "pencils" are replaced.
    partial("a bookmark and a book mark and pencils");
    EXPECT_EQ(screen->textView->text(), "a bookmark and a 🔖 and ✏️s");
    partial("push pin and Balloon");
    EXPECT_EQ(screen->textView->text(), "push pin and Balloon") << "not a trigger of the first handler";
    // The final ends the first handler's task; the next partial goes through the second handler,
    // which replaces "balloon" and "Memo".
    final("Checkmark");
    partial("balloon and Memo");
    EXPECT_EQ(screen->textView->text(), "🎈 and 📝") << "the second handler's pass";

    // The table applied directly replaces these names whatever their case.
    const auto& table = quillora::mainVoiceCommands();
    EXPECT_EQ(table.apply("Round Pushpin, pushpin, PAPERCLIP, balloon, checkmark"),
              "📍, 📌, 📎, 🎈, ✔️");
    // With this entry's third field false, only the exact "Egg" is replaced, even inside "Eggs";
    // "egg" is left alone.
    quillora::VoiceCommandTable literal{{{"Egg", "🥚", false}}};
    EXPECT_EQ(literal.apply("Egg egg Eggs"), "🥚 egg 🥚s");
}

TEST_F(DictationScreenTest, AStartThatFailsEndsTheRunCleanlyAndSaysWhy) {
    show();
    // The audio session fails at its mode step, and the alert's title is the error's description.
    AVAudioSession::sharedInstance().injectFailure(AVAudioSession::Step::mode,
                                                   NSError{"AVFAudioErrorDomain", 561017449, "Session busy"});
    record();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Session busy");
    EXPECT_EQ(alert()->actions().at(0)->title(), "OK ");
    // A failed start leaves no task, no request, no countdown, and the button shows Start
    // Recording again.
    EXPECT_TRUE(screen->isStopped);
    EXPECT_FALSE(screen->SpeechTimer()) << "no countdown without audio";
    EXPECT_FALSE(screen->recognitionTask());
    EXPECT_FALSE(screen->recognitionRequest());
    EXPECT_EQ(title(), "Start Recording");
    EXPECT_EQ(image(), "Play.png");
    alert()->pressActionWithTitle("OK ");
    runUntilIdle();

    // At a restart: the microphone goes away between two tasks.
    AVAudioSession::sharedInstance().injectFailure(AVAudioSession::Step::mode, std::nullopt);
    record();
    ASSERT_TRUE(screen->audioEngine->isRunning());
    AVAudioInputSource::setCurrent(AVAudioInputSource::captureDevice("quillora-no-such-device"));
    // The final is appended before the restart fails for want of a microphone.
    final("kept");
    EXPECT_EQ(screen->Clipboard->text(), " kept");
    ASSERT_TRUE(alert());
    EXPECT_FALSE(screen->audioEngine->isRunning());
    EXPECT_FALSE(screen->audioEngine->inputNode()->hasTapOnBus(0));
    EXPECT_FALSE(screen->recognitionTask());
    EXPECT_TRUE(screen->isStopped);
    EXPECT_TRUE(screen->recordButton->isEnabled());
    EXPECT_EQ(title(), "Start Recording");
    // The task made for the failed restart must not be left running.
    EXPECT_FALSE(ScriptedSpeech::shared().hasCurrentTask()) << "the task of the failed start is cancelled";
}

TEST_F(DictationScreenTest, OfflineAndUnauthorizedPressesStartNothing) {
    show();
    // No flags, and reachable but needing a connection, both count as offline.
    for (SCNetworkReachabilityFlags flags :
         {SCNetworkReachabilityFlags{0},
          SCNetworkReachabilityFlags{kSCNetworkReachabilityFlagsReachable |
                                     kSCNetworkReachabilityFlagsConnectionRequired}}) {
        setReachabilityOverride({flags, false, false});
        record();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), "Hmm....Looks like you are not connected to internet🤔");
        EXPECT_EQ(alert()->message(), " Please Connect to internet , Go to Settings --> Wifi/4G or 5G");
        // An offline press leaves the time left at 1800 and starts no countdown.
        EXPECT_EQ(screen->timeLeft, 1800);
        EXPECT_FALSE(screen->SpeechTimer());
        EXPECT_FALSE(screen->audioEngine->isRunning());
        alert()->pressActionWithTitle("OK ");
        runUntilIdle();
    }

    struct Case {
        SFSpeechRecognizerAuthorizationStatus status;
        const char* title;
    };
    for (auto [status, disabledTitle] :
         {Case{SFSpeechRecognizerAuthorizationStatus::denied, "User denied access to speech recognition"},
          Case{SFSpeechRecognizerAuthorizationStatus::restricted,
               "Speech recognition restricted on this device"}}) {
        // Enabled first, so that the disabling by each status shows.
        screen->recordButton->setEnabled(true);
        screen->applyAuthorizationStatus(status);
        EXPECT_FALSE(screen->recordButton->isEnabled());
        // Each refused status sets its own title for the disabled button.
        EXPECT_EQ(screen->recordButton->titleForState(UIControlStates::Disabled), disabledTitle);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), "Access to Speech recognition not granted");
        alert()->pressActionWithTitle("OK");
        runUntilIdle();
    }
    // Logged when OK is pressed on the refusal alert.
    EXPECT_TRUE(consoleHas("Ok press show microhone alert"));
    screen->applyAuthorizationStatus(SFSpeechRecognizerAuthorizationStatus::authorized);
    EXPECT_TRUE(screen->recordButton->isEnabled());
    // Authorization enables the button but leaves the last disabled title in place.
    EXPECT_EQ(screen->recordButton->titleForState(UIControlStates::Disabled),
              "Speech recognition restricted on this device")
        << "authorized only enables";
    // A raw status value outside the listed names is expected to log "error".
    screen->applyAuthorizationStatus(static_cast<SFSpeechRecognizerAuthorizationStatus>(7));
    EXPECT_TRUE(consoleHas("error"));

    // A screen shown while recognition was never authorized asks, and the answer arrives later.
    SFSpeechRecognizer::setAuthorizationStatus(SFSpeechRecognizerAuthorizationStatus::notDetermined);
    SFSpeechRecognizer::setAuthorizationAnswer(SFSpeechRecognizerAuthorizationStatus::denied);
    window.reset();
    nav.reset();
    show();
    EXPECT_FALSE(screen->recordButton->isEnabled());
    EXPECT_EQ(screen->recordButton->titleForState(UIControlStates::Disabled),
              "User denied access to speech recognition");
}

TEST_F(DictationScreenTest, AnUnavailableRecognizerKeepsTheButtonDisabledWhicheverAnswerComesFirst) {
    auto& speech = ScriptedSpeech::shared();
    auto connectTitle = [&] { return screen->recordButton->titleForState(UIControlStates::Disabled); };

    // The "unavailable" report comes before the authorization answer, which must not enable.
    speech.setLocaleAvailable("*", false);
    show();
    // Lets the recognizer's availability report reach the screen.
    RunLoop::main().settleExternalWork();
    runUntilIdle();
    EXPECT_FALSE(screen->recordButton->isEnabled());
    EXPECT_EQ(connectTitle(), "Connect to the internet");
    screen->applyAuthorizationStatus(SFSpeechRecognizerAuthorizationStatus::authorized);
    EXPECT_FALSE(screen->recordButton->isEnabled()) << "authorization alone does not enable";
    // Even a press that reaches the action starts nothing, and nothing fails later.
    screen->recordButtonTapped();
    runUntilIdle();
    // Ten seconds later there is still no engine, no countdown and no restart.
    RunLoop::main().advance(10);
    EXPECT_FALSE(screen->audioEngine->isRunning());
    EXPECT_FALSE(screen->SpeechTimer());
    EXPECT_EQ(countLines("start recodring again "), 0u);

    // Availability returns: now both answers allow it.
    speech.setLocaleAvailable("*", true);
    runUntilIdle();
    EXPECT_TRUE(screen->recordButton->isEnabled());

    // Authorization first, then the loss of the service.
    speech.setLocaleAvailable("*", false);
    runUntilIdle();
    EXPECT_FALSE(screen->recordButton->isEnabled());
    speech.setLocaleAvailable("*", true);
    runUntilIdle();
    screen->applyAuthorizationStatus(SFSpeechRecognizerAuthorizationStatus::denied);
    alert()->pressActionWithTitle("OK");
    runUntilIdle();
    // Availability toggling while access is denied must not enable the button.
    speech.setLocaleAvailable("*", false);
    speech.setLocaleAvailable("*", true);
    runUntilIdle();
    EXPECT_FALSE(screen->recordButton->isEnabled()) << "availability alone does not enable";
    screen->applyAuthorizationStatus(SFSpeechRecognizerAuthorizationStatus::authorized);
    EXPECT_TRUE(screen->recordButton->isEnabled());

    // Picking a language without a service disables the button; picking one back enables it.
    const auto& table = quillora::mainLanguageTable();
    // Finds the row of the French locale in the language table.
    long french = -1;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].localeIdentifier == "fr-FR") french = static_cast<long>(i);
    ASSERT_GE(french, 0);
    // French is made unavailable, so picking its row disables the button; picking row 0 again
    // enables it.
    speech.setLocaleAvailable("fr-FR", false);
    ASSERT_TRUE(screen->pickerView->userSelectRow(french, 0));
    runUntilIdle();
    EXPECT_FALSE(screen->recordButton->isEnabled());
    ASSERT_TRUE(screen->pickerView->userSelectRow(0, 0));
    runUntilIdle();
    EXPECT_TRUE(screen->recordButton->isEnabled());
}
