/*
 * Covers modal presentation and dismissal through a custom animator, alerts presented while a
 * transition stalls, spring animations, screen rotation and share-sheet items. Screen writes each
 * appearance callback and size change into a log shared with the test, so the exact order of
 * events can be compared. HeldAnimator stores the transition context it is handed and never
 * finishes it itself, so each test decides when completeTransition runs. The fixture gives every
 * test a fresh log and window. A HeldAnimator must be set as the presented screen's transitioning
 * delegate before presenting, or no context is captured.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ScreenRotation.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/PlatformTest.h"

namespace quillora::test {

using namespace platform;

namespace {
using Log = std::vector<std::string>;

// Turns each appearance callback into a log line of the form "<name> <event>"; for example, base
// appearing writes "base will appear" and then "base did appear".
class Screen : public UIViewController {
public:
    Screen(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    void viewWillAppear(bool) override { log_->push_back(name_ + " will appear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + " did appear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + " will disappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + " did disappear"); }
    void
    viewWillTransitionToSize_withTransitionCoordinator(CGSize size,
                                                       UIViewControllerTransitionCoordinator& c) override {
        // The size line is written at once, while the "alongside" and "rotated" lines run later
        // through the coordinator. For a turn to 844x390 this gives "base to 844x390" first, and
        // the rotation test relies on every size line coming before any "alongside" line.
        log_->push_back(name_ + " to " + std::to_string(int(size.width)) + "x" +
                        std::to_string(int(size.height)));
        c.animateAlongsideTransition_completion([this](auto&) { log_->push_back(name_ + " alongside"); },
                                                [this](auto&) { log_->push_back(name_ + " rotated"); });
    }

private:
    std::string name_;
    // Not owned: the log must outlive the screen, which holds for the fixture's log within one
    // test.
    Log* log_;
};

// An animator that keeps the context so that the test decides when the transition ends, and a
// delegate that hands it out.
class HeldAnimator : public NSObject,
                     public UIViewControllerAnimatedTransitioning,
                     public UIViewControllerTransitioningDelegate {
public:
    // Null until the platform starts a transition with this animator; each new transition
    // overwrites it, so tests reset it to tell a new context from the old one.
    std::shared_ptr<UIViewControllerContextTransitioning> context;
    bool moveToViewAway = false;
    double transitionDuration(const std::shared_ptr<UIViewControllerContextTransitioning>&) override {
        return 1;
    }
    void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& c) override {
        // The context is kept and nothing is completed here, so the transition stays open until
        // the test calls completeTransition on it.
        context = c;
        // Animators put the to-view into the container, as the platform expects of them.
        if (auto to = c->viewForKey(UITransitionContextToViewKey)) c->containerView()->addSubview(to);
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationControllerForPresentedController_presentingController_sourceController(
        const std::shared_ptr<UIViewController>&, const std::shared_ptr<UIViewController>&,
        const std::shared_ptr<UIViewController>&) override {
        // The same object is returned for presentation and for dismissal, so both transitions go
        // through this one animator and its single context member.
        return std::static_pointer_cast<UIViewControllerAnimatedTransitioning>(self<HeldAnimator>());
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationControllerForDismissedController(const std::shared_ptr<UIViewController>&) override {
        return std::static_pointer_cast<UIViewControllerAnimatedTransitioning>(self<HeldAnimator>());
    }
};
} // namespace

// The log is shared by every Screen a test creates, and the window is a new one for each test.
class CustomTransitionTest : public PlatformTest {
protected:
    Log log;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
};

TEST_F(CustomTransitionTest, APresentationWaitsForItsAnimatorAndAFullScreenDismissalPutsThePresenterBack) {
    auto base = std::make_shared<Screen>("base", &log);
    window->setRootViewController(base);
    window->makeKeyAndVisible();
    auto detail = std::make_shared<Screen>("detail", &log);
    detail->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    auto animator = std::make_shared<HeldAnimator>();
    detail->setTransitioningDelegate(
        std::static_pointer_cast<UIViewControllerTransitioningDelegate>(animator));
    // Cleared so that the log holds only what the presentation causes, not the root screen's own
    // appearance.
    log.clear();

    bool presented = false;
    base->presentViewController_animated_completion(detail, true, [&] { presented = true; });
    // The platform must call the animator synchronously inside presentViewController, or there
    // would be no context to check here.
    ASSERT_TRUE(animator->context);
    EXPECT_EQ(animator->context->viewForKey(UITransitionContextToViewKey), detail->view());
    EXPECT_EQ(animator->context->viewForKey(UITransitionContextFromViewKey), base->view());
    // The will-callbacks fire as the transition starts, and the did-callbacks wait for its
    // completion.
    EXPECT_EQ(log, (Log{"base will disappear", "detail will appear"}));
    // Draining the run loop must not finish the presentation: completion can only come from the
    // context.
    runUntilIdle();
    EXPECT_FALSE(presented) << "nothing completes before the animator says so";
    animator->context->completeTransition(true);
    EXPECT_TRUE(presented);
    // Completing the context runs the did-callbacks, and base's disappearance is the last of them.
    EXPECT_EQ(log.back(), "base did disappear");
    EXPECT_EQ(base->presentedViewController(), detail);
    log.clear();

    // The dismissal's animator takes the presenter's view into its container; it goes back.
    animator->context.reset();
    // The context was reset above, so the assertion below proves that the dismissal produced a new
    // one.
    bool dismissed = false;
    detail->dismissViewControllerAnimated_completion(true, [&] { dismissed = true; });
    ASSERT_TRUE(animator->context);
    EXPECT_EQ(animator->context->viewForKey(UITransitionContextFromViewKey), detail->view());
    // While the dismissal runs, the presenter's view sits inside the animator's container, not the
    // window.
    EXPECT_EQ(base->view()->superview(), animator->context->containerView());
    EXPECT_EQ(base->presentedViewController(), detail) << "still presented while the dismissal runs";
    animator->context->completeTransition(true);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(base->view()->superview(), window);
    // After completion the view is back in the window and fills its bounds again.
    EXPECT_EQ(base->view()->frame(), window->bounds());
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_FALSE(detail->view()->superview());
    EXPECT_EQ(log,
              (Log{"detail will disappear", "base will appear", "detail did disappear", "base did appear"}));
}

TEST_F(CustomTransitionTest, AGivenUpPresentationLeavesNothingPresentedAndAReportCountsOnce) {
    auto base = std::make_shared<Screen>("base", &log);
    window->setRootViewController(base);
    window->makeKeyAndVisible();
    auto detail = std::make_shared<Screen>("detail", &log);
    detail->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    auto animator = std::make_shared<HeldAnimator>();
    detail->setTransitioningDelegate(
        std::static_pointer_cast<UIViewControllerTransitioningDelegate>(animator));
    // Full screen style with the held animator; the presentation stays open because nothing
    // completes the context.
    base->presentViewController_animated_completion(detail, true, nullptr);
    auto other = std::make_shared<Screen>("other", &log);
    // A second presentation while the first is still animating is refused, so base keeps detail as
    // its presented screen.
    base->presentViewController_animated_completion(other, true, nullptr);
    EXPECT_EQ(base->presentedViewController(), detail) << "no second presentation while one is in progress";
    // A failed completion abandons the presentation. The later successful call must change
    // nothing: base ends appeared, detail disappeared, and nothing stays presented.
    animator->context->completeTransition(false);
    animator->context->completeTransition(true);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(base->appearance(), UIViewControllerAppearance::Appeared);
    EXPECT_EQ(detail->appearance(), UIViewControllerAppearance::Disappeared);
}

// An alert waits a while for a screen on its way in or out; a transition that does not end does
// not keep it back for good: it comes up over the screen in front, and stays up once the
// transition ends after all, until its OK takes it down.
TEST_F(CustomTransitionTest, AnAlertBehindATransitionThatDoesNotEndStillComesUpAndStays) {
    // Runs twice: once with detail still coming in, and once with detail fully presented and then
    // stalled while it is dismissed.
    for (const bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "on its way out" : "on its way in");
        auto base = std::make_shared<Screen>("base", &log);
        window->setRootViewController(base);
        window->makeKeyAndVisible();
        auto detail = std::make_shared<Screen>("detail", &log);
        // Default presentation style here, unlike the full screen tests above.
        auto animator = std::make_shared<HeldAnimator>();
        detail->setTransitioningDelegate(
            std::static_pointer_cast<UIViewControllerTransitioningDelegate>(animator));
        base->presentViewController_animated_completion(detail, true, nullptr);
        if (leaving) {
            // In the leaving case the presentation finishes and the dismissal then stalls in the
            // animator.
            animator->context->completeTransition(true);
            detail->dismissViewControllerAnimated_completion(true, nullptr);
        }
        auto alert = UIAlertController::alertControllerWithTitle_message_preferredStyle(
            "Not saved", "The list could not be saved", UIAlertControllerStyle::Alert);
        alert->addAction(
            UIAlertAction::actionWithTitle_style_handler("OK", UIAlertActionStyle::Default, nullptr));
        base->presentViewController_animated_completion(alert, true, nullptr);
        // At one second the alert is still waiting; by three seconds in all the wait has ended and
        // the alert sits over detail, the screen in front.
        advance(1);
        EXPECT_FALSE(alert->presentingViewController()) << "a moving screen is waited for a while";
        advance(2);
        EXPECT_EQ(alert->presentingViewController(), detail);
        EXPECT_EQ(detail->presentedViewController(), alert);
        // The transition ends after all: the alert stays up, over the screen in front then.
        animator->context->completeTransition(true);
        runUntilIdle();
        // Once the stalled transition ends, the front screen is detail if it came in, or base if
        // it went away, and the alert must move to it.
        const auto front = leaving ? std::static_pointer_cast<UIViewController>(base) : detail;
        EXPECT_EQ(alert->presentingViewController(), front);
        EXPECT_EQ(front->presentedViewController(), alert);
        EXPECT_TRUE(alert->pressActionWithTitle("OK"));
        runUntilIdle();
        // OK takes down only the alert: base then has nothing presented when detail left, and
        // still has detail when it came in.
        EXPECT_EQ(base->presentedViewController(), leaving ? nullptr : detail);
        EXPECT_EQ(detail->presentedViewController(), nullptr);
    }
}

TEST_F(CustomTransitionTest, ASpringOvershootsAndSettlesWhileTheViewAlreadyHoldsItsEndState) {
    auto view = std::make_shared<UIView>(CGRect(0, 0, 100, 100));
    bool done = false;
    // Duration 1 s, no delay, damping 0.4, no start speed, no options.
    UIView::
        animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
            1.0, 0, 0.4, 0, 0,
            [&] {
                view->setCenter({250, 50});
            },
            [&](bool finished) { done = finished; });
    // The model value jumps to the end at once, while the presentation values move over time.
    EXPECT_EQ(view->center(), (CGPoint{250, 50})) << "the model takes the end state at once";
    double furthest = 0;
    // Samples at 1/60 s steps from just after the start up to 59/60 s, keeping the largest x
    // reached.
    for (int frame = 1; frame < 60; ++frame) {
        const double x = view->presentationAt(frame / 60.0).frame.midX();
        furthest = std::max(furthest, x);
    }
    // The travel from 50 to 250 is 200 points, so passing 270 means an overshoot of more than 20
    // points.
    EXPECT_GT(furthest, 270) << "a damping of 0.4 swings past the end";
    EXPECT_NEAR(view->presentationAt(0.98).frame.midX(), 250, 1.5) << "and has settled by the end";
    // At time 0 the presented frame is still the start frame, 0..100, whose midpoint is 50.
    EXPECT_EQ(view->presentationAt(0).frame.midX(), 50);
    // The completion runs only once the full second has passed: not at 0.99 s, but at 1.01 s.
    advance(0.99);
    EXPECT_FALSE(done);
    advance(0.02);
    EXPECT_TRUE(done);

    // Critically damped, with a start speed: no swing past the end.
    UIView::
        animateWithDuration_delay_usingSpringWithDamping_initialSpringVelocity_options_animations_completion(
            0.5, 0, 1.0, 2, 0, [&] { view->setAlpha(0); }, nullptr);
    // The run loop has moved on by 1.01 s, so the second animation's samples are taken from its
    // own start time.
    const double now = RunLoop::main().now();
    // 31 samples over the half second; alpha heading to 0 never drops below it.
    for (int frame = 0; frame <= 30; ++frame)
        EXPECT_GE(view->presentationAt(now + frame / 60.0).alpha, 0);
}

TEST_F(CustomTransitionTest, RotationSwapsTheScreenResizesTheShownScreensAndRunsTheirWorkAlongside) {
    auto base = std::make_shared<Screen>("base", &log);
    window->setRootViewController(base);
    window->makeKeyAndVisible();
    auto sheet = std::make_shared<Screen>("sheet", &log);
    base->presentViewController_animated_completion(sheet, true, nullptr);
    // Lets the sheet's animated presentation finish, so the cleared log holds only rotation lines.
    runUntilIdle();
    log.clear();

    // Returns true because the orientation changes; the portrait screen of 390x844 becomes
    // 844x390.
    EXPECT_TRUE(rotateScreen(UIInterfaceOrientation::Landscape));
    EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRect(0, 0, 844, 390));
    EXPECT_EQ(base->view()->frame(), CGRect(0, 0, 844, 390));
    // The sheet keeps its place below the top and reaches the turned screen's bottom edge.
    EXPECT_EQ(sheet->view()->bounds().width(), 844);
    // The sheet's width matches the turned screen, and its frame ends at the screen's bottom edge,
    // 390.
    EXPECT_EQ(sheet->view()->frame().maxY(), 390);
    EXPECT_EQ(log, (Log{"base to 844x390", "sheet to 844x390", "base alongside", "sheet alongside"}));
    // Turning to the orientation already held returns false.
    EXPECT_FALSE(rotateScreen(UIInterfaceOrientation::Landscape)) << "already turned";
    // After 0.3 s the coordinator's completions have run, with the sheet's the last.
    advance(0.3);
    EXPECT_EQ(log.back(), "sheet rotated");
    EXPECT_TRUE(rotateScreen(UIInterfaceOrientation::Portrait));
    EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRect(0, 0, 390, 844));
}

TEST_F(CustomTransitionTest, AShareSheetOffersALinkAsALink) {
    auto url = NSURL::URLWithString("https://quillora.app/store/quillora");
    ASSERT_TRUE(url);
    auto sheet =
        UIActivityViewController::initWithActivityItems_applicationActivities({std::string("Try it "), *url});
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    // std::get throws if the second item had been stored as something other than an NSURL.
    EXPECT_EQ(std::get<NSURL>(sheet->activityItems()[1]).absoluteString(),
              "https://quillora.app/store/quillora");
    std::vector<std::string> lines;
    // describeScreen appends the class name, then one indented line per item that names its kind
    // and value.
    sheet->describeScreen(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"UIActivityViewController", "  item text \"Try it \"",
                                               "  item link \"https://quillora.app/store/quillora\""}));
}

} // namespace quillora::test
