// The settings screen as a person uses it: the font-size stepper and what the dictation screens
// make of it, closing, the row colours, the links, sharing above the screen, the feedback mail
// sheet, and the tutorial's player.
#include <cairo.h>
#include <cmath>
#include <limits>

#include <filesystem>

#include "platform/avkit/VideoPlayer.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Sandbox.h"
#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/swiftui/UIHostingController.h"
#include "platform/uikit/ScreenRenderer.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIScreen.h"
#include "settings/AppCatalogue.h"
#include "settings/SettingsSwiftUIView.h"
#include "tests/dictation/DictationTestSupport.h"

namespace quillora::test {

using namespace platform;
using platform::swiftui::Node;
using platform::swiftui::UIHostingController;
using platform::swiftui::ViewKind;

namespace {

// Collects the entries of one folder. The error_code overload makes a missing folder give an empty
// list instead of throwing. directory_iterator's order is unspecified, so callers rely only on the
// count or on there being a single entry.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        out.push_back(entry.path());
    return out;
}

// A service that has an account but whose hand-over fails.
class FailingService : public MailService {
public:
    // Reporting that mail can be sent keeps the Feedback row enabled, so the composer opens and
    // the failure only shows up at send time.
    bool canSendMail() const override { return true; }
    void deliver(const MailDraft&, const std::filesystem::path&, Delivered done) override {
        // The completion runs straight away with an error. Its description is the reason the
        // not-sent alert must quote word for word.
        done(NSError{"MFMailComposeErrorDomain", 7, "no connection to the mail client"});
    }
};

} // namespace

// Builds on the dictation fixture's main screen, window, console capture and run-loop helpers. It
// adds the hosted settings screen, a kept copy of its view, and a recorder for font-size
// notifications.
class SettingsScreenTest : public DictationScreenTest {
protected:
    // Presents the settings from the main screen, as its settings button does, keeping a copy of
    // the view (its states are the ones the screen shows).
    void openSettings(const std::function<void(SettingsSwiftUIView&)>& before = nullptr) {
        // show() runs only when there is no main screen yet, so repeated calls present again over
        // the same screen. Each test then dismisses the settings before opening them again.
        if (!screen) show();
        SettingsSwiftUIView view;
        view.presentingVC = screen;
        // The callback runs after presentingVC is set and before the view is copied, so it can
        // undo that link, as the Cancel test does.
        if (before) before(view);
        settings = view;
        hosting = std::make_shared<UIHostingController>(view);
        screen->presentViewController_animated_completion(hosting, true, nullptr);
        runUntilIdle();
        ASSERT_EQ(screen->presentedViewController(), hosting);
    }
    // Fetched from the host on each call. Tests re-read it after a press instead of keeping nodes
    // from before a rebuild.
    const Node& tree() { return hosting->host()->tree(); }
    std::string stepperLabel() {
        // An empty string when nothing is hosted or no stepper exists makes comparisons fail with
        // a readable value instead of a null dereference.
        if (!hosting) return "";
        const Node* stepper = tree().findKind(ViewKind::stepper);
        return stepper ? stepper->label() : "";
    }
    void press(const std::string& label) {
        // A failed ASSERT here returns only from this helper, not from the test. The host's last
        // error explains which label it could not press.
        ASSERT_TRUE(hosting->host()->press(label)) << hosting->host()->lastError();
        // Lets presentations, dismissals and completion callbacks started by the press settle
        // before the test looks.
        runUntilIdle();
    }
    void watchFontValue() {
        NSNotificationCenter::defaultCenter().addObserver(
            observer, "fontValue", [this](const NSNotification& n) {
                // Each post records three things at that moment: the value sent, what the defaults
                // already hold, and the console so far. Together they let a test prove the order
                // print, store, post. at() and std::get throw if the key is missing or is not a
                // string.
                posted.push_back(std::get<std::string>(n.userInfo.at("fontvalue")));
                storedWhilePosting.push_back(
                    NSUserDefaults::standardUserDefaults()->integerForKey("savefontSizeApp"));
                linesWhilePosting = consoleLines();
            });
    }
    void TearDown() override {
        // The observer lambda captures this, so it is removed before the fixture's members go away
        // and before the base teardown runs.
        NSNotificationCenter::defaultCenter().removeObserver(observer.get());
        hosting.reset();
        settings.reset();
        DictationScreenTest::TearDown();
    }

    std::optional<SettingsSwiftUIView> settings;
    std::shared_ptr<UIHostingController> hosting;
    // Serves only as an identity for the notification centre. Registration and removal both use
    // this one pointer.
    std::shared_ptr<int> observer = std::make_shared<int>(0);
    std::vector<std::string> posted;
    std::vector<NSInteger> storedWhilePosting;
    std::vector<std::string> linesWhilePosting;
};

TEST_F(SettingsScreenTest, TheStepperStoresThenAnnouncesEverySizeWithoutBounds) {
    // Nothing stored yet: the screen reads 0 (the dictation screens are not there to write 18).
    SettingsSwiftUIView fresh;
    // Reading defaults directly shows an unset key gives 0 here.
    EXPECT_EQ(fresh.stepperValue.get(), 0);
    EXPECT_EQ(fresh.oldfontSizeApp.get(), 0);
    EXPECT_FALSE(fresh.isPresented.get());
    EXPECT_FALSE(fresh.isShowingMailView.get());
    EXPECT_EQ(fresh.colors, (std::vector<std::string>{"White", "Black", "Blue"}));
    EXPECT_EQ(fresh.selectedColor.get(), "White");
    // presentingVC is weak, and a fresh view is linked to no presenter.
    EXPECT_TRUE(fresh.presentingVC.expired());

    watchFontValue();
    auto defaults = NSUserDefaults::standardUserDefaults();
    struct Case {
        std::optional<NSInteger> stored;
        bool plus;
        std::string shownBefore, shownAfter, posted;
    };
    // Each case is: stored size (none means the key is removed), plus or minus, label before,
    // label after, and posted text. Storing 0 and pressing minus gives -1; storing 999 and
    // pressing plus gives 1000. So neither end is clamped.
    for (const Case& c : {Case{std::nullopt, true, "Font Size: 0", "Font Size: 1", "1"},
                          Case{18, true, "Font Size: 18", "Font Size: 19", "19"},
                          Case{1, false, "Font Size: 1", "Font Size: 0", "0"},
                          Case{0, false, "Font Size: 0", "Font Size: -1", "-1"},
                          Case{999, true, "Font Size: 999", "Font Size: 1000", "1000"}}) {
        if (c.stored)
            defaults->setInteger_forKey(*c.stored, "savefontSizeApp");
        else
            defaults->removeObjectForKey("savefontSizeApp");
        // A bare host without a hosting controller is enough to read the tree and press the
        // stepper.
        auto host = swiftui::ViewHost::make(SettingsSwiftUIView());
        hosting = nullptr;
        const Node* stepper = host->tree().findKind(ViewKind::stepper);
        ASSERT_TRUE(stepper);
        EXPECT_EQ(stepper->label(), c.shownBefore);
        // The label is bold.
        const Node* text = stepper->findKind(ViewKind::text);
        ASSERT_TRUE(text && text->runs.at(0).font);
        EXPECT_EQ(text->runs[0].font->weight, "bold");
        posted.clear();
        storedWhilePosting.clear();
        // Drains earlier console lines, so the check below sees only what this press printed.
        takeConsole();
        // The stepper is addressed by its current label, for example "Font Size: 18" before it
        // becomes 19.
        ASSERT_TRUE(c.plus ? host->increment(c.shownBefore) : host->decrement(c.shownBefore));
        EXPECT_EQ(posted, (std::vector<std::string>{c.posted})) << c.shownBefore;
        EXPECT_EQ(storedWhilePosting, (std::vector<NSInteger>{std::stol(c.posted)}))
            << "stored before the post";
        // std::stol turns the posted text into the number expected in defaults; for example "-1"
        // becomes -1.
        EXPECT_EQ(defaults->integerForKey("savefontSizeApp"), std::stol(c.posted));
        EXPECT_EQ(host->tree().findKind(ViewKind::stepper)->label(), c.shownAfter);
        EXPECT_EQ(takeConsole(),
                  (std::vector<std::string>{c.plus ? "Stepper onIncrement" : "Stepper onDecrement"}));
        ASSERT_FALSE(linesWhilePosting.empty());
        // The last line captured during the post is the stepper's own line, so printing came
        // before storing and posting.
        EXPECT_EQ(linesWhilePosting.back(), c.plus ? "Stepper onIncrement" : "Stepper onDecrement")
            << "the line is printed before anything else happens";
    }

    // A size no stepper wrote (a file edited by hand or damaged) starts from the default size.
    for (double stored :
         {1e308, -1e308, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN(), 9.3e18}) {
        SCOPED_TRACE(stored);
        // Written as a double rather than an integer, as a hand-edited or damaged file might hold
        // it.
        defaults->setDouble_forKey(stored, "savefontSizeApp");
        auto host = swiftui::ViewHost::make(SettingsSwiftUIView());
        // NaN reads as 0, while every other value shows the 18 default. 9.3e18 is out of range
        // too, since it lies above the largest 64-bit integer, about 9.22e18.
        EXPECT_EQ(host->tree().findKind(ViewKind::stepper)->label(),
                  std::isnan(stored) ? "Font Size: 0" : "Font Size: 18");
        // Only "Font Size" is passed, the part the two possible labels share, because the shown
        // number differs between cases.
        ASSERT_TRUE(host->increment("Font Size"));
        EXPECT_EQ(host->tree().findKind(ViewKind::stepper)->label(),
                  std::isnan(stored) ? "Font Size: 1" : "Font Size: 19");
    }
}

TEST_F(SettingsScreenTest, TheCoveredMainScreenFollowsAtOnceAndANewOneStartsAtTheNewSize) {
    show();
    // show() has already stored 18, so the settings open at 18 instead of the 0 an empty store
    // gives.
    ASSERT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("savefontSizeApp"), 18);
    screen->FontDynamicButton->tap();
    runUntilIdle();
    hosting = std::dynamic_pointer_cast<UIHostingController>(screen->presentedViewController());
    ASSERT_TRUE(hosting) << "the settings button presents the settings";
    EXPECT_EQ(stepperLabel(), "Font Size: 18");
    ASSERT_TRUE(hosting->host()->increment("Font Size: 18"));
    // Checked without running the loop: the covered screen's text view and clipboard take Courier
    // 19 during the press itself.
    EXPECT_EQ(screen->textView->font(), UIFont::fontWithName_size("Courier", 19));
    EXPECT_EQ(screen->Clipboard->font(), UIFont::fontWithName_size("Courier", 19));

    auto next = std::make_shared<ViewController>();
    // Loading a new controller's view reads the stored size, so it starts at 19, not 18.
    next->view();
    EXPECT_EQ(next->Clipboard->font()->pointSize, 19);
}

TEST_F(SettingsScreenTest, CancelClosesTheScreenOnlyWhenItKnowsItsPresenter) {
    openSettings();
    // The spaces around the label are part of it, so lookups and presses use the exact string.
    const Node* close = tree().findControl(" \U0001F167 Cancel ");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->modifier("font")->font("font")->name, "Avenir-Medium");
    press(" \U0001F167 Cancel ");
    EXPECT_FALSE(screen->presentedViewController());

    // With the weak link cleared, Cancel has no controller to dismiss from.
    openSettings([](SettingsSwiftUIView& view) { view.presentingVC.reset(); });
    press(" \U0001F167 Cancel ");
    EXPECT_EQ(screen->presentedViewController(), hosting) << "without presentingVC the screen stays open";
}

TEST_F(SettingsScreenTest, RowTitlesFollowTheColourSchemeWhileSymbolsKeepTheirColours) {
    openSettings();
    const std::vector<std::pair<std::string, std::string>> rows{
        {"Our Apps", "orange"},
        {"Voice Recognition Commands", "blue"},
        {"Website", "red"},
        {std::string(settings::otherProductTitle), "green"},
        {"Share with Friends", "blue"},
        {"Feedback", "yellow"}};
    for (auto scheme : {swiftui::ColorScheme::light, swiftui::ColorScheme::dark}) {
        hosting->host()->setColorScheme(scheme);
        auto cells = tree().findAllType("SettingsCell");
        // Exactly six rows, in the table's order, so indexes line up.
        ASSERT_EQ(cells.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(cells[i]->text(), rows[i].first);
            // The row itself carries the title colour: white in dark mode, black in light.
            EXPECT_EQ(cells[i]->foregroundColor()->name,
                      scheme == swiftui::ColorScheme::dark ? "white" : "black");
            auto images = cells[i]->findAllKind(ViewKind::image);
            ASSERT_EQ(images.size(), 2u);
            // The first image keeps its own colour in both schemes; the second is always a gray
            // chevron.
            EXPECT_EQ(images[0]->foregroundColor()->name, rows[i].second);
            EXPECT_EQ(images[1]->textProp("systemName"), "chevron.right");
            EXPECT_EQ(images[1]->foregroundColor()->name, "gray");
            // The title text has no colour of its own, so it inherits the row's.
            EXPECT_FALSE(cells[i]->findText(rows[i].first)->foregroundColor())
                << "the title takes the row's colour";
        }
    }
}

TEST_F(SettingsScreenTest, LinkRowsOpenOurPagesThroughTheApplicationWhichPrintsThem) {
    openSettings();
    // .data() gives the last title the same element type as the literals, so one initializer list
    // holds all four pairs.
    for (auto [row, url] : {std::pair{"Our Apps", settings::developerPage},
                            {"Voice Recognition Commands", settings::commandHelpPage},
                            {"Website", settings::website},
                            {settings::otherProductTitle.data(), settings::otherProductPage}}) {
        press(row);
        ASSERT_FALSE(UIApplication::sharedApplication().openedURLs().empty());
        EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back(), url);
        EXPECT_TRUE(consoleHas("Opened URL " + std::string(url)));
        // Every link shares the same 21-character site prefix.
        EXPECT_EQ(url.substr(0, 21), "https://quillora.app/");
    }
    // Four opened URLs after four presses means each press is recorded once, with no duplicates.
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), 4u) << "one record of each";
}

TEST_F(SettingsScreenTest, ShareIsPresentedAboveTheSettingsAndAnchoredAtTheBottomCentreOnAPad) {
    for (auto idiom : {UIUserInterfaceIdiom::Phone, UIUserInterfaceIdiom::Pad}) {
        UIDevice::currentDevice().setUserInterfaceIdiom(idiom);
        openSettings();
        press("Share with Friends");
        // Looked for on the hosting controller, not the main screen: sharing is presented above
        // the settings.
        auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(hosting->presentedViewController());
        ASSERT_TRUE(sheet) << "the sheet is shown above the settings, not refused";
        // The first item is the share text and the second a URL, so they are read as different
        // variant alternatives.
        ASSERT_EQ(sheet->activityItems().size(), 2u);
        EXPECT_EQ(std::get<std::string>(sheet->activityItems()[0]),
                  "Check out Quillora App , Fantastic Quillora Converter tool ");
        EXPECT_EQ(std::get<NSURL>(sheet->activityItems()[1]).absoluteString(), settings::storePage);
        if (idiom == UIUserInterfaceIdiom::Pad) {
            auto popover = sheet->popoverPresentationController();
            ASSERT_TRUE(popover);
            EXPECT_EQ(popover->sourceView.lock(), window->rootViewController()->view());
            // The rect has zero size and sits at x 195, half the 390-point width used by the drawn
            // screen, and at y 844, its height. That is the bottom centre, with the arrow pointing
            // down at it.
            EXPECT_EQ(popover->sourceRect, (CGRect{195, 844, 0, 0}));
            EXPECT_EQ(popover->permittedArrowDirections, UIPopoverArrowDirections::Down);
        }
        // Completing with no activity closes the sheet, and dismissing the settings lets the next
        // idiom present afresh.
        ASSERT_TRUE(sheet->userCompleteWithActivity(std::nullopt));
        runUntilIdle();
        screen->dismissViewControllerAnimated_completion(false, nullptr);
        runUntilIdle();
    }
    // Puts the idiom back so later tests run as a phone.
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::Phone);
}

TEST_F(SettingsScreenTest, FeedbackIsAComposerSheetWhoseSentMailLandsInTheOutbox) {
    openSettings();
    press("Feedback");
    // The row works by setting the view's flag, which makes the composer sheet appear.
    EXPECT_TRUE(settings->isShowingMailView.get());
    auto composer =
        std::dynamic_pointer_cast<MFMailComposeViewController>(hosting->presentedViewController());
    ASSERT_TRUE(composer);
    // Both recipients, in this order; the written file joins them with a comma and a space.
    EXPECT_EQ(composer->draft().toRecipients,
              (std::vector<std::string>{std::string(settings::supportAddress),
                                        std::string(settings::feedbackAddress)}));
    EXPECT_EQ(composer->draft().subject, "");
    EXPECT_EQ(composer->draft().body, "");
    ASSERT_TRUE(composer->userSend());
    runUntilIdle();
    EXPECT_FALSE(hosting->presentedViewController()) << "the coordinator closes the sheet";
    EXPECT_FALSE(settings->isShowingMailView.get()) << "and the flag goes back";
    ASSERT_TRUE(settings->result.get());
    EXPECT_EQ(std::get<MFMailComposeResult>(*settings->result.get()), MFMailComposeResult::Sent);
    // A sent message becomes one file in the sandbox outbox.
    auto sent = filesIn(Sandbox::documents() / "Mail" / "Outbox");
    ASSERT_EQ(sent.size(), 1u);
    auto text = NSFileManager::defaultManager().contentsAtPath(sent[0].string());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("To: support@quillora.app, feedback@quillora.app"), std::string::npos) << *text;

    // A second Feedback shows the composer again; a cancel writes nothing.
    press("Feedback");
    auto again = std::dynamic_pointer_cast<MFMailComposeViewController>(hosting->presentedViewController());
    ASSERT_TRUE(again);
    // A fresh composer instance, so the earlier draft and state do not carry over.
    EXPECT_NE(again, composer) << "a new composer each time";
    ASSERT_TRUE(again->userCancel());
    runUntilIdle();
    EXPECT_FALSE(hosting->presentedViewController());
    EXPECT_EQ(std::get<MFMailComposeResult>(*settings->result.get()), MFMailComposeResult::Cancelled);
    // Cancelling leaves the outbox at the one file from the first send.
    EXPECT_EQ(filesIn(Sandbox::documents() / "Mail" / "Outbox").size(), 1u);

    // Swiped away: the flag still goes back, so the row works again.
    press("Feedback");
    ASSERT_TRUE(hosting->presentedViewController());
    // Dismissing from the hosting controller stands in for swiping the sheet away without Send or
    // Cancel.
    hosting->dismissViewControllerAnimated_completion(true, nullptr);
    runUntilIdle();
    EXPECT_FALSE(settings->isShowingMailView.get());
    press("Feedback");
    EXPECT_TRUE(std::dynamic_pointer_cast<MFMailComposeViewController>(hosting->presentedViewController()));
}

TEST_F(SettingsScreenTest, AMailNotSentSaysSoAndWhereItIsAndWithoutAnAccountFeedbackIsDisabled) {
    // A desktop where no mail program takes mailto: links, and one whose mail client fails.
    auto noMailProgram = std::make_shared<OutboxMailService>();
    noMailProgram->setHandOffEnabled([] { return true; });
    // Only the query for a mailto: handler may run. Its empty-line answer with exit code 0 means
    // no program is registered, and any other command fails the test.
    noMailProgram->setProcessRunner(
        [](const std::vector<std::string>& argv,
           OutboxMailService::Output) -> std::optional<OutboxMailService::ProcessResult> {
            if (argv[0] == "xdg-mime") return OutboxMailService::ProcessResult{0, "\n"};
            ADD_FAILURE() << "nothing to hand the mail to, yet " << argv[0] << " ran";
            return std::nullopt;
        });
    struct Case {
        std::shared_ptr<MailService> service;
        std::string reason;
    };
    const auto outbox = Sandbox::documents() / "Mail" / "Outbox";
    for (const auto& [service, reason] :
         {Case{noMailProgram, "No mail program on this computer takes mailto: links"},
          Case{std::make_shared<FailingService>(), "no connection to the mail client"}}) {
        SCOPED_TRACE(reason);
        // Emptied per case, so the single file found below belongs to this send.
        std::filesystem::remove_all(outbox);
        // The service is swapped before the settings open, so the composer uses it.
        MailService::setShared(service);
        openSettings();
        press("Feedback");
        auto composer =
            std::dynamic_pointer_cast<MFMailComposeViewController>(hosting->presentedViewController());
        ASSERT_TRUE(composer);
        ASSERT_TRUE(composer->userSend());
        advance(0);
        // Not closed as if it went out: the person reads that it did not, and where it is.
        auto alert = std::dynamic_pointer_cast<UIAlertController>(composer->presentedViewController());
        ASSERT_TRUE(alert);
        const auto kept = filesIn(outbox);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(alert->title(), "Mail Not Sent");
        // Built as reason, then ". The message was kept in ", then the kept file's path, then ".".
        EXPECT_EQ(alert->message(), reason + ". The message was kept in " + kept[0].string() + ".");
        // Once the first send is under way, a second send is refused.
        EXPECT_FALSE(composer->userSend()) << "sent once is enough";
        ASSERT_TRUE(alert->pressActionWithTitle("OK"));
        runUntilIdle();
        EXPECT_FALSE(hosting->presentedViewController());
        ASSERT_TRUE(settings->result.get());
        // OK closes the composer, and the view's result is an error whose description is the same
        // reason.
        ASSERT_TRUE(std::holds_alternative<NSError>(*settings->result.get()));
        EXPECT_EQ(std::get<NSError>(*settings->result.get()).localizedDescription, reason);
        // Closes the settings so the next case's openSettings presents anew.
        screen->dismissViewControllerAnimated_completion(false, nullptr);
        runUntilIdle();
    }
    auto service = std::make_shared<OutboxMailService>();
    // Without an account, Feedback is disabled and refuses presses, while the link rows stay
    // enabled.
    service->setAccountAvailable(false);
    MailService::setShared(service);
    openSettings();
    const Node* feedback = tree().findControl("Feedback");
    ASSERT_TRUE(feedback);
    EXPECT_FALSE(feedback->enabled);
    EXPECT_FALSE(hosting->host()->press("Feedback"));
    EXPECT_TRUE(tree().findControl("Website")->enabled);
}

TEST_F(SettingsScreenTest, OnePlayerPerPresentationThatKeepsPlayingThroughStepperPresses) {
    openSettings();
    // The player is reached through the VideoPlayer node, so identity can be compared after
    // rebuilds.
    auto player = swiftui::videoPlayerOf(*tree().findType("VideoPlayer"));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->currentItem()->status(), AVPlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(player->rate(), 0) << "the video waits for a press";
    // The player's frame is 390 by 300.
    EXPECT_EQ(tree().findType("VideoPlayer")->modifier("frame")->number("width"), 390);
    EXPECT_EQ(tree().findType("VideoPlayer")->modifier("frame")->number("height"), 300);
    press("Video");
    // The clock moves three seconds with the video playing.
    advance(3);
    // Pressing the stepper rebuilds the view, which is what could replace or rewind the player.
    ASSERT_TRUE(hosting->host()->increment(stepperLabel()));
    runUntilIdle();
    EXPECT_EQ(swiftui::videoPlayerOf(*tree().findType("VideoPlayer")), player)
        << "the rebuild keeps the player";
    // The 1e-9 tolerance allows only floating-point noise around 3 seconds.
    EXPECT_NEAR(player->currentTime(), 3, 1e-9) << "and the video is not rewound";

    // Dismissing and presenting again must build a different player.
    screen->dismissViewControllerAnimated_completion(false, nullptr);
    runUntilIdle();
    openSettings();
    EXPECT_NE(swiftui::videoPlayerOf(*tree().findType("VideoPlayer")), player)
        << "a new presentation, a new player";
}

TEST_F(SettingsScreenTest, AMissingVideoGivesAFailedPlayerAndAConsoleLineNotABrokenScreen) {
    auto bundle = home / "bundle";
    std::filesystem::create_directories(bundle);
    // Copies every bundle file except the video into a fresh folder, then points the main bundle
    // there.
    for (const auto& entry : std::filesystem::directory_iterator(sourceBundle()))
        if (entry.path().filename() != "videotutorial.mp4")
            std::filesystem::copy(entry.path(), bundle / entry.path().filename());
    NSBundle::mainBundle().setBundlePath(bundle);
    openSettings();
    const Node* video = tree().findType("VideoPlayer");
    ASSERT_TRUE(video);
    // A missing file gives a player in the failed state, plus a console line, instead of no player
    // at all.
    EXPECT_EQ(video->textProp("status"), "failed");
    EXPECT_TRUE(consoleHas("videotutorial.mp4 is missing from the bundle"));
    EXPECT_TRUE(tree().findControl("Feedback")) << "the rest of the screen is there";
    EXPECT_EQ(stepperLabel(), "Font Size: 18");
    // Restores the bundle path for tests that follow.
    NSBundle::mainBundle().setBundlePath(sourceBundle());
}

TEST_F(SettingsScreenTest, TheDrawnScreenShowsTheVideoFrameOfThePlayersPosition) {
    openSettings();
    // How many pixels of the drawn screen (scale 1) have the colour of the slide.
    auto countOf = [](int r, int g, int b) {
        // A 390 by 844 surface at scale 1, matching the screen size used elsewhere in these tests.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 390, 844);
        cairo_t* cr = cairo_create(surface);
        ScreenRenderer::draw(cr, 1);
        cairo_destroy(cr);
        // Flushed so pending drawing is in memory before the raw bytes are read.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are stride bytes apart, which can exceed 390 times 4.
        int stride = cairo_image_surface_get_stride(surface), count = 0;
        for (int y = 0; y < 844; ++y)
            for (int x = 0; x < 390; ++x) {
                const unsigned char* p = data + y * stride + x * 4;
                // RGB24 keeps each pixel as a 32-bit word. On a little-endian machine, byte 2 is
                // red, byte 1 green and byte 0 blue. Each channel may differ by up to 19.
                if (std::abs(p[2] - r) < 20 && std::abs(p[1] - g) < 20 && std::abs(p[0] - b) < 20) ++count;
            }
        cairo_surface_destroy(surface);
        return count;
    };
    // The first slide is blue, the third green (see scripts/make-tutorial-video.cpp).
    EXPECT_GT(countOf(31, 89, 191), 20000) << "the first picture before playing";
    // Almost no green before playing shows the later slide is not drawn yet.
    EXPECT_LT(countOf(38, 140, 64), 100);
    press("Video");
    // 4.5 seconds of play reaches the third slide, and the drawn screen must follow the player's
    // position.
    advance(4.5);
    EXPECT_GT(countOf(38, 140, 64), 20000) << "the picture at 4.5 s";
}

} // namespace quillora::test
