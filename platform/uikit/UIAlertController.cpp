#include "platform/uikit/UIAlertController.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

namespace platform {

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle_style_handler(std::optional<std::string> title,
                                                                            UIAlertActionStyle style,
                                                                            Handler handler) {
    auto action = std::make_shared<UIAlertAction>();
    action->title_ = std::move(title);
    action->style_ = style;
    action->handler_ = std::move(handler);
    return action;
}

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle_message_preferredStyle(
    std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style) {
    auto alert = std::make_shared<UIAlertController>();
    alert->setTitle(std::move(title));
    alert->message_ = std::move(message);
    alert->style_ = style;
    return alert;
}

namespace {
// A screen on its way in or out is waited for this often, this many times; one that has not
// settled by then does not keep the alert back any longer.
constexpr double kSettleStep = 0.05;
constexpr int kSettleTries = 40;

struct WaitingAlert {
    std::shared_ptr<UIAlertController> alert;
    // The screen that asked, none for what the system tells: over it when it is still up and free.
    std::weak_ptr<UIViewController> presenter;
    bool animated = true;
    std::function<void()> completion;
};

// Alerts that came while another alert was up, in the order they came.
std::deque<WaitingAlert>& waitingAlerts() {
    static std::deque<WaitingAlert> waiting;
    static const bool registered = [] {
        registerSharedInstanceReset([] { waiting.clear(); });
        return true;
    }();
    (void)registered;
    return waiting;
}

// The bottom of the presentations the person sees: the key window's root, else (a screen shown
// without a window) the screen at the bottom of the presenter's own.
std::shared_ptr<UIViewController> bottomScreen(const std::shared_ptr<UIViewController>& presenter) {
    auto window = UIApplication::sharedApplication().keyWindow();
    if (auto root = window ? window->rootViewController() : nullptr) return root;
    auto bottom = presenter;
    while (bottom) {
        while (auto parent = bottom->parentViewController())
            bottom = parent;
        auto under = bottom->presentingViewController();
        if (!under) break;
        bottom = under;
    }
    return bottom;
}
} // namespace

void UIAlertController::presentWaiting(int triesLeft) {
    auto& waiting = waitingAlerts();
    while (!waiting.empty()) {
        auto presenter = waiting.front().presenter.lock();
        std::shared_ptr<UIViewController> front;
        bool moving = false;
        for (auto c = bottomScreen(presenter); c; c = c->presentedViewController()) {
            front = c;
            moving = moving || c->isBeingPresented() || c->isBeingDismissed();
        }
        if (moving && triesLeft > 0) {
            RunLoop::main().schedule(kSettleStep, [triesLeft] { presentWaiting(triesLeft - 1); });
            return;
        }
        // One alert at a time: the one in front keeps its place, and the next comes up once it has
        // gone, so that no failure is told to nobody.
        if (std::dynamic_pointer_cast<UIAlertController>(front)) return;
        auto next = std::move(waiting.front());
        waiting.pop_front();
        // A screen still up tells it over itself; one that has gone, or that shows something else
        // now, over whatever screen is in front, as does a transition that never settles: what the
        // alert tells is not lost to a screen stuck on its way.
        if (moving || !presenter || !presenter->isShown() || presenter->presentedViewController())
            presenter = front;
        if (!presenter) continue;
        presenter->presentNow(next.alert, next.animated, std::move(next.completion));
        // Refused with the platform's warning, else up until it is dismissed.
        if (next.alert->presentingViewController()) return;
    }
}

void UIAlertController::presentInTurn(const std::shared_ptr<UIAlertController>& alert,
                                      const std::shared_ptr<UIViewController>& presenter, bool animated,
                                      std::function<void()> completion) {
    auto& waiting = waitingAlerts();
    const bool alreadyAsked =
        alert->presentingViewController() ||
        std::any_of(waiting.begin(), waiting.end(), [&](const WaitingAlert& w) { return w.alert == alert; });
    // Nothing ahead of it: the presentation the platform makes, with its warnings. An alert shown
    // already, or asked for by a screen out of the window, is refused as the platform refuses it,
    // whatever else is up; so is one without actions (a progress box): the code that shows it
    // takes it down, and one that came later would stay up with nothing to take it down.
    if (presenter && (alreadyAsked || !presenter->inWindowHierarchy() || alert->actions().empty() ||
                      (waiting.empty() && !presenter->presentedViewController())))
        return presenter->presentNow(alert, animated, std::move(completion));
    if (alreadyAsked) return;
    waiting.push_back({alert, presenter, animated, std::move(completion)});
    presentWaiting(kSettleTries);
}

void UIAlertController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // Once this alert's dismissal is over.
    if (!waitingAlerts().empty()) RunLoop::main().schedule(0, [] { presentWaiting(kSettleTries); });
}

void UIAlertController::showSystemAlert(const std::string& title, const std::string& message) {
    auto alert =
        alertControllerWithTitle_message_preferredStyle(title, message, UIAlertControllerStyle::Alert);
    alert->addAction(
        UIAlertAction::actionWithTitle_style_handler("OK", UIAlertActionStyle::Default, nullptr));
    presentInTurn(alert, nullptr, true, nullptr);
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action) {
    if (!action) return;
    if (action->style() == UIAlertActionStyle::Cancel)
        for (auto& existing : actions_)
            if (existing->style() == UIAlertActionStyle::Cancel)
                fatalError(
                    "UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
    actions_.push_back(action);
}

UIModalPresentationStyle UIAlertController::resolvedPresentationStyle() const {
    if (adaptsToPopoverOnPad() && UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad)
        return UIModalPresentationStyle::Popover;
    // Alerts float over the screen that presents them, which stays in place.
    return UIModalPresentationStyle::OverFullScreen;
}

CGRect UIAlertController::presentationFrame() const {
    if (auto chrome =
            std::dynamic_pointer_cast<UIAlertControllerView>(const_cast<UIAlertController&>(*this).view()))
        return chrome->chromeFrame();
    return UIScreen::mainScreen().bounds();
}

void UIAlertController::loadView() {
    auto chrome = std::make_shared<UIAlertControllerView>(weakSelf<UIAlertController>());
    setView(chrome);
}

bool UIAlertController::pressActionWithTitle(const std::string& title) {
    for (auto& action : actions_)
        if (action->title() && *action->title() == title && action->isEnabled()) return pressAction(action);
    return false;
}

bool UIAlertController::pressAction(const std::shared_ptr<UIAlertAction>& action) {
    if (!action || !action->isEnabled() ||
        std::find(actions_.begin(), actions_.end(), action) == actions_.end())
        return false;
    auto keep = self<UIAlertController>();
    auto chosen = action;
    pressed_ = action;
    if (presentingViewController()) dismissViewControllerAnimated_completion(true, nullptr);
    if (chosen->handler()) chosen->handler()(*chosen);
    return true;
}

namespace {

// The single action among `actions` that `matches`; none when there are none or several.
template <typename Match>
std::shared_ptr<UIAlertAction> onlyAction(const std::vector<std::shared_ptr<UIAlertAction>>& actions,
                                          Match matches) {
    std::shared_ptr<UIAlertAction> found;
    for (const auto& action : actions)
        if (matches(*action)) {
            if (found) return nullptr;
            found = action;
        }
    return found;
}

std::shared_ptr<UIAlertAction> enabled(std::shared_ptr<UIAlertAction> action) {
    return action && action->isEnabled() ? action : nullptr;
}

} // namespace

std::shared_ptr<UIAlertAction> UIAlertController::returnKeyAction() const {
    if (preferred_ && std::find(actions_.begin(), actions_.end(), preferred_) != actions_.end())
        return enabled(preferred_);
    return enabled(
        onlyAction(actions_, [](const UIAlertAction& a) { return a.style() != UIAlertActionStyle::Cancel; }));
}

std::shared_ptr<UIAlertAction> UIAlertController::escapeKeyAction() const {
    if (auto cancel = onlyAction(
            actions_, [](const UIAlertAction& a) { return a.style() == UIAlertActionStyle::Cancel; }))
        return enabled(cancel);
    return enabled(actions_.size() == 1 ? actions_.front() : nullptr);
}

void UIAlertController::describeScreen(std::vector<std::string>& lines) const {
    std::string head = className();
    head += style_ == UIAlertControllerStyle::Alert ? " alert" : " actionSheet";
    if (title()) head += " title=" + quote(*title());
    if (message_) head += " message=" + quote(*message_);
    lines.push_back(head);
    for (auto& action : actions_) {
        std::string line = "  action " + quote(action->title().value_or(""));
        if (action->style() == UIAlertActionStyle::Cancel) line += " cancel";
        if (action->style() == UIAlertActionStyle::Destructive) line += " destructive";
        if (!action->isEnabled()) line += " disabled";
        lines.push_back(line);
    }
}

} // namespace platform
