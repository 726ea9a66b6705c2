/*
 * Hosts a declarative view tree in a view controller, with a ViewHost building the tree and a
 * HostingView showing it. wire runs once, from host() or viewDidLoad: it matches the host's colour
 * scheme to the device and gives the host closures to dismiss this controller and to present,
 * dismiss and query a sheet. Those closures capture only weak references to the controller. A
 * sheet is either the controller that a representable makes or a new hosting controller that
 * remembers the presenting host. Either way, the presenting host is told to syncSheet on a later
 * run-loop turn once the sheet has gone.
 */
#include "platform/swiftui/UIHostingController.h"

#include <sstream>

#include "platform/foundation/DispatchQueue.h"
#include "platform/swiftui/HostingView.h"
#include "platform/uikit/UIScreen.h"

namespace platform::swiftui {

namespace {
// The controller a sheet's content stands for, when its content is (or wraps) a representable.
const Node* representableIn(const Node& n) {
    // Only chains of single children are followed; a node with no children or several ends the
    // search.
    if (n.makeController) return &n;
    if (n.children.size() == 1) return representableIn(*n.children[0]);
    return nullptr;
}
} // namespace

namespace {
ColorScheme deviceScheme() {
    return UIScreen::mainScreen().userInterfaceStyle() == UIUserInterfaceStyle::Dark ? ColorScheme::dark
                                                                                     : ColorScheme::light;
}
} // namespace

UIHostingController::UIHostingController(AnyView rootView) : host_(ViewHost::make(std::move(rootView))) {}

void UIHostingController::followDeviceAppearance() {
    if (host_->colorScheme() != deviceScheme()) host()->setColorScheme(deviceScheme());
}

// The host is wired before anyone can use it.
const std::shared_ptr<ViewHost>& UIHostingController::host() {
    wire();
    return host_;
}

void UIHostingController::wire() {
    // host() and viewDidLoad both call this; the flag makes the second call do nothing.
    if (wired_) return;
    wired_ = true;
    if (host_->colorScheme() != deviceScheme()) host_->setColorScheme(deviceScheme());
    std::weak_ptr<UIHostingController> weak = weakSelf<UIHostingController>();
    host_->setDismissHandler([weak] {
        auto me = weak.lock();
        if (me && me->presentingViewController()) me->dismissViewControllerAnimated_completion(true, nullptr);
    });
    host_->setSheetPresenter(
        [weak](const AnyView& content) {
            if (auto me = weak.lock()) me->presentSheet(content);
        },
        [weak] {
            auto me = weak.lock();
            if (!me) return;
            // This dismisses only when the sheet this controller presented is still the one on
            // top. The coordinator is dropped in every case.
            auto shown = me->sheetController_.lock();
            if (shown && me->presentedViewController() == shown)
                me->dismissViewControllerAnimated_completion(true, nullptr);
            me->sheetCoordinator_.reset();
        },
        [weak] {
            auto me = weak.lock();
            auto shown = me ? me->sheetController_.lock() : nullptr;
            return shown && me->presentedViewController() == shown;
        });
}

void UIHostingController::presentSheet(const AnyView& content) {
    // The sheet's environment dismisses whatever controller ends up showing it.
    auto shownHolder = std::make_shared<std::weak_ptr<UIViewController>>();
    // The content is built once as a probe, with the sheet's environment, only to find a
    // representable. shownHolder is filled after the controller is chosen, so the dismiss action
    // reaches whichever controller is shown.
    BuildContext ctx{nullptr, "sheet", {}};
    followDeviceAppearance();
    ctx.env.colorScheme = host_->colorScheme();
    ctx.env.isPresented = true;
    ctx.env.dismissAction = [shownHolder] {
        if (auto c = shownHolder->lock()) c->dismissViewControllerAnimated_completion(true, nullptr);
    };
    NodePtr probe = content.build(ctx);
    std::shared_ptr<UIViewController> controller;
    if (const Node* rep = representableIn(*probe)) {
        RepresentedController made = rep->makeController();
        controller = made.controller;
        // Kept beside the sheet, because the coordinator must live as long as its controller.
        sheetCoordinator_ = made.coordinator;
    } else {
        auto hosting = std::make_shared<UIHostingController>(content);
        // With this, the sheet's viewDidDisappear can tell this host that the sheet is gone.
        hosting->presentingHost_ = host_;
        hosting->host()->setColorScheme(host_->colorScheme());
        controller = hosting;
    }
    *shownHolder = controller;
    sheetController_ = controller;
    presentViewController_animated_completion(controller, true, nullptr);
    if (presentedViewController() != controller) {
        // Refused (something else is up): the sheet is not shown, so its flag goes back.
        sheetController_.reset();
        host_->sheetDidDismiss();
    }
}

void UIHostingController::loadView() {
    setView(std::make_shared<HostingView>(host_));
}

void UIHostingController::viewDidLoad() {
    wire();
    host_->tree();
}

void UIHostingController::viewWillAppear(bool) {
    followDeviceAppearance();
    host()->syncSheet();
}

void UIHostingController::viewDidAppear(bool) {
    if (!focusesOnAppear_) return;
    // Once the touch that opened the screen is over: a text it touched takes the focus as it ends.
    DispatchQueue::main().async([weak = weakSelf<UIHostingController>()] {
        if (auto me = weak.lock()) me->takeDefaultFocus();
    });
}

void UIHostingController::takeDefaultFocus() {
    auto hosting = std::dynamic_pointer_cast<HostingView>(view());
    // Nothing happens when a field already has focus, the screen is not shown, or something is
    // presented over it. The field chosen is the first one, depth-first, that takes text and
    // carries defaultFocus.
    if (!hosting || !hosting->focusedPath().empty() || !isShown() || presentedViewController()) return;
    const Node* field =
        host()->tree().find([](const Node& n) { return n.setText && n.modifier("defaultFocus"); });
    if (field) hosting->focusField(field->path);
}

bool UIHostingController::escapeKeyPressed() {
    const Node* handler =
        host()->tree().find([](const Node& n) { return n.modifier("onExitCommand") != nullptr; });
    // The key counts as handled whenever a handler exists, even one whose action is empty.
    if (!handler) return false;
    // The action may rebuild the tree that holds it.
    auto action = handler->modifier("onExitCommand")->action;
    if (action) action();
    return true;
}

void UIHostingController::viewDidDisappear(bool) {
    // Shown as a sheet and now dismissed (by its own views, its presenter or a swipe): the
    // presenting views learn it once the dismissal is over.
    auto presenting = presentingHost_.lock();
    if (!presenting) return;
    std::weak_ptr<ViewHost> weak = presenting;
    DispatchQueue::main().async([weak] {
        if (auto h = weak.lock()) h->syncSheet();
    });
}

void UIHostingController::didDismissPresentedViewController(const std::shared_ptr<UIViewController>& gone) {
    // Only the sheet this controller presented matters.
    if (gone != sheetController_.lock()) return;
    std::weak_ptr<ViewHost> weak = host_;
    DispatchQueue::main().async([weak] {
        if (auto h = weak.lock()) h->syncSheet();
    });
}

void UIHostingController::describeScreen(std::vector<std::string>& lines) const {
    UIViewController::describeScreen(lines);
    // The host's tree follows the controller's own lines, indented two more spaces.
    std::istringstream tree(host_->describe());
    for (std::string line; std::getline(tree, line);)
        lines.push_back("  " + line);
}

} // namespace platform::swiftui
