// The template screen driven as a user would: presented, left to load and render on the virtual
// clock, then previewed, printed and shared.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>

#include "pdf/PDFScreenKit.h"
#include "pdf/PDFTemplateViewController.h"
#include "pdf/PreviewViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/uikit/ScreenRenderer.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/webkit/PrintProcess.h"
#include "platform/webkit/UIPrintInteractionController.h"
#include "tests/pdf/screens/ScreenTestSupport.h"

namespace quillora {
namespace {

using namespace platform;

// Fixture on test::ScreenTest. SetUp stores the essay's saved template values. The helpers present
// a screen from base, run its load and render on the virtual clock, and look up a button by its
// outlet name.
class PDFTemplateScreenTest : public test::ScreenTest {
protected:
    // The base SetUp must run first, so the store exists before the "SavedEssay" dictionary is
    // written. The essay tests then look for these values in the PDF's words, such as "Tides &
    // Moons" and "Dr Alvarez".
    void SetUp() override {
        ScreenTest::SetUp();
        storeTemplateDictionary("SavedEssay", {{"Instructor_Name", "Dr Alvarez"},
                                               {"Page_Heading", "Tides & Moons"},
                                               {"Page_SubHeading", "A short essay"},
                                               {"Font_SizeBody", "fs-5"},
                                               {"Font_WeightBody", "fw-normal"},
                                               {"TextColor_Body", "text-dark"},
                                               {"Font_SizeHeading", "fs-2"},
                                               {"TextColor_Heading", "text-primary"},
                                               {"Font_SizeSubheading", "fs-4"},
                                               {"TextColor_SubHeading", "text-secondary"}});
    }

    // The print program and silence limit are put back before the base TearDown, because one test
    // points them at a script and changes the limit. GoogleTest still calls TearDown after a
    // failed ASSERT, so later tests always start from the defaults.
    void TearDown() override {
        PrintProcess::useProgram("/proc/self/exe");
        PrintProcess::setSilenceLimit(PrintProcess::kSilenceLimit);
        ScreenTest::TearDown();
    }

    // Presents a fresh screen, animated and with no completion, and does not turn the run loop.
    // The page load has not finished when this returns, which the first test checks through the
    // console.
    template <class Screen> std::shared_ptr<Screen> present() {
        auto screen = std::make_shared<Screen>();
        base->presentViewController_animated_completion(screen, true, nullptr);
        return screen;
    }
    // Lets the page load and the render fall due.
    void render(double delay = 0.2) {
        // Drains the run loop, so the page load completes, didFinishNavigation is logged and the
        // render is scheduled.
        runUntilIdle();
        // The extra millisecond puts the clock just past the delay. With the default 0.2, the
        // clock advances 0.201, the same as the 0.199 + 0.002 split in the first test.
        advance(delay + 0.001);
    }
    // Yields null when there is no outlet of that name or it is not a UIButton. Callers therefore
    // wrap tap() in ASSERT_TRUE.
    static std::shared_ptr<UIButton> button(UIViewController& screen, const std::string& name) {
        return std::dynamic_pointer_cast<UIButton>(screen.outletNamed(name));
    }
};

TEST_F(PDFTemplateScreenTest, PreviewWaitsForTheRenderDelayAfterThePageLoads) {
    auto screen = present<PDFEssayViewController>();
    // Preview is off as soon as the screen is presented, before any load or render.
    EXPECT_FALSE(screen->PreviewButton->isEnabled());
    EXPECT_FALSE(consoleHas("didFinishNavigation")) << "the load finishes on the run loop";

    // Only once the loop has turned has the load finished. The render delay is counted from here.
    runUntilIdle();
    EXPECT_TRUE(consoleHas("didFinishNavigation"));
    // 0.199 s after the load, one millisecond short of the 0.2 s delay: no render yet, so no file
    // and no pdfFile.
    advance(0.199);
    EXPECT_FALSE(screen->PreviewButton->isEnabled());
    EXPECT_FALSE(screen->pdfFile);
    const auto pdf = tmpFile("MyPDFDocumentEssay.pdf");
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // 0.199 + 0.002 = 0.201 s passes the delay, so the render runs, writes the file and turns
    // Preview on.
    advance(0.002);
    EXPECT_TRUE(screen->PreviewButton->isEnabled());
    // ASSERT rather than EXPECT, because the lines below read the file at this path.
    ASSERT_EQ(screen->pdfFile, pdf.string());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_TRUE(consoleHas("PDF location: " + pdf.string()));
    EXPECT_TRUE(consoleHas("open " + pdf.string()));

    // A4 pages, not the context's default letter size; the values are text, not markup.
    EXPECT_NE(test::pdfInfo(pdf).find("595.2 x 841.8 pts"), std::string::npos) << test::pdfInfo(pdf);
    // The extracted text of every page. Finding "Tides & Moons" as plain words shows the ampersand
    // was escaped for the page rather than taken as markup.
    const std::string words = test::pdfWords(pdf);
    EXPECT_NE(words.find("Tides & Moons"), std::string::npos) << words;
    EXPECT_NE(words.find("Dr Alvarez"), std::string::npos) << words;
    EXPECT_NE(words.find("Opening line of the dictation."), std::string::npos) << words;
    EXPECT_NE(words.find("Second line of it"), std::string::npos) << words;
}

TEST_F(PDFTemplateScreenTest, LongTranscriptSpansPagesInOrder) {
    // 250 lines are more than one A4 page holds, so the page count must go above one.
    std::string transcript;
    for (int i = 1; i <= 250; ++i)
        transcript += "Dictated line number " + std::to_string(i) + "\n";
    // The screen reads its transcript from this defaults key. Storing it before present() means
    // the first fill already uses it.
    NSUserDefaults::standardUserDefaults()->setObject_forKey(transcript,
                                                             std::string(quillora::keys::saveclipBoardText));
    auto screen = present<PDFEssayViewController>();
    render();
    ASSERT_TRUE(screen->pdfFile);
    const std::string info = test::pdfInfo(*screen->pdfFile);
    // pdfInfo's report carries a "Pages:" field. Its count starts right after those 6 characters,
    // and stoi skips the spaces before the number.
    const auto at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stoi(info.substr(at + 6)), 1);
    const std::string words = test::pdfWords(*screen->pdfFile);
    // Each search starts at the previous hit, so every line must come after the one before it. A
    // line missing or out of order fails with its number.
    std::size_t from = 0;
    for (int i = 1; i <= 250; ++i) {
        // The trailing period keeps a number from matching a longer one. For example, "number 1."
        // cannot match inside "number 12", since the character after the 1 is a 2, not a period.
        const auto found = words.find("Dictated line number " + std::to_string(i) + ".", from);
        ASSERT_NE(found, std::string::npos) << "line " << i;
        from = found;
    }
}

TEST_F(PDFTemplateScreenTest,
       ALongTranscriptPrintsUnderASpinnerAndACancelMeanwhileShowsNothingButWritesTheFile) {
    // 150 KB of transcript: a print of seconds, made off the main loop.
    std::string transcript;
    // 150u << 10 is 153600 bytes. Lines are appended until the transcript reaches that size, past
    // the 128 KB point at which the print process makes the pages.
    for (int i = 1; transcript.size() < (150u << 10); ++i)
        transcript += "Dictated line number " + std::to_string(i) + "\n";
    NSUserDefaults::standardUserDefaults()->setObject_forKey(transcript,
                                                             std::string(quillora::keys::saveclipBoardText));
    // Returns the first activity indicator among the screen view's direct subviews, or null when
    // none is there.
    auto spinnerOn = [](UIViewController& screen) -> std::shared_ptr<UIActivityIndicatorView> {
        for (auto& v : screen.view()->subviews())
            if (auto s = std::dynamic_pointer_cast<UIActivityIndicatorView>(v)) return s;
        return nullptr;
    };
    const auto pdf = tmpFile("MyPDFDocumentEssay.pdf");

    // The spinner turns from the moment the screen is up, and the main loop with it: the page is
    // filled on the printing worker too. With that worker held, the screen still comes up.
    std::promise<void> gate;
    // A UserInitiated global task blocks on the shared future until gate is set. This keeps the
    // worker that fills the page busy while the screen is presented.
    DispatchQueue::global(DispatchQoS::UserInitiated).async([held = gate.get_future().share()] {
        held.wait();
    });
    auto screen = std::make_shared<PDFEssayViewController>();
    // Not animated, so one runUntilIdle is enough for the appearance to complete.
    base->presentViewController_animated_completion(screen, false, nullptr);
    runUntilIdle();
    ASSERT_EQ(screen->appearance(), UIViewControllerAppearance::Appeared);
    ASSERT_NE(spinnerOn(*screen), nullptr) << "a spinner at once";
    EXPECT_TRUE(spinnerOn(*screen)->isAnimating());
    // While the worker is held no HTML has been loaded, which shows the fill does not happen on
    // the main loop.
    EXPECT_TRUE(screen->webView->loadedHTML().empty()) << "the page is filled off the main loop";
    // Releasing the gate lets the held task return, so the fill can run. The main loop is then
    // turned for up to 10 s until the HTML arrives.
    gate.set_value();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !screen->webView->loadedHTML().empty(); }, 10));
    auto spinner = spinnerOn(*screen);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    // nextChangeIn reports a pending redraw, which the turning spinner keeps scheduling.
    EXPECT_TRUE(ScreenRenderer::nextChangeIn()) << "the screen is drawn again while the spinner turns";
    EXPECT_FALSE(screen->PreviewButton->isEnabled()) << "Preview waits for the file";
    EXPECT_FALSE(screen->pdfFile);

    // Its file, megabytes for a long transcript, is written by the print's own thread: the main
    // loop, not turned since the print began, only hears where it went.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return consoleHas("didFinishNavigation"); }, 10));
    // Moves the virtual clock by this template's own render delay, so the render falls due on the
    // next turn.
    RunLoop::main().spendTime(pdfTemplateNamed("PDFEssayViewController")->renderDelay);
    RunLoop::main().runUntilIdle();
    // Waits up to 120 s for the print's thread without turning the main loop. Anything the print
    // posts back is still queued afterwards.
    ASSERT_TRUE(RunLoop::main().awaitExternalWork(120));
    EXPECT_TRUE(std::filesystem::exists(pdf)) << "the print's own thread writes the file before the loop turns";
    // The file exists, but its "open" line has not been logged, because that report waits for the
    // main loop.
    EXPECT_FALSE(consoleHas("open " + pdf.string()));

    // Cancel while the pages are made: the screen goes, the print still lands in its file, and
    // nothing is shown for it.
    ASSERT_TRUE(button(*screen, "CancelButton")->tap());
    // One virtual second lets the dismissal finish.
    advance(1);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    // Turns the loop until the external work has landed, so the queued report runs now against a
    // dismissed screen.
    ASSERT_TRUE(RunLoop::main().settleExternalWork(120));
    // The landing print presents nothing, neither on base nor again on the screen.
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(spinner->superview(), nullptr);
    // With the spinner removed, no further redraw is scheduled.
    EXPECT_FALSE(ScreenRenderer::nextChangeIn());
    EXPECT_TRUE(consoleHas("open " + pdf.string()));
    EXPECT_TRUE(consoleHas("PDF location: " + pdf.string()));
    ASSERT_EQ(screen->pdfFile, pdf.string());
    // The dismissed screen still takes the file: pdfFile is set and Preview is on.
    EXPECT_TRUE(screen->PreviewButton->isEnabled());
    EXPECT_GT(test::pdfPageCount(pdf), 1);
    const std::string words = test::pdfWords(pdf);
    // From the start of the last line to the end, less one character. If that line starts at p, a
    // length of size - 1 - p drops its final newline.
    const std::string last =
        transcript.substr(transcript.rfind("Dictated"), transcript.size() - 1 - transcript.rfind("Dictated"));
    EXPECT_NE(words.find("Dictated line number 1."), std::string::npos);
    EXPECT_NE(words.find(last + "."), std::string::npos) << "the last line is printed";
}

// Every print's file is written, flushed and let go on the print's own thread: a busy disk never
// stops the main loop. When it cannot be written an alert names the file, the spinner goes and
// Preview stays off, whichever way the pages were made.
TEST_F(PDFTemplateScreenTest, APrintIsWrittenOffTheMainLoopAndAFileThatCannotBeWrittenIsTold) {
    // One way to print. The four cases cross short and long transcripts with a folder that is
    // there or gone.
    struct Case {
        std::string what;
        std::size_t transcript; // bytes; past 128 KB the print process makes the pages
        // When false, the tmp folder is removed after the screen is presented, so the load
        // succeeds and only the write fails.
        bool folderThere;
    };
    const std::vector<Case> cases{
        {"a short print", 1u << 10, true},
        {"a long print", 150u << 10, true},
        {"a short print whose folder is gone", 1u << 10, false},
        {"a long print whose folder is gone", 150u << 10, false},
    };
    const auto pdf = tmpFile("MyPDFDocumentEssay.pdf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string transcript;
        for (int i = 1; transcript.size() < c.transcript; ++i)
            transcript += "Dictated line number " + std::to_string(i) + "\n";
        NSUserDefaults::standardUserDefaults()->setObject_forKey(
            transcript, std::string(quillora::keys::saveclipBoardText));
        // A previous case may have removed tmp. Recreating it and removing the old PDF means
        // existence checks reflect only this case.
        std::filesystem::create_directories(home / "tmp");
        std::filesystem::remove(pdf);
        // What the console said since the case began.
        const auto before = consoleLines().size();
        // Searches only the console lines logged since this case began. The cast turns the size
        // into an iterator offset.
        const auto printed = [&](const std::string& line) {
            const auto lines = consoleLines();
            return std::find(lines.begin() + static_cast<long>(before), lines.end(), line) != lines.end();
        };
        auto screen = std::make_shared<PDFEssayViewController>();
        base->presentViewController_animated_completion(screen, false, nullptr);
        // Removed before the loop first turns for this screen, so the print's write is the first
        // thing to meet the missing folder.
        if (!c.folderThere) std::filesystem::remove_all(home / "tmp");
        runUntilIdle();
        // Up to 10 real seconds for the load, which the long case spends behind the worker that
        // fills the page.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return printed("didFinishNavigation"); }, 10));
        // Queued behind the render, ahead of anything the print posts back: what is on disk by then
        // was written while the main loop did not turn.
        bool onDiskBeforeTheLoopTurned = false, toldBeforeTheLoopTurned = true;
        RunLoop::main().spendTime(pdfTemplateNamed("PDFEssayViewController")->renderDelay);
        RunLoop::main().schedule(0, [&] {
            // Waiting inside a scheduled block keeps the main loop from turning, so the print's
            // own posts cannot run before the two snapshots below.
            EXPECT_TRUE(RunLoop::main().awaitExternalWork(120));
            onDiskBeforeTheLoopTurned = std::filesystem::exists(pdf);
            toldBeforeTheLoopTurned = printed("open " + pdf.string());
        });
        RunLoop::main().runUntilIdle();
        // The file is on disk at that moment exactly when its folder was there. A missing folder
        // leaves no file at all.
        EXPECT_EQ(onDiskBeforeTheLoopTurned, c.folderThere) << "the print's own thread writes the file";
        // In no case has the "open" line been logged yet, because the print's report reaches the
        // main loop only later.
        EXPECT_FALSE(toldBeforeTheLoopTurned);
        // Now the print's report lands, with either a file or a failure.
        ASSERT_TRUE(RunLoop::main().settleExternalWork(120));

        // In every case the spinner is gone after the report, whether the write succeeded or
        // failed.
        for (auto& v : screen->view()->subviews())
            EXPECT_EQ(std::dynamic_pointer_cast<UIActivityIndicatorView>(v), nullptr)
                << "the spinner still turns";
        auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
        if (c.folderThere) {
            EXPECT_EQ(alert, nullptr);
            EXPECT_TRUE(printed("PDF location: " + pdf.string()));
            EXPECT_EQ(screen->pdfFile, pdf.string());
            EXPECT_TRUE(screen->PreviewButton->isEnabled());
            EXPECT_NE(test::pdfWords(pdf).find("Dictated line number 1."), std::string::npos);
        } else {
            // The failure line names the same path that a success would have reported.
            EXPECT_TRUE(printed("PDF not written: " + pdf.string()));
            EXPECT_FALSE(printed("PDF location: " + pdf.string()));
            ASSERT_TRUE(alert) << "the person hears that no PDF was made";
            EXPECT_EQ(alert->message(), std::optional<std::string>("PDF not written: " + pdf.string()));
            EXPECT_FALSE(screen->PreviewButton->isEnabled());
            EXPECT_FALSE(screen->pdfFile);
            // The alert is closed first, so the Cancel tap below reaches the screen.
            EXPECT_TRUE(alert->pressActionWithTitle("OK"));
            runUntilIdle();
        }
        // Each case ends with the screen dismissed, so the next case presents onto an empty base.
        ASSERT_TRUE(button(*screen, "CancelButton")->tap());
        advance(1);
        ASSERT_EQ(base->presentedViewController(), nullptr);
    }
}

// A long transcript's print process that stops answering, as SIGSTOP leaves it: the spinner turns
// and Preview waits while the worker that fills pages goes on with other work; silent for the limit,
// the print is ended and the person told, as when it is killed.
TEST_F(PDFTemplateScreenTest, APrintProcessThatStopsAnsweringHoldsUpNoWorkAndIsToldOnceGivenUp) {
    std::string transcript;
    for (int i = 1; transcript.size() < (150u << 10); ++i)
        transcript += "Dictated line number " + std::to_string(i) + "\n";
    NSUserDefaults::standardUserDefaults()->setObject_forKey(transcript,
                                                             std::string(quillora::keys::saveclipBoardText));
    // A directory created by the script marks that the print process has started and is about to
    // stop.
    const auto stopped = home / "stopped";
    const auto program = home / "print";
    // The script makes the marker, then stops itself with SIGSTOP sent to its own shell's pid. It
    // stays alive but silent.
    std::ofstream(program) << "#!/bin/sh\nmkdir '" << stopped.string() << "'\nkill -STOP $$\n";
    // owner_all includes execute, so the script can be run as the print program.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    PrintProcess::useProgram(program.string());
    // An hour's limit keeps the silent process from being given up while the checks below run.
    PrintProcess::setSilenceLimit(3600);
    // The window's clock: the screen is drawn while the print is waited for.
    RunLoop::main().useRealClock();

    auto screen = std::make_shared<PDFEssayViewController>();
    base->presentViewController_animated_completion(screen, false, nullptr);
    // Nothing is posted when the print process stops: looked for at every turn of the loop.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(stopped) && std::chrono::steady_clock::now() < giveUp)
        RunLoop::main().runUntil([&] { return std::filesystem::exists(stopped); }, 0.05);
    ASSERT_TRUE(std::filesystem::exists(stopped)) << "the print process never started";
    // The spinner is searched for among the screen view's direct subviews. The last one found is
    // kept.
    std::shared_ptr<UIActivityIndicatorView> spinner;
    for (auto& v : screen->view()->subviews())
        if (auto s = std::dynamic_pointer_cast<UIActivityIndicatorView>(v)) spinner = s;
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    bool ran = false;
    // An empty task on the same QoS with a main-thread completion. ran turning true shows a worker
    // still takes other work while the print is stopped.
    DispatchQueue::global(DispatchQoS::UserInitiated).asyncThenMain([] {}, [&] { ran = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ran; }, 120)) << "the worker waits behind the print";
    // With no file reported, Preview stays off.
    EXPECT_FALSE(screen->PreviewButton->isEnabled());

    // Cutting the limit to one second lets the wait for the silent process end it. The test then
    // waits for the alert.
    PrintProcess::setSilenceLimit(1);
    const auto alert = [&] {
        return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    };
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return alert() != nullptr; }, 120)) << "never given up";
    // The same title, message, spinner and Preview state as for any print that produced no file.
    EXPECT_EQ(alert()->title(), "PDF not made");
    EXPECT_EQ(alert()->message(), "PDF not written: " + tmpFile("MyPDFDocumentEssay.pdf").string());
    EXPECT_EQ(spinner->superview(), nullptr);
    EXPECT_FALSE(screen->PreviewButton->isEnabled());
    EXPECT_FALSE(screen->pdfFile);
}

// Three blocks: the research screen on the default device, the essay on an 820 × 1180 pad, then
// the real estate screen with that pad setting and those bounds still in place.
TEST_F(PDFTemplateScreenTest, ButtonRowFollowsTheDevice) {
    {
        auto screen = present<PDFResearchViewController>();
        // The button row sits 200 points above the bottom of the main screen's bounds.
        const CGFloat y = UIScreen::mainScreen().bounds().height() - 200;
        EXPECT_EQ(screen->SharePDFButton->frame(), CGRect(260, y, 50, 50));
        EXPECT_EQ(screen->CancelButton->frame(), CGRect(20, y, 50, 50));
        EXPECT_EQ(screen->PreviewButton->frame(), CGRect(100, y, 50, 50));
        // On the research screen Save is a subview of the web view.
        EXPECT_EQ(screen->SavePDFButton->superview(), screen->webView) << "research shows Save";
        EXPECT_EQ(screen->webView->superview(), screen->view());
        EXPECT_EQ(screen->view()->constraints().size(), 4u);
        // Save's TouchUpInside action is "Cancel", so tapping it dismisses the screen.
        EXPECT_EQ(screen->SavePDFButton->actionsForTarget_forControlEvent(screen.get(),
                                                                          UIControlEvent::TouchUpInside),
                  std::vector<std::string>{"Cancel"});
        ASSERT_TRUE(screen->SavePDFButton->tap());
        EXPECT_EQ(base->presentedViewController(), nullptr) << "Save closes the screen";
    }
    {
        // Pad idiom and 820 × 1180 bounds. On this screen Share is 70 wide, and the row is at y
        // 730 rather than 1180 - 200 = 980.
        UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::Pad);
        UIScreen::mainScreen().setBounds({0, 0, 820, 1180});
        auto screen = present<PDFEssayViewController>();
        EXPECT_EQ(screen->SharePDFButton->frame(), CGRect(260, 730, 70, 50));
        EXPECT_EQ(screen->SavePDFButton->superview(), nullptr) << "the essay keeps Save off screen";
        EXPECT_EQ(screen->SharePDFButton->actionsForTarget_forControlEvent(screen.get(),
                                                                           UIControlEvent::TouchUpInside),
                  std::vector<std::string>{"SharePDF"});
        // Render first, so the Preview tap has a file and presents a preview.
        render();
        ASSERT_TRUE(button(*screen, "PreviewButton")->tap());
        auto preview = std::dynamic_pointer_cast<PreviewViewController>(screen->presentedViewController());
        ASSERT_NE(preview, nullptr);
        // The preview's Share keeps the 50-point width, although the essay screen widens its own
        // Share on the pad.
        EXPECT_EQ(preview->SharePDFButton->frame(), CGRect(260, 730, 50, 50)) << "not widened in the preview";
        EXPECT_EQ(preview->PrintButton->frame(), CGRect(100, 730, 50, 50));
    }
    {
        // Dismissing from base closes the essay and the preview presented over it.
        base->dismissViewControllerAnimated_completion(false, nullptr);
        runUntilIdle();
        auto screen = present<PDFRealEstateViewController>();
        // Placed when the screen loaded, at the full screen's size; the sheet is shorter and still
        // shows it.
        const CGRect root = UIScreen::mainScreen().bounds();
        // Placed from the screen's bounds at load time. With 820 × 1180 that gives x 430, y 590 at
        // 50 × 50.
        EXPECT_EQ(screen->PreviewButton->frame(), CGRect(root.width() / 2 + 20, root.height() / 2, 50, 50));
        EXPECT_LT(screen->PreviewButton->frame().maxY(), screen->view()->bounds().maxY());
        // The web view holds a single subview on this screen.
        EXPECT_EQ(screen->webView->subviews().size(), 1u) << "only Preview on the reduced screen";
        EXPECT_EQ(screen->outletNamed("SharePDFButton"), nullptr);
    }
}

TEST_F(PDFTemplateScreenTest, PreviewShowsPrintsAndClosesOverTheRenderedFile) {
    auto screen = present<PDFEssayViewController>();
    render();
    const std::string pdf = *screen->pdfFile;
    ASSERT_TRUE(button(*screen, "PreviewButton")->tap());
    // A Preview tap turns Preview off until a later render turns it on again.
    EXPECT_FALSE(screen->PreviewButton->isEnabled()) << "disabled until the next render";
    auto preview = std::dynamic_pointer_cast<PreviewViewController>(screen->presentedViewController());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->pdfFile, pdf);
    EXPECT_EQ(preview->webView->loadedFile(), std::filesystem::path(pdf));

    // Print hands the preview's file to the shared print controller as one job.
    ASSERT_TRUE(button(*preview, "PrintButton")->tap());
    auto& printer = UIPrintInteractionController::sharedPrintController();
    ASSERT_EQ(printer.presentedJobs().size(), 1u);
    const auto& job = printer.presentedJobs()[0];
    // The job is named by the PDF's file URL, which is also the item printed.
    EXPECT_EQ(job.jobName, WKWebView::fileURLForPath(pdf));
    EXPECT_TRUE(job.jobName.starts_with("file:///") && job.jobName.ends_with("/MyPDFDocumentEssay.pdf"));
    EXPECT_EQ(job.printingItem, job.jobName);
    EXPECT_TRUE(job.showsNumberOfCopies);
    EXPECT_FALSE(job.hasPageRenderer);
    EXPECT_EQ(job.duplex, UIPrintInfoDuplex::none);
    EXPECT_EQ(job.orientation, UIPrintInfoOrientation::portrait);
    // Dismissing the print interaction leaves the preview on screen for the Save tap.
    printer.dismissAnimated(false);

    // Save on the preview dismisses the preview, as Cancel does.
    ASSERT_TRUE(button(*preview, "SavePDFButton")->tap());
    runUntilIdle();
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "Save closes the preview like Cancel";
    EXPECT_EQ(base->presentedViewController(), screen);
    // No render has run since the tap, so Preview is still off.
    EXPECT_FALSE(screen->PreviewButton->isEnabled());
}

TEST_F(PDFTemplateScreenTest, LetterPreviewStaysAvailableAndShowsTheLatestRender) {
    // The letter's own saved dictionary. Only the sender's name is set.
    storeTemplateDictionary("SavedModernLetter", {{"Your_Name", "First Sender"}});
    auto screen = present<PDFModernLetterViewController>();
    // The letter's delay is 0.5, so the clock advances 0.501 after the load.
    render(0.5);
    ASSERT_TRUE(screen->PreviewButton->tap());
    // Unlike the essay, the letter leaves Preview on after it is tapped.
    EXPECT_TRUE(screen->PreviewButton->isEnabled());
    auto first = std::dynamic_pointer_cast<PreviewViewController>(screen->presentedViewController());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->CancelButton->tap());
    runUntilIdle();

    // Shown again, the screen fills and renders anew over the same file.
    storeTemplateDictionary("SavedModernLetter", {{"Your_Name", "Second Sender"}});
    // Calling viewDidAppear directly fills the page from the store again and schedules a new
    // render, which writes over the same file.
    screen->viewDidAppear(false);
    render(0.5);
    EXPECT_NE(test::pdfWords(*screen->pdfFile).find("Second Sender"), std::string::npos);
    ASSERT_TRUE(screen->PreviewButton->tap());
    auto second = std::dynamic_pointer_cast<PreviewViewController>(screen->presentedViewController());
    ASSERT_NE(second, nullptr);
    // Each Preview tap presents a new preview controller, showing the file as last rendered.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->webView->loadedFile(), std::filesystem::path(*screen->pdfFile));
}

TEST_F(PDFTemplateScreenTest, ShareOffersADatedCopyNamedByTheClock) {
    ::setenv("TZ", "America/New_York", 1);
    NSLocale::setCurrentLocaleForTesting(NSLocale("en_US"));
    RunLoop::main().useVirtualClock(1710443366); // 2024-03-14 19:09:26 UTC

    auto screen = present<PDFEssayViewController>();
    // The load finishes, but the 0.2 s render delay has not passed, so no PDF exists yet.
    runUntilIdle();
    // Before any render there is nothing to share.
    ASSERT_TRUE(screen->SharePDFButton->tap());
    EXPECT_TRUE(consoleHas("PDF not Uploaded"));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // No copy was made: tmp is still empty.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / "tmp"), {}), 0);

    // 0.201 s passes the render delay, so the PDF is written.
    advance(0.201);
    ASSERT_TRUE(screen->SharePDFButton->tap());
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(screen->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    // The share sheet's only item is the copy's path, not the original PDF.
    const auto copy = std::get<std::filesystem::path>(sheet->activityItems()[0]);
    const std::string name = copy.filename().string();
    // Only the prefix and suffix are checked. The character between the seconds and "PM" is left
    // unchecked.
    EXPECT_TRUE(name.starts_with("March 14, 2024_3:09:26")) << name;
    EXPECT_TRUE(name.ends_with("PM_Document.pdf")) << name;
    EXPECT_EQ(copy.parent_path(), home / "tmp");
    // The copy has the same bytes as the rendered PDF.
    std::ifstream a(copy, std::ios::binary), b(*screen->pdfFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
    // Exactly one activity type is excluded from the sheet.
    EXPECT_EQ(sheet->excludedActivityTypes(),
              std::vector<UIActivityType>{"com.apple.UIKit.activity.PostToFacebook"});
    // Completing with mail returns false and logs nothing.
    EXPECT_FALSE(sheet->userCompleteWithActivity(UIActivityTypeMail)) << "nothing here provides mail";
    EXPECT_FALSE(consoleHas("completed"));
    // Copying to the pasteboard completes and logs "completed".
    EXPECT_TRUE(sheet->userCompleteWithActivity(UIActivityTypeCopyToPasteboard));
    EXPECT_TRUE(consoleHas("completed"));
    runUntilIdle();

    // Within the same second the copy is replaced, not duplicated.
    ASSERT_TRUE(screen->SharePDFButton->tap());
    ASSERT_NE(screen->presentedViewController(), nullptr);
    // The virtual clock did not move, so the name is the same. tmp holds the rendered PDF and one
    // dated copy.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / "tmp"), {}), 2);
    ::unsetenv("TZ");
}

TEST_F(PDFTemplateScreenTest, AShareWhoseCopyCannotBeMadeSaysWhichFileAndWhyAndChangesNothing) {
    namespace fs = std::filesystem;
    auto screen = present<PDFEssayViewController>();
    render();
    ASSERT_TRUE(screen->pdfFile);
    const fs::path pdf = *screen->pdfFile;
    // The PDF's bytes before any share, kept to prove the failed shares leave it as it was.
    const std::string printed = test::run("cat " + test::quoted(pdf));
    // The current file-size limit, put back by the second case's mend.
    struct rlimit unlimited {};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    struct Case {
        std::string what;
        std::function<void()> breakIt, mend;
        std::string message;
    };
    const std::vector<Case> cases{
        {"the PDF replaced by a pipe",
         [&] {
             // The PDF is moved aside and a FIFO takes its path, so the copy's source is a pipe.
             fs::rename(pdf, home / "kept.pdf");
             ASSERT_EQ(::mkfifo(pdf.c_str(), 0600), 0);
         },
         [&] {
             fs::remove(pdf);
             fs::rename(home / "kept.pdf", pdf);
         },
         "The PDF \u201C" + pdf.string() + "\u201D could not be read: it is a pipe, not a file"},
        {"a full disk",
         [&] {
             // Ignoring SIGXFSZ makes a write past the limit fail with "File too large" instead of
             // ending the test process.
             std::signal(SIGXFSZ, SIG_IGN);
             struct rlimit small = unlimited;
             // Files may grow to 64 bytes, far less than the PDF, so the copy cannot be completed.
             small.rlim_cur = 64;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &unlimited); }, "could not be saved: File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Broken only for the tap. mend runs before the checks, so the cat below reads the real
        // PDF again.
        c.breakIt();
        ASSERT_TRUE(screen->SharePDFButton->tap());
        c.mend();
        auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
        ASSERT_NE(alert, nullptr) << "no share sheet for a copy that is not there";
        EXPECT_EQ(alert->title(), "PDF not shared");
        ASSERT_TRUE(alert->message());
        EXPECT_NE(alert->message()->find(c.message), std::string::npos) << *alert->message();
        EXPECT_TRUE(consoleHas("PDF not Uploaded"));
        std::size_t copies = 0;
        // Adds one for each name ending "_Document.pdf". A partly written copy would also count.
        for (const auto& entry : fs::directory_iterator(home / "tmp"))
            copies += entry.path().filename().string().ends_with("_Document.pdf");
        EXPECT_EQ(copies, 0u) << "no copy, not even a part of one";
        EXPECT_EQ(test::run("cat " + test::quoted(pdf)), printed) << "the PDF itself is untouched";
        // Preview is still on, as the earlier render left it.
        EXPECT_TRUE(screen->PreviewButton->isEnabled()) << "the screen is as before the share";
        EXPECT_TRUE(alert->pressActionWithTitle("OK"));
        runUntilIdle();
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    // Mended, the share goes on.
    ASSERT_TRUE(screen->SharePDFButton->tap());
    EXPECT_NE(std::dynamic_pointer_cast<UIActivityViewController>(screen->presentedViewController()),
              nullptr);
}

TEST_F(PDFTemplateScreenTest, AFailedRenderSaysWhyAndLeavesPreviewAsItWas) {
    auto screen = present<PDFEssayViewController>();
    render();
    ASSERT_TRUE(screen->pdfFile);
    const auto before = *screen->pdfFile;
    // Clears earlier console lines, so consoleHas sees only what follows.
    takeConsole();

    // The temporary folder is gone: nothing can be written.
    std::filesystem::remove_all(home / "tmp");
    // The Preview tap turns Preview off. The preview is then dismissed so the render can run
    // again.
    ASSERT_TRUE(screen->PreviewButton->tap());
    screen->presentedViewController()->dismissViewControllerAnimated_completion(false, nullptr);
    runUntilIdle();
    // Shown again, the screen schedules a render whose write meets the missing folder.
    screen->viewDidAppear(false);
    render();
    EXPECT_TRUE(consoleHas("PDF not written: " + before));
    // pdfFile keeps the earlier path, and the failure line names that same path.
    EXPECT_EQ(screen->pdfFile, before);
    EXPECT_FALSE(screen->PreviewButton->isEnabled()) << "stays as the preview left it";
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert) << "the person hears that no PDF was made";
    EXPECT_EQ(alert->message(), std::optional<std::string>("PDF not written: " + before));
    EXPECT_TRUE(alert->pressActionWithTitle("OK"));
    runUntilIdle();

    // Content that fills no page makes no PDF (and keeps an older one).
    std::filesystem::create_directories(home / "tmp");
    test::writeFile(tmpFile("Empty.pdf"), "older");
    // Left and right insets of 300 each take 600 points from the width, more than the A4 page's
    // 595.2, so no content fits on a page.
    auto formatter = std::make_shared<UIMarkupTextPrintFormatter>("<p>text</p>");
    formatter->perPageContentInsets = {0, 300, 0, 300};
    // Returns false for the empty page.
    EXPECT_FALSE(screen->createPDFFromPrintFormatter(formatter, "Empty"));
    EXPECT_TRUE(consoleHas("PDF not written, the page is empty: " + tmpFile("Empty.pdf").string()));
    // The older file keeps its bytes, so nothing was written over it.
    EXPECT_EQ(test::run("cat " + test::quoted(tmpFile("Empty.pdf"))), "older");
}

TEST_F(PDFTemplateScreenTest, UnreadableTemplateLoadsNothing) {
    // The bundle is pointed at an empty folder, so the template cannot be read.
    NSBundle::mainBundle().setBundlePath(home / "empty-bundle");
    auto screen = present<PDFEssayViewController>();
    // A full second, well past any render delay, still produces no load and no PDF.
    render(1);
    EXPECT_TRUE(consoleHas("ERROROROOROROROOROROROOR"));
    EXPECT_FALSE(consoleHas("didFinishNavigation"));
    EXPECT_FALSE(screen->PreviewButton->isEnabled());
    EXPECT_FALSE(screen->webView->URL());
}

TEST_F(PDFTemplateScreenTest, FillReadsTheStoreAndObservesTheNameNotification) {
    // The picked image's path, which the report screen puts into its page.
    NSUserDefaults::standardUserDefaults()->setObject_forKey((home / "pick.jpg").string(),
                                                             std::string(quillora::keys::SaveImageData));
    // Display_Time is a single space.
    storeTemplateDictionary("SavedDictNote1", {{"Font_Size", "fs-3"},
                                               {"Display_Date", "May 2, 2024"},
                                               {"Display_Time", " "},
                                               {"Page_Title", "Minutes"}});
    auto notes = present<PDFNotesViewController>();
    runUntilIdle();
    // The fill logs the font size and date it read from the saved dictionary.
    EXPECT_TRUE(consoleHas("PDFCREATECONTROLLER font size: fs-3"));
    EXPECT_TRUE(consoleHas("DisplayDate : May 2, 2024"));
    EXPECT_NE(notes->webView->loadedHTML().find("Minutes"), std::string::npos);

    notes->viewWillAppear(false);
    auto& center = NSNotificationCenter::defaultCenter();
    // Exactly one registration for "printValue1" after this viewWillAppear, so each post sets the
    // name once.
    EXPECT_EQ(center.registrationCount(notes.get(), "printValue1"), 1u);
    // A post whose user info has "value" sets yourNametext.
    center.postNotificationName("printValue1", nullptr, {{"value", std::string("Ana")}});
    EXPECT_EQ(notes->yourNametext, "Ana");
    // A post without "value" leaves the name as it was.
    center.postNotificationName("printValue1", nullptr, {{"other", std::string("x")}});
    EXPECT_EQ(notes->yourNametext, "Ana");
    notes->dismissViewControllerAnimated_completion(false, nullptr);
    runUntilIdle();

    // Clears the notes screen's console lines, so the check below comes from the report screen
    // alone.
    takeConsole();
    auto report = present<PDFModernreportViewController>();
    runUntilIdle();
    EXPECT_TRUE(consoleHas("Saved image value :" + (home / "pick.jpg").string()));
    EXPECT_NE(report->webView->loadedHTML().find((home / "pick.jpg").string()), std::string::npos);
}

TEST_F(PDFTemplateScreenTest, TranscriptDefaultIsStoredOnce) {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(
        std::string(quillora::keys::saveclipBoardText));
    // With the key removed, the default transcript "..." is stored.
    storeDefaultTranscriptIfMissing();
    EXPECT_EQ(storedTranscript(), "...");
    NSUserDefaults::standardUserDefaults()->setObject_forKey("kept",
                                                             std::string(quillora::keys::saveclipBoardText));
    // An existing transcript is kept. Only the console line differs.
    storeDefaultTranscriptIfMissing();
    EXPECT_EQ(storedTranscript(), "kept");
    // takeConsole returns all lines since the fixture began: one line per call, in order.
    EXPECT_EQ(takeConsole(), (std::vector<std::string>{"default value of clipboard setting",
                                                       "clipboard text alreadt there"}));
}

TEST_F(PDFTemplateScreenTest, PreviewWithoutAFileShowsAndPrintsNothing) {
    // Presented without any pdfFile set.
    auto preview = std::make_shared<PreviewViewController>();
    base->presentViewController_animated_completion(preview, false, nullptr);
    EXPECT_TRUE(consoleHas("Couldn't load PDF"));
    // Print with no file puts no job on the shared print controller.
    ASSERT_TRUE(preview->PrintButton->tap());
    EXPECT_TRUE(UIPrintInteractionController::sharedPrintController().presentedJobs().empty());
    // Share with no file logs "PDF not Uploaded" and presents nothing.
    ASSERT_TRUE(preview->SharePDFButton->tap());
    EXPECT_TRUE(consoleHas("PDF not Uploaded"));
    EXPECT_EQ(preview->presentedViewController(), nullptr);
}

} // namespace
} // namespace quillora
