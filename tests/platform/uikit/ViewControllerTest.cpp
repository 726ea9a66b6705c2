/*
 * Checks the order and effects of screen lifecycle callbacks across navigation pushes and pops,
 * modal and sheet presentation, alerts, popovers, storyboard segues and application life events.
 * Each Screen appends "name.event" to one log that the fixture shares with every screen it makes,
 * so a test reads a single ordered record of what all screens were told. showInNavigation puts a
 * screen at the root of a navigation controller in the key window, and take() drains the log, so
 * each check sees only what happened since the last take. Work that is deferred, such as
 * presentation completions and queued alerts, runs only when the test calls runUntilIdle or
 * advance.
 */
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/PlatformTest.h"

using namespace platform;
using Log = std::vector<std::string>;

namespace {
// Every lifecycle override only records its event, so what a test expects is exactly the sequence
// the framework called them in.
class Screen : public UIViewController {
public:
    Screen(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
    void viewDidLoad() override { log_->push_back(name_ + ".viewDidLoad"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + ".viewWillAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".viewDidAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".viewWillDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".viewDidDisappear"); }
    void prepareForSegue_sender(UIStoryboardSegue& segue, const std::shared_ptr<NSObject>& sender) override {
        // The entry records the segue's identifier, the source's class name, whether the
        // destination's view is loaded yet and whether a sender was passed, so one string shows
        // that prepare ran before the destination loaded.
        log_->push_back(name_ + ".prepare " + segue.identifier() + " " +
                        segue.sourceViewController()->className() +
                        (segue.destinationViewController()->isViewLoaded() ? " loaded" : " not-loaded") +
                        (sender ? " with-sender" : ""));
    }

private:
    std::string name_;
    // Shared ownership keeps the log alive for as long as any screen that writes to it.
    std::shared_ptr<Log> log_;
};

class ViewControllerTest : public quillora::test::PlatformTest {
protected:
    // gtest builds a fresh fixture for each test, so each test starts with an empty log and a new
    // window.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();

    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, log); }
    // Making the window key and visible is what loads the root and makes it appear; tests call
    // take() afterwards to discard those three entries when they are not under test.
    std::shared_ptr<UINavigationController> showInNavigation(const std::shared_ptr<UIViewController>& root) {
        auto nav = UINavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        return nav;
    }
    // Copies the log and then clears it: a second call with nothing new in between returns an
    // empty log.
    Log take() {
        Log out = *log;
        log->clear();
        return out;
    }
};
} // namespace

TEST_F(ViewControllerTest, PushAndPopCallAppearanceInThePlatformsOrder) {
    auto a = screen("A");
    auto nav = showInNavigation(a);
    // The root loads, then appears; nothing else is logged because it is the first screen in the
    // window.
    EXPECT_EQ(take(), (Log{"A.viewDidLoad", "A.viewWillAppear", "A.viewDidAppear"}));

    auto b = screen("B");
    nav->pushViewController_animated(b, true);
    // The destination loads before either screen is told anything; both will-callbacks come before
    // both did-callbacks, the leaving screen first in each pair.
    EXPECT_EQ(take(), (Log{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear", "A.viewDidDisappear",
                           "B.viewDidAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_TRUE(b->view()->isDescendantOfView(window.get()));
    // A pushed screen's view takes the place of the one below in the window rather than being
    // stacked on top of it.
    EXPECT_FALSE(a->view()->isDescendantOfView(window.get()));

    // The leaving screen hands its state back before the revealed screen reads it.
    EXPECT_EQ(nav->popViewControllerAnimated(true), b);
    EXPECT_EQ(take(),
              (Log{"B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear", "A.viewDidAppear"}));
    EXPECT_EQ(b->navigationController(), nullptr);
    // With only the root left, a pop returns nullptr and logs nothing.
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr) << "the root is never popped";
    EXPECT_TRUE(take().empty());

    // Screens pushed while the stack is off screen load only when they are shown.
    auto hidden = UINavigationController::initWithRootViewController(screen("C"));
    // This stack was never put in a window, so neither C nor D is loaded by being pushed.
    hidden->pushViewController_animated(screen("D"), false);
    EXPECT_TRUE(take().empty());
}

TEST_F(ViewControllerTest, PresentAndDismissCoverThePresenterOnlyWhenFullScreen) {
    auto a = screen("A");
    auto nav = showInNavigation(a);
    take();

    // A sheet leaves the screen below in place: it gets no callbacks.
    auto sheet = screen("Sheet");
    bool presented = false;
    a->presentViewController_animated_completion(sheet, true, [&] { presented = true; });
    EXPECT_EQ(take(), (Log{"Sheet.viewDidLoad", "Sheet.viewWillAppear", "Sheet.viewDidAppear"}));
    // The completion is queued rather than called at once; runUntilIdle drains the queue.
    EXPECT_FALSE(presented) << "completion runs once the transition is over";
    runUntilIdle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(a->presentedViewController(), sheet);
    // The presenting controller is the navigation controller holding A, not A itself.
    EXPECT_EQ(sheet->presentingViewController(), nav);

    sheet->dismissViewControllerAnimated_completion(true, nullptr);
    EXPECT_EQ(take(), (Log{"Sheet.viewWillDisappear", "Sheet.viewDidDisappear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);

    auto full = screen("Full");
    full->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    a->presentViewController_animated_completion(full, false, nullptr);
    // Only a full-screen presentation makes the presenter disappear, and its viewDidDisappear
    // comes after the new screen's viewDidAppear.
    EXPECT_EQ(take(), (Log{"Full.viewDidLoad", "A.viewWillDisappear", "Full.viewWillAppear",
                           "Full.viewDidAppear", "A.viewDidDisappear"}));
    // Dismissing is asked of the presenter here, not of the presented screen, and it has the same
    // effect.
    a->dismissViewControllerAnimated_completion(false, nullptr);
    EXPECT_EQ(take(), (Log{"Full.viewWillDisappear", "A.viewWillAppear", "Full.viewDidDisappear",
                           "A.viewDidAppear"}));
}

TEST_F(ViewControllerTest, PresentingWhilePresentingIsRefusedWithAWarning) {
    auto a = screen("A");
    showInNavigation(a);
    auto first = screen("First");
    a->presentViewController_animated_completion(first, true, nullptr);
    take();

    auto second = screen("Second");
    bool called = false;
    a->presentViewController_animated_completion(second, true, [&] { called = true; });
    runUntilIdle();
    // The refused presentation never runs its completion and never loads its screen.
    EXPECT_FALSE(called);
    EXPECT_FALSE(second->isViewLoaded());
    EXPECT_EQ(a->presentedViewController(), first);
    // The warning gives class names in angle brackets, and the presenter named is the navigation
    // controller that the presentation was passed up to.
    EXPECT_TRUE(
        consoleHas("Warning: Attempt to present <Screen> on <UINavigationController> which is already "
                   "presenting <Screen>"));

    // The presented screen itself may present on top of it, and dismissing the lower one takes both.
    first->presentViewController_animated_completion(second, true, nullptr);
    EXPECT_EQ(first->presentedViewController(), second);
    take();
    // Dismissing from the bottom of the chain takes down every screen above it.
    a->dismissViewControllerAnimated_completion(false, nullptr);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(second->appearance(), UIViewControllerAppearance::Disappeared);
    EXPECT_EQ(first->appearance(), UIViewControllerAppearance::Disappeared);

    // A screen that is not in a window cannot present.
    auto loose = screen("Loose");
    // A screen whose view is not in a window has its presentation refused and keeps nothing
    // presented.
    loose->presentViewController_animated_completion(screen("X"), false, nullptr);
    EXPECT_EQ(loose->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, AlertActionPressedByTitleDismissesThenRunsItsHandler) {
    auto a = screen("A");
    showInNavigation(a);
    take();
    auto alert = UIAlertController::alertControllerWithTitle_message_preferredStyle(
        "Title", "Please Select Font", UIAlertControllerStyle::ActionSheet);
    std::vector<std::string> handled;
    std::shared_ptr<UIViewController> presentedDuringHandler = a;
    alert->addAction(UIAlertAction::actionWithTitle_style_handler(
        "Font size 16", UIAlertActionStyle::Default, [&](UIAlertAction& action) {
            handled.push_back(*action.title());
            presentedDuringHandler = a->presentedViewController();
        }));
    alert->addAction(
        UIAlertAction::actionWithTitle_style_handler("Dismiss", UIAlertActionStyle::Cancel, nullptr));
    EXPECT_EQ(alert->popoverPresentationController(), nullptr)
        << "a phone shows action sheets from the bottom";
    a->presentViewController_animated_completion(alert, true, nullptr);
    ASSERT_EQ(a->presentedViewController(), alert);

    // An unknown title returns false and leaves the alert up.
    EXPECT_FALSE(alert->pressActionWithTitle("Font size 99"));
    EXPECT_EQ(a->presentedViewController(), alert);
    EXPECT_TRUE(alert->pressActionWithTitle("Font size 16"));
    EXPECT_EQ(handled, (std::vector<std::string>{"Font size 16"}));
    // The handler sees nothing presented, so the alert is dismissed before its handler is called.
    EXPECT_EQ(presentedDuringHandler, nullptr) << "the alert is gone before the handler runs";
    // An action sheet is not full-screen, so A receives no disappear or appear callbacks.
    EXPECT_EQ(take(), (Log{})) << "an alert over the screen does not make it disappear";
}

TEST_F(ViewControllerTest, SheetsBecomeAnchoredPopoversOnAPad) {
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::Pad);
    auto a = screen("A");
    showInNavigation(a);
    auto share = UIActivityViewController::initWithActivityItems_applicationActivities({std::string("text")});
    auto popover = share->popoverPresentationController();
    ASSERT_NE(popover, nullptr);

    a->presentViewController_animated_completion(share, true, nullptr);
    // On a pad, a popover with no source view or rect is refused, and nothing is presented.
    EXPECT_EQ(a->presentedViewController(), nullptr) << "a popover without an anchor is refused";

    popover->sourceView = a->view();
    popover->sourceRect = CGRect(195, 422, 0, 0);
    popover->permittedArrowDirections = UIPopoverArrowDirections::None;
    a->presentViewController_animated_completion(share, true, nullptr);
    EXPECT_EQ(a->presentedViewController(), share);

    std::optional<std::string> chosen;
    share->setExcludedActivityTypes({UIActivityTypePrint});
    share->setCompletionWithItemsHandler(
        [&](const std::optional<UIActivityType>& type, bool) { chosen = type; });
    // An excluded activity type returns false, as does one with no provider; neither one dismisses
    // the share sheet.
    EXPECT_FALSE(share->userCompleteWithActivity(UIActivityTypePrint));
    EXPECT_FALSE(share->userCompleteWithActivity(UIActivityTypeMail)) << "nothing here provides mail";
    // A completed activity hands its type to the completion handler and dismisses the sheet.
    EXPECT_TRUE(share->userCompleteWithActivity(UIActivityTypeCopyToPasteboard));
    EXPECT_EQ(chosen, UIActivityTypeCopyToPasteboard);
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, SegueCallsPrepareBeforeTheDestinationLoadsThenPushes) {
    auto board = std::make_shared<UIStoryboard>("Main");
    // The factory runs on each instantiation, so every call yields a new Screen that writes to
    // this test's log.
    board->registerScene("List", [this] { return screen("List"); });
    board->registerScene("Detail", [this] { return screen("Detail"); });
    board->setInitialScene("List");
    board->registerSegue("List", "showDetail", "Detail");
    auto list = board->instantiateInitialViewController();
    auto nav = showInNavigation(list);
    take();

    list->performSegueWithIdentifier_sender("showDetail", list->view());
    Log events = take();
    ASSERT_FALSE(events.empty());
    // Prepare is the first event: the destination exists but its view is not loaded, and the
    // sender passed is the list's view.
    EXPECT_EQ(events.front(), "List.prepare showDetail Screen not-loaded with-sender");
    // The destination loads only after prepare, then is pushed onto the list's navigation
    // controller.
    EXPECT_EQ(events[1], "Detail.viewDidLoad");
    auto detail = nav->topViewController();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(detail->storyboard(), board);
    EXPECT_EQ(detail->storyboardIdentifier(), "Detail");
    EXPECT_NE(board->instantiateViewControllerWithIdentifier("Detail"), detail)
        << "each instantiation is a new screen";
    // An unknown segue identifier ends the process with this message; EXPECT_DEATH runs the call
    // in a child process.
    EXPECT_DEATH(list->performSegueWithIdentifier_sender("nowhere", nullptr),
                 "has no segue with identifier 'nowhere'");
}

TEST_F(ViewControllerTest, LifeEventsArePostedInOrderAndMoveTheScenes) {
    auto& app = UIApplication::sharedApplication();
    auto scene = app.connectSceneIfNeeded();
    // The observer is added after this activation, so its notification is not among those
    // recorded.
    app.simulateBecomeActive();
    EXPECT_EQ(scene->activationState(), UISceneActivationState::ForegroundActive);

    auto observer = std::make_shared<int>(0);
    std::vector<std::string> posted;
    // Registered with an empty name; the expected list shows it receives every one of the
    // application's notifications below.
    NSNotificationCenter::defaultCenter().addObserver(
        observer, "", [&](const NSNotification& n) { posted.push_back(n.name); });
    // Going to the background from active posts resign-active first, then did-enter-background.
    app.simulateEnterBackground();
    EXPECT_EQ(scene->activationState(), UISceneActivationState::Background);
    // Becoming active from the background posts will-enter-foreground, then did-become-active.
    app.simulateBecomeActive();
    app.simulateResignActive();
    // The second resign posts nothing, since the application is already inactive.
    app.simulateResignActive();
    app.simulateTerminate();
    EXPECT_EQ(posted,
              (std::vector<std::string>{
                  UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
                  UIApplicationWillEnterForegroundNotification, UIApplicationDidBecomeActiveNotification,
                  UIApplicationWillResignActiveNotification, UIApplicationWillTerminateNotification}));
    EXPECT_TRUE(app.isTerminated());
}

TEST_F(ViewControllerTest, JumpsInTheStackOnlyTellTheScreensThatLeaveOrComeIntoView) {
    auto a = screen("A");
    auto nav = showInNavigation(a);
    auto b = screen("B");
    auto c = screen("C");
    nav->pushViewController_animated(b, false);
    nav->pushViewController_animated(c, false);
    take();

    // The popped screens come back in stack order. B was never on screen, so it gets no callbacks:
    // only the top screen and the revealed root are told.
    auto popped = nav->popToRootViewControllerAnimated(true);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<UIViewController>>{b, c}));
    EXPECT_EQ(take(),
              (Log{"C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear", "A.viewDidAppear"}));
    EXPECT_EQ(b->parentViewController(), nullptr);

    auto d = screen("D");
    nav->setViewControllers_animated({a, d}, false);
    // Setting the stack [A] to [A, D] is handled like a push of D.
    EXPECT_EQ(take(), (Log{"D.viewDidLoad", "A.viewWillDisappear", "D.viewWillAppear", "A.viewDidDisappear",
                           "D.viewDidAppear"}));
    // Popping to a screen that is not in the stack pops nothing and returns an empty list.
    EXPECT_EQ(nav->popToViewController_animated(b, false).size(), 0u) << "not in the stack";
    // Pushing a screen that is already in the stack ends the process.
    EXPECT_DEATH(nav->pushViewController_animated(d, false), "more than once");

    // A screen that a sheet covers keeps its place in the stack and its appearance.
    auto sheet = screen("Sheet");
    d->presentViewController_animated_completion(sheet, false, nullptr);
    // The visible controller follows the presentation chain to the sheet, while D keeps its
    // appeared state.
    EXPECT_EQ(nav->visibleViewController(), sheet);
    EXPECT_EQ(d->appearance(), UIViewControllerAppearance::Appeared);

    // Children of a shown screen follow its appearance.
    auto child = screen("Child");
    a->addChildViewController(child);
    // Popping D reveals A, and A's child, added while A was hidden, is told it will appear along
    // with A.
    nav->popViewControllerAnimated(false);
    Log events = take();
    EXPECT_NE(std::find(events.begin(), events.end(), "Child.viewWillAppear"), events.end());
    EXPECT_EQ(child->parentViewController(), a);
    // The child reaches the navigation controller through its parent A.
    EXPECT_EQ(child->navigationController(), nav);
}

// Alerts come one after another, the screen's own and those told over whatever screen is up alike:
// one asked for while an alert is up shows once that alert has gone, in the order they were asked
// for. A screen that is not an alert is still refused while a presentation is up.
TEST_F(ViewControllerTest, AlertsThatComeWhileAnAlertIsUpShowInTurn) {
    auto a = screen("A");
    showInNavigation(a);
    auto alert = [](const std::string& message) {
        auto made = UIAlertController::alertControllerWithTitle_message_preferredStyle(
            "Not saved ", message, UIAlertControllerStyle::Alert);
        made->addAction(
            UIAlertAction::actionWithTitle_style_handler("OK ", UIAlertActionStyle::Default, nullptr));
        return made;
    };
    // Not animated, this first alert is up at once; every request after it, system or own, waits
    // its turn.
    a->presentViewController_animated_completion(alert("Saved"), false, nullptr);
    UIAlertController::showSystemAlert("Not saved", "The Notes list could not be saved");
    bool ownUp = false;
    auto own = alert("PDF could not be saved");
    a->presentViewController_animated_completion(own, true,
                                                 [&] { ownUp = own->presentingViewController() != nullptr; });
    auto sheet = screen("Sheet");
    // A sheet is not an alert, so it is refused outright while an alert is up rather than queued.
    a->presentViewController_animated_completion(sheet, true, nullptr);
    UIAlertController::showSystemAlert("Not saved ", "The PDF could not be saved");
    runUntilIdle();
    EXPECT_FALSE(sheet->isViewLoaded());
    EXPECT_TRUE(
        consoleHas("Warning: Attempt to present <Screen> on <UINavigationController> which is already "
                   "presenting <UIAlertController>"));
    std::vector<std::string> shown;
    // Pressing the first action dismisses each alert, and advance(1) lets the next queued one come
    // up; the bound of five stops the loop even if alerts never run out.
    for (int i = 0; i < 5; ++i) {
        auto up = std::dynamic_pointer_cast<UIAlertController>(a->presentedViewController());
        if (!up) break;
        shown.push_back(up->message().value_or(""));
        EXPECT_TRUE(up->pressActionWithTitle(up->actions().front()->title().value_or("")));
        advance(1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Saved", "The Notes list could not be saved",
                                               "PDF could not be saved", "The PDF could not be saved"}));
    EXPECT_TRUE(ownUp) << "the completion runs once the alert is up";

    // Over a sheet the screen shows, its alert goes on top of the sheet.
    a->presentViewController_animated_completion(sheet, false, nullptr);
    a->presentViewController_animated_completion(own, false, nullptr);
    EXPECT_EQ(sheet->presentedViewController(), own);

    // A screen out of the window is refused, as the platform refuses it, whatever else is up; so is
    // a box without actions that its screen takes down itself, lest it come up later for good.
    auto away = screen("Away");
    // Away's view is not in the window, so its alert is refused and never queued.
    away->presentViewController_animated_completion(alert("Gone"), false, nullptr);
    // An alert with no actions is refused as well, so it never comes up later.
    a->presentViewController_animated_completion(
        UIAlertController::alertControllerWithTitle_message_preferredStyle("...", "",
                                                                           UIAlertControllerStyle::Alert),
        false, nullptr);
    own->pressActionWithTitle("OK ");
    runUntilIdle();
    // After OK takes down the alert over the sheet, nothing comes up in its place, so neither
    // refused alert was queued.
    EXPECT_EQ(sheet->presentedViewController(), nullptr);
    EXPECT_TRUE(consoleHas("Warning: Attempt to present <UIAlertController> on <Screen> whose view is not in "
                           "the window hierarchy!"));
}
