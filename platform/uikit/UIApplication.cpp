/*
 * Keeps the one process-wide application object, its windows and its window scenes, and drives its
 * lifecycle for a desktop run or a test. UIApplicationMain launches the shared application: it
 * wires the delegate and a scene, builds the first window from the "Main" storyboard when there is
 * one, and then enters the main run loop. The simulate methods move the application between
 * Active, Inactive and Background. Each move mirrors the state onto every scene and tells the
 * delegate before posting the matching notification. Termination marks the application as ended,
 * after which the simulate methods do nothing; terminateAndSettle then drains outstanding work
 * against one shared deadline before the preferences are written.
 */
#include "platform/uikit/UIApplication.h"

#include <algorithm>

#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/uikit/DesktopServices.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"

namespace platform {

namespace {
// Holds the shared application. The reset hook is registered once, on the first call, and clears
// the pointer, so the next sharedApplication call builds a fresh instance.
std::shared_ptr<UIApplication>& sharedInstance() {
    static std::shared_ptr<UIApplication> app;
    static const bool registered = [] {
        registerSharedInstanceReset([] { sharedInstance().reset(); });
        return true;
    }();
    (void)registered;
    return app;
}

void post(const NSNotificationName& name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name);
}
} // namespace

// Only windows still alive are returned; expired entries stay in windows_ but are skipped here.
std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const {
    std::vector<std::shared_ptr<UIWindow>> out;
    for (auto& w : windows_)
        if (auto window = w.lock()) out.push_back(window);
    return out;
}

// A window already held is not added twice. The check compares live pointers, so an expired entry
// never matches.
void UIWindowScene::addWindow(const std::shared_ptr<UIWindow>& window) {
    for (auto& w : windows_)
        if (w.lock() == window) return;
    windows_.push_back(window);
}

// Created on first use, and again after a shared-instance reset has cleared it.
UIApplication& UIApplication::sharedApplication() {
    auto& app = sharedInstance();
    if (!app) app = std::make_shared<UIApplication>();
    return *app;
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
    return windows_;
}

// The window joins windows_ once, however often it is made key.
void UIApplication::makeKeyWindow(const std::shared_ptr<UIWindow>& window) {
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
    keyWindow_ = window;
}

// The first UIWindowScene in scenes_ is reused. A new one starts in the activation state matching
// the application's current state; for example, Inactive gives ForegroundInactive.
std::shared_ptr<UIWindowScene> UIApplication::connectSceneIfNeeded() {
    for (auto& scene : scenes_)
        if (auto ws = std::dynamic_pointer_cast<UIWindowScene>(scene)) return ws;
    auto scene = std::make_shared<UIWindowScene>();
    scene->setActivationState(state_ == UIApplicationState::Active ? UISceneActivationState::ForegroundActive
                              : state_ == UIApplicationState::Inactive
                                  ? UISceneActivationState::ForegroundInactive
                                  : UISceneActivationState::Background);
    scenes_.push_back(scene);
    return scene;
}

// Every connected scene follows the application: Active maps to ForegroundActive, Inactive to
// ForegroundInactive, and any other state to Background.
void UIApplication::setState(UIApplicationState state) {
    state_ = state;
    auto sceneState = state == UIApplicationState::Active     ? UISceneActivationState::ForegroundActive
                      : state == UIApplicationState::Inactive ? UISceneActivationState::ForegroundInactive
                                                              : UISceneActivationState::Background;
    for (auto& scene : scenes_)
        scene->setActivationState(sceneState);
}

void UIApplication::openURL_options_completionHandler(const std::string& url,
                                                      const std::map<std::string, std::string>&,
                                                      std::function<void(bool)> completion) {
    // Every URL is recorded, whether or not it opens.
    openedURLs_.push_back(url);
    // The desktop opens it while the window runs; without one it is only recorded, and opened
    // when a test says so.
    const bool recorded = DesktopServices::recording() != nullptr;
    std::string error;
    const bool handed = DesktopServices::shared().openURL(url, &error);
    // While recording, the completion is given opensURLs_ rather than whether the hand-off
    // succeeded.
    const bool opened = recorded ? opensURLs_ : handed;
    if (recorded || handed) {
        console().print("Opened URL " + url);
    } else {
        // The screens do not look at the outcome: the system tells the person.
        console().print("Could not open URL " + url + ": " + error);
        UIAlertController::showSystemAlert("Cannot Open Link",
                                           "\u201C" + url + "\u201D was not opened: " + error + ".");
    }
    // The completion runs on a later turn of the main run loop, never inside this call.
    if (completion)
        RunLoop::main().schedule(0, [completion = std::move(completion), opened] { completion(opened); });
}

// Only an Active application resigns, and the delegate hears of it before observers of the
// notification.
void UIApplication::simulateResignActive() {
    if (terminated_ || state_ != UIApplicationState::Active) return;
    setState(UIApplicationState::Inactive);
    if (delegate_) delegate_->applicationWillResignActive(*this);
    post(UIApplicationWillResignActiveNotification);
}

void UIApplication::simulateEnterBackground() {
    if (terminated_ || state_ == UIApplicationState::Background) return;
    // From Active this first resigns. From Inactive the call does nothing, so the will-resign
    // callbacks are not repeated.
    simulateResignActive();
    setState(UIApplicationState::Background);
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::simulateBecomeActive() {
    if (terminated_ || state_ == UIApplicationState::Active) return;
    // Coming from the background passes through Inactive with the will-enter-foreground callback;
    // from Inactive it goes straight to Active.
    if (state_ == UIApplicationState::Background) {
        setState(UIApplicationState::Inactive);
        if (delegate_) delegate_->applicationWillEnterForeground(*this);
        post(UIApplicationWillEnterForegroundNotification);
    }
    setState(UIApplicationState::Active);
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::simulateTerminate() {
    if (terminated_) return;
    // A zero time point means no deadline has been set yet. A deadline set by terminateAndSettle
    // is kept, so its timeout governs the settling that follows.
    if (terminationDeadline_ == std::chrono::steady_clock::time_point{})
        terminationDeadline_ = std::chrono::steady_clock::now() +
                               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(kTerminationWait));
    if (delegate_) delegate_->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
    // terminated_ is set only after the delegate and the observers have run.
    terminated_ = true;
    setState(UIApplicationState::Background);
}

void UIApplication::terminateAndSettle(double timeout) {
    using Clock = std::chrono::steady_clock;
    // A whole-file write of the preferences under way is given up, and what the termination
    // changes is written as the change it is.
    NSUserDefaults::beginEndOfStandardUserDefaults();
    // Example: a timeout of 5 seconds, with termination callbacks taking 2, leaves about 3 for the
    // external work. If the application was already terminated, the earlier deadline stands.
    if (!terminated_)
        terminationDeadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(timeout));
    simulateTerminate();
    // The remaining time is clamped at zero, so a deadline already past gives the external work no
    // time rather than a negative bound.
    auto& loop = RunLoop::main();
    // One bound for all of it: what the termination waited for took its share.
    loop.settleExternalWorkForTheEnd(
        std::max(0.0, std::chrono::duration<double>(terminationDeadline_ - Clock::now()).count()));
    // A save still waiting for a folder another program holds (one made before the end, or by
    // it) ends within its own bound, written or failed and said so, rather than with the process.
    loop.runUntil([] { return NSFileManager::folderWaitsPending() == 0; },
                  NSFileManager::kFolderLockWait + 1);
    // Whatever the earlier steps scheduled is run until the loop is idle, before the preferences
    // are written.
    loop.runUntilIdle();
    // The preferences the termination changed, written here rather than on their worker, which
    // may be held up by a whole-file write (the end writes what changed beside it).
    NSUserDefaults::synchronizeStandardUserDefaults();
}

// A main loop installed in mainLoop_ replaces the run loop and supplies the exit code. Otherwise
// the main run loop runs, and 0 is returned when it stops.
int UIApplication::runMainLoop() {
    if (mainLoop_) return mainLoop_();
    RunLoop::main().run();
    return 0;
}

int UIApplicationMain(int, char**, const std::optional<std::string>& principalClassName,
                      const std::function<std::shared_ptr<UIApplicationDelegate>()>& delegateFactory) {
    // Only the base class name is accepted as a principal class; any other name ends the process.
    if (principalClassName && *principalClassName != "UIApplication")
        fatalError("Unable to instantiate the UIApplication subclass instance. No class named " +
                   *principalClassName + " is loaded.");
    auto& app = UIApplication::sharedApplication();
    // A second launch of the same application instance is fatal.
    if (app.launched_) fatalError("There can only be one UIApplication instance.");
    app.launched_ = true;
    // Without a factory the application runs with no delegate, and every delegate callback below
    // is skipped.
    app.setDelegate(delegateFactory ? delegateFactory() : nullptr);
    auto delegate = app.delegate();
    // The scene exists before willFinishLaunching, so the delegate and the window can refer to it.
    auto scene = app.connectSceneIfNeeded();
    LaunchOptions options;
    if (delegate) delegate->application_willFinishLaunchingWithOptions(app, options);

    std::shared_ptr<UIWindow> window;
    // A window is made whenever the "Main" storyboard exists, even when its initial controller
    // fails; that window then has no root.
    if (UIStoryboard::hasStoryboardNamed("Main")) {
        auto board = UIStoryboard::storyboardWithName_bundle("Main");
        auto first = board->instantiateInitialViewController();
        if (!first)
            console().print(
                "Failed to instantiate the default view controller for UIMainStoryboardFile 'Main'");
        window = std::make_shared<UIWindow>(scene);
        if (first) {
            // The initial controller is always shown inside a navigation controller; one that
            // already is one is used as it is.
            if (!std::dynamic_pointer_cast<UINavigationController>(first))
                first = UINavigationController::initWithRootViewController(first);
            window->setRootViewController(first);
        }
        // The delegate gets the window before didFinishLaunching, and the window becomes key only
        // after the launch notification.
        if (delegate) delegate->setWindow(window);
    }
    if (delegate) delegate->application_didFinishLaunchingWithOptions(app, options);
    post(UIApplicationDidFinishLaunchingNotification);
    if (window) window->makeKeyAndVisible();
    // Launch ends by becoming active, which from Background also sends will-enter-foreground.
    app.simulateBecomeActive();
    return app.runMainLoop();
}

} // namespace platform
