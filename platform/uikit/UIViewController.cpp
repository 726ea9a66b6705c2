/*
 * Implements view controllers' lazy views, parent-child containment, modal presentation and
 * dismissal, appearance callbacks, storyboard segues and outlet reporting. Presentation state
 * lives on the presentation host, the topmost ancestor in the parent chain. Its presented_ holds
 * the presented controller strongly, and the presented controller keeps a weak presenting_ back,
 * so any child answers for its root. Presenting and dismissing either go straight through, with
 * the completion run on a later run-loop turn, or go through a transitioning delegate's animator.
 * In the animator case transitioning_ blocks other presentations on the host until the context's
 * completion runs. Appearance moves through Appearing, Appeared, Disappearing and Disappeared,
 * with begin and end calls forwarded to child controllers.
 */
#include "platform/uikit/UIViewController.h"

#include <algorithm>

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

namespace {
// Gives the "<ClassName>" form used in the presentation warnings below.
std::string pointerName(const NSObject& object) {
    return "<" + object.className() + ">";
}

// Completions are deferred to the next turn of the main run loop, so they run after the present or
// dismiss call has returned and its state is settled.
void runAfterTransition(std::function<void()> completion) {
    if (completion) RunLoop::main().schedule(0, std::move(completion));
}
} // namespace

UIViewController::UIViewController() = default;
UIViewController::~UIViewController() = default;

// Builds the view once. loadingView_ stops a view() call made from inside loadView or the
// sceneViews_ hook from starting a second load; such a call gets view_ as it stands, possibly
// null.
std::shared_ptr<UIView> UIViewController::view() {
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        // An override of loadView that leaves view_ unset still gets a screen-sized view.
        if (!view_) view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
        // A storyboard scene's view comes with the system background; a view made in code has none.
        if (storyboard_ && !view_->backgroundColor())
            view_->setBackgroundColor(UIColor::systemBackgroundColor());
        // The view routes responder events back to this controller.
        view_->setOwningResponder(std::static_pointer_cast<UIResponder>(weak_from_this().lock()));
        if (sceneViews_) sceneViews_(*this, *view_);
        // The flag is cleared before viewDidLoad, so viewDidLoad can use view() and get the
        // finished view. viewDidLoad runs only on this first load.
        loadingView_ = false;
        viewDidLoad();
    }
    return view_;
}

void UIViewController::loadView() {
    view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
}

// Events go to the view's superview when it has one, otherwise to the controller that presented
// this one's host.
std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (view_)
        if (auto superview = view_->superview()) return superview;
    return presentingViewController();
}

// The title is kept here and mirrored into the navigation item, which is created if needed.
void UIViewController::setTitle(std::optional<std::string> title) {
    title_ = title;
    navigationItem()->title = std::move(title);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>();
    return navigationItem_;
}

// Null, self and a controller already a child are ignored. A child of another parent is detached
// first, which sends it didMoveToParentViewController(nullptr). Here the child gets only
// willMoveToParentViewController with its new parent.
void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parentViewController().get() == this) return;
    child->removeFromParentViewController();
    auto me = self<UIViewController>();
    child->willMoveToParentViewController(me);
    children_.push_back(child);
    child->parent_ = me;
}

// Removes every occurrence of this controller from the parent's children, then tells it that it
// has no parent. Without a parent nothing happens.
void UIViewController::removeFromParentViewController() {
    auto parent = parentViewController();
    if (!parent) return;
    auto me = self<UIViewController>();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), me), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

// Returns the nearest navigation controller among the ancestors, not counting this controller
// itself.
std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    return nullptr;
}

// Returns the topmost ancestor. Presentation links are kept there, so a child embedded in a
// navigation controller presents and dismisses through the root.
std::shared_ptr<UIViewController> UIViewController::presentationHost() const {
    auto host = std::const_pointer_cast<UIViewController>(self<UIViewController>());
    while (auto parent = host->parentViewController())
        host = parent;
    return host;
}

// Counts as on screen when the host has appeared, is appearing, or is itself presented.
bool UIViewController::inWindowHierarchy() const {
    auto host = presentationHost();
    return host->appearance_ == UIViewControllerAppearance::Appeared ||
           host->appearance_ == UIViewControllerAppearance::Appearing || host->presenting_.lock();
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    return presentationHost()->presented_;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    return presentationHost()->presenting_.lock();
}

// Automatic resolves to Popover only on a Pad idiom when adaptsToPopoverOnPad agrees; otherwise it
// resolves to PageSheet.
UIModalPresentationStyle UIViewController::resolvedPresentationStyle() const {
    if (modalPresentationStyle_ == UIModalPresentationStyle::Automatic)
        return adaptsToPopoverOnPad() &&
                       UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad
                   ? UIModalPresentationStyle::Popover
                   : UIModalPresentationStyle::PageSheet;
    return modalPresentationStyle_;
}

CGRect UIViewController::presentationFrame() const {
    const CGRect screen = UIScreen::mainScreen().bounds();
    switch (resolvedPresentationStyle()) {
    case UIModalPresentationStyle::PageSheet:
    case UIModalPresentationStyle::FormSheet: {
        // A sheet comes up to just below the status bar.
        auto window = UIApplication::sharedApplication().keyWindow();
        // Example: a top safe-area inset of 47 on an 844-point-high screen gives a sheet at y 57
        // that is 787 high. With no key window the sheet starts at y 10.
        const CGFloat top = (window ? window->safeAreaInsets().top : 0) + 10;
        return {0, top, screen.width(), screen.height() - top};
    }
    case UIModalPresentationStyle::Popover: {
        // Beside what it points at: below it when there is room, else above; kept on the screen.
        const CGFloat w = std::min<CGFloat>(screen.width() - 20, 320),
                      h = std::min<CGFloat>(screen.height() - 80, 480);
        // Without a source view the popover points at the screen's centre.
        CGRect anchor{screen.midX(), screen.midY(), 0, 0};
        if (popover_)
            if (auto source = popover_->sourceView.lock())
                anchor = source->convertRect_toView(popover_->sourceRect, nullptr);
        // Example: on a 390 by 844 screen, an anchor at (300, 700, 40, 30) gives y 743. Since 743
        // + 480 passes 834, the popover goes above, at 700 - 13 - 480 = 207.
        CGFloat y = anchor.maxY() + 13;
        // With no arrow direction permitted, the popover is centred vertically on the anchor
        // instead.
        if (popover_ && popover_->permittedArrowDirections == UIPopoverArrowDirections::None)
            y = anchor.midY() - h / 2;
        else if (y + h > screen.maxY() - 10)
            y = anchor.minY() - 13 - h;
        // Continuing the example, x = 320 - 160 = 160 is clamped to 390 - 10 - 320 = 60. Because
        // the width always leaves 20 points spare, the upper bound never falls below the lower.
        const CGFloat x = std::clamp(anchor.midX() - w / 2, screen.minX() + 10, screen.maxX() - 10 - w);
        // The upper vertical bound is raised to the lower one when the popover is taller than the
        // room, keeping std::clamp's low bound not above its high bound. The top then sits 20
        // below the screen's top.
        return {
            x,
            std::clamp(y, screen.minY() + 20, std::max<CGFloat>(screen.minY() + 20, screen.maxY() - 10 - h)),
            w, h};
    }
    default:
        return screen;
    }
}

// The popover controller exists only while the resolved style is Popover. Once made it is kept, so
// settings on it survive later calls.
std::shared_ptr<UIPopoverPresentationController> UIViewController::popoverPresentationController() {
    if (resolvedPresentationStyle() != UIModalPresentationStyle::Popover) return nullptr;
    if (!popover_) popover_ = std::make_shared<UIPopoverPresentationController>();
    return popover_;
}

void UIViewController::presentViewController_animated_completion(
    const std::shared_ptr<UIViewController>& controller, bool animated, std::function<void()> completion) {
    // Alerts are handed to UIAlertController::presentInTurn with this controller as presenter;
    // everything else is presented now.
    if (auto alert = std::dynamic_pointer_cast<UIAlertController>(controller))
        return UIAlertController::presentInTurn(alert, self<UIViewController>(), animated,
                                                std::move(completion));
    presentNow(controller, animated, std::move(completion));
}

void UIViewController::presentNow(const std::shared_ptr<UIViewController>& controller, bool animated,
                                  std::function<void()> completion) {
    // Each refusal below prints a warning and returns without running the completion. The checks
    // run in this order, so a host already presenting is reported before one that is off screen.
    if (!controller) return;
    auto host = presentationHost();
    if (host->presented_) {
        console().print("Warning: Attempt to present " + pointerName(*controller) + " on " +
                        pointerName(*host) + " which is already presenting " +
                        pointerName(*host->presented_));
        return;
    }
    // A controller already presented elsewhere, or embedded as a child, is refused.
    if (!controller->presenting_.expired() || controller->parentViewController()) {
        console().print("Application tried to present modally a view controller " + pointerName(*controller) +
                        " that is already being presented or shown.");
        return;
    }
    if (!inWindowHierarchy()) {
        console().print("Warning: Attempt to present " + pointerName(*controller) + " on " +
                        pointerName(*host) + " whose view is not in the window hierarchy!");
        return;
    }
    auto style = controller->resolvedPresentationStyle();
    // A popover needs a source view or bar button item to point at.
    if (style == UIModalPresentationStyle::Popover) {
        auto popover = controller->popoverPresentationController();
        if (!popover || !popover->hasAnchor()) {
            console().print("Error: " + pointerName(*controller) +
                            " is presented as a popover without a source view or bar button item.");
            return;
        }
    }
    if (host->transitioning_) {
        console().print("Warning: Attempt to present " + pointerName(*controller) + " on " +
                        pointerName(*host) + " while a presentation is in progress!");
        return;
    }
    // Only an animated presentation consults the transitioning delegate. When it gives no
    // animator, the plain path below is used.
    if (animated)
        if (auto delegate = controller->transitioningDelegate())
            if (auto animator =
                    delegate->animationControllerForPresentedController_presentingController_sourceController(
                        controller, host, self<UIViewController>())) {
                host->presentWithAnimator(controller, animator, std::move(completion));
                return;
            }
    // The host keeps the presented controller alive; the back link is weak.
    host->presented_ = controller;
    controller->presenting_ = host;
    // The view takes the frame its presentation shows it in, a sheet down to the screen's bottom
    // edge, and lays its content out in that height: what scrolls inside it reaches its end on
    // screen.
    controller->view()->setFrame(controller->presentationFrame());
    // Only a full-screen presentation makes the presenter disappear. Its begin comes before the
    // new controller's and its end after, so the callbacks nest.
    bool coversPresenter = style == UIModalPresentationStyle::FullScreen;
    if (coversPresenter) host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    controller->endAppearanceTransition();
    if (coversPresenter) host->endAppearanceTransition();
    runAfterTransition(std::move(completion));
}

namespace {
// Where a view stood before an animator moved it into a transition's container.
struct ViewPlace {
    std::shared_ptr<UIView> view;
    std::weak_ptr<UIView> superview;
    // This is the position among the superview's subviews. A view not found there gets the count
    // of subviews.
    std::size_t index = 0;
    CGRect frame;

    // A null view, or one without a superview, gives a place whose restore only removes the view
    // from any superview it gained and resets its frame.
    static ViewPlace of(const std::shared_ptr<UIView>& view) {
        ViewPlace place{view, {}, 0, view ? view->frame() : CGRect()};
        if (auto parent = view ? view->superview() : nullptr) {
            place.superview = parent;
            auto& siblings = parent->subviews();
            place.index = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), view) -
                                                   siblings.begin());
        }
        return place;
    }
    // Puts the view back where it was: the presenter's view goes back after a dismissal.
    void restore() const {
        if (!view) return;
        // The superview is held weakly: if it has gone, the view is taken out of whatever it was
        // moved into.
        if (auto parent = superview.lock())
            parent->insertSubview_atIndex(view, index);
        else
            view->removeFromSuperview();
        view->setFrame(frame);
    }
};
} // namespace

// Links the two controllers and marks the host as transitioning before handing a context to the
// animator. The animator reports back through the context's completion, which is where the
// appearance transitions end.
void UIViewController::presentWithAnimator(
    const std::shared_ptr<UIViewController>& controller,
    const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator,
    std::function<void()> completion) {
    auto host = self<UIViewController>();
    presented_ = controller;
    controller->presenting_ = host;
    transitioning_ = true;
    controller->beingPresented_ = true;
    auto content = controller->view();
    const bool covers = controller->resolvedPresentationStyle() == UIModalPresentationStyle::FullScreen;
    // The presented view fills a screen-sized container that the animator works in. The
    // presenter's view is handed over only when a full-screen presentation covers it.
    auto container = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    controller->transitionContainer_ = container;
    content->setFrame(container->bounds());
    auto fromView = covers ? view() : nullptr;
    auto fromPlace = ViewPlace::of(fromView);
    if (covers) beginAppearanceTransition(false, true);
    controller->beginAppearanceTransition(true, true);
    std::weak_ptr<UIViewController> weakHost = host;
    auto context = std::make_shared<UIViewControllerContextTransitioning>(
        container, host, controller, fromView, content,
        [weakHost, controller, covers, fromPlace, completion = std::move(completion)](bool completed) {
            auto host = weakHost.lock();
            if (!host) return;
            host->transitioning_ = false;
            controller->beingPresented_ = false;
            // The presenter's view is put back only if the animator moved it out of its superview.
            if (fromPlace.view && fromPlace.view->superview() != fromPlace.superview.lock())
                fromPlace.restore();
            // A cancelled presentation reverses the appearance calls, removes the presented view
            // and clears both links; the completion is not run.
            if (!completed) {
                // Given up: the presentation did not happen.
                controller->beginAppearanceTransition(false, true);
                controller->endAppearanceTransition();
                if (covers) {
                    host->beginAppearanceTransition(true, true);
                    host->endAppearanceTransition();
                }
                controller->view()->removeFromSuperview();
                controller->transitionContainer_.reset();
                host->presented_.reset();
                controller->presenting_.reset();
                return;
            }
            controller->endAppearanceTransition();
            if (covers) host->endAppearanceTransition();
            // Unlike the plain path, the completion runs at once, inside the animator's report.
            if (completion) completion();
        });
    animator->animateTransition(context);
}

namespace {
// A screen that goes away takes the focus of a text in it with it, and so the keyboard.
void resignFocusWithin(UIViewController& leaving) {
    // A view never loaded cannot hold the focus, and checking it would load it.
    if (!leaving.isViewLoaded()) return;
    auto focused = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
    if (focused && focused->isDescendantOfView(leaving.view().get())) focused->resignFirstResponder();
}
} // namespace

// Dismisses anything the leaving controller itself presents first, without animation, and then
// lets the animator move the leaving controller out.
void UIViewController::dismissWithAnimator(
    const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator,
    std::function<void()> completion) {
    auto host = self<UIViewController>();
    auto leaving = presented_;
    leaving->dismissPresented(false, nullptr);
    willDismissPresentedViewController(leaving);
    resignFocusWithin(*leaving);
    transitioning_ = true;
    leaving->beingDismissed_ = true;
    const bool covers = leaving->resolvedPresentationStyle() == UIModalPresentationStyle::FullScreen;
    auto container = leaving->transitionContainer_;
    // A controller presented without an animator has no container yet, so one is made with its
    // view inside.
    if (!container) {
        container = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
        leaving->transitionContainer_ = container;
        container->addSubview(leaving->view());
    }
    auto toView = covers ? view() : nullptr;
    auto toPlace = ViewPlace::of(toView);
    leaving->beginAppearanceTransition(false, true);
    if (covers) beginAppearanceTransition(true, true);
    std::weak_ptr<UIViewController> weakHost = host;
    auto context = std::make_shared<UIViewControllerContextTransitioning>(
        container, leaving, host, leaving->view(), toView,
        [weakHost, leaving, covers, toPlace, completion = std::move(completion)](bool completed) {
            auto host = weakHost.lock();
            if (!host) return;
            host->transitioning_ = false;
            leaving->beingDismissed_ = false;
            // The presenter's view goes back where it was, whatever the animator did with it.
            toPlace.restore();
            // A cancelled dismissal leaves the controller presented: its appearance is reversed
            // and the links stay.
            if (!completed) {
                leaving->beginAppearanceTransition(true, true);
                leaving->endAppearanceTransition();
                if (covers) {
                    host->beginAppearanceTransition(false, true);
                    host->endAppearanceTransition();
                }
                return;
            }
            leaving->endAppearanceTransition();
            if (covers) host->endAppearanceTransition();
            if (leaving->isViewLoaded()) leaving->view()->removeFromSuperview();
            leaving->transitionContainer_.reset();
            host->presented_.reset();
            leaving->presenting_.reset();
            host->didDismissPresentedViewController(leaving);
            // An alert that would wait no longer came up over the screen as it left: it stays up,
            // over the screen that stays.
            if (auto alert = std::dynamic_pointer_cast<UIAlertController>(leaving->presented_)) {
                // The alert is taken off without animation first, which clears its presenting
                // link; presentNow refuses a controller that still has one.
                leaving->dismissPresented(false, nullptr);
                UIAlertController::presentInTurn(alert, host, false, nullptr);
            }
            if (completion) completion();
        });
    animator->animateTransition(context);
}

// Does nothing while nothing is presented or a transition is under way, and in both cases the
// completion is dropped.
void UIViewController::dismissPresented(bool animated, std::function<void()> completion) {
    auto leaving = presented_;
    if (!leaving) return;
    if (transitioning_) return;
    if (animated)
        if (auto delegate = leaving->transitioningDelegate())
            if (auto animator = delegate->animationControllerForDismissedController(leaving)) {
                dismissWithAnimator(animator, std::move(completion));
                return;
            }
    // Nested presentations go first, with the same animation flag but no completion.
    leaving->dismissPresented(animated, nullptr);
    willDismissPresentedViewController(leaving);
    resignFocusWithin(*leaving);
    bool coversPresenter = leaving->resolvedPresentationStyle() == UIModalPresentationStyle::FullScreen;
    leaving->beginAppearanceTransition(false, animated);
    if (coversPresenter) beginAppearanceTransition(true, animated);
    leaving->endAppearanceTransition();
    if (coversPresenter) endAppearanceTransition();
    // The view is removed only when it sits in the container of an earlier animated presentation;
    // a view shown without one is left where it is.
    if (leaving->isViewLoaded() && leaving->transitionContainer_ &&
        leaving->view()->superview() == leaving->transitionContainer_)
        leaving->view()->removeFromSuperview();
    leaving->transitionContainer_.reset();
    presented_.reset();
    leaving->presenting_.reset();
    didDismissPresentedViewController(leaving);
    runAfterTransition(std::move(completion));
}

void UIViewController::dismissViewControllerAnimated_completion(bool animated,
                                                                std::function<void()> completion) {
    // Called on a presenter, this dismisses what it presents. Called on a presented controller
    // that presents nothing, it dismisses that controller from its presenter.
    auto host = presentationHost();
    std::shared_ptr<UIViewController> presenter;
    if (host->presented_)
        presenter = host;
    else
        presenter = host->presenting_.lock();
    if (!presenter) return;
    presenter->dismissPresented(animated, std::move(completion));
}

// By default this only forwards to the children, so the notice reaches any child that overrides
// it.
void UIViewController::willDismissPresentedViewController(const std::shared_ptr<UIViewController>& leaving) {
    for (auto& child : childViewControllers())
        child->willDismissPresentedViewController(leaving);
}

void UIViewController::viewWillTransitionToSize_withTransitionCoordinator(
    CGSize size, UIViewControllerTransitionCoordinator& coordinator) {
    for (auto& child : childViewControllers())
        child->viewWillTransitionToSize_withTransitionCoordinator(size, coordinator);
}

// A repeated begin in the same direction is ignored, for example appearing while already Appearing
// or Appeared. keep holds this controller alive through its callbacks.
void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    using A = UIViewControllerAppearance;
    if (appearing && (appearance_ == A::Appearing || appearance_ == A::Appeared)) return;
    if (!appearing && (appearance_ == A::Disappearing || appearance_ == A::Disappeared)) return;
    auto keep = self<UIViewController>();
    appearanceAnimated_ = animated;
    // An appearing controller loads its view before viewWillAppear.
    if (appearing) view();
    appearance_ = appearing ? A::Appearing : A::Disappearing;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    // Children follow their parent, each after the parent's own callback.
    for (auto& child : childViewControllersForAppearance())
        child->beginAppearanceTransition(appearing, animated);
}

// Ends only a transition that was begun, using the animation flag from its begin; otherwise
// nothing happens, children included.
void UIViewController::endAppearanceTransition() {
    using A = UIViewControllerAppearance;
    auto keep = self<UIViewController>();
    if (appearance_ == A::Appearing) {
        appearance_ = A::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == A::Disappearing) {
        appearance_ = A::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (auto& child : childViewControllersForAppearance())
        child->endAppearanceTransition();
}

// The segue is looked up by this controller's storyboard identifier. Without a storyboard or a
// match, the process ends.
void UIViewController::performSegueWithIdentifier_sender(const std::string& identifier,
                                                         std::shared_ptr<NSObject> sender) {
    auto board = storyboard_;
    const UIStoryboard::Segue* segue = board ? board->segue(storyboardIdentifier_, identifier) : nullptr;
    if (!segue)
        fatalError("Receiver (" + pointerName(*this) + ") has no segue with identifier '" + identifier + "'");
    auto kind = segue->kind;
    auto destination = board->instantiateViewControllerWithIdentifier(segue->destination);
    auto me = self<UIViewController>();
    UIStoryboardSegue record(identifier, me, destination);
    // The destination is made and handed to prepareForSegue before it is shown.
    prepareForSegue_sender(record, sender);
    auto nav = navigationController();
    // A Show segue pushes onto the nearest navigation controller. Any other kind, or Show without
    // a navigation controller, presents modally with animation.
    if (kind == UIStoryboardSegueKind::Show && nav)
        nav->pushViewController_animated(destination, true);
    else
        presentViewController_animated_completion(destination, true, nullptr);
}

// The animation flag is ignored. The edit button's title follows the state only once the button
// exists.
void UIViewController::setEditing_animated(bool editing, bool) {
    editing_ = editing;
    if (editButtonItem_) editButtonItem_->setTitle(editing ? "Done" : "Edit");
}

std::shared_ptr<UIBarButtonItem> UIViewController::editButtonItem() {
    if (!editButtonItem_) {
        editButtonItem_ = std::make_shared<UIBarButtonItem>("Edit", UIBarButtonItemStyle::Plain);
        // The button toggles editing on the controller it belongs to.
        editButtonItem_->setAction(self<UIViewController>(), "editButtonTapped", [](UIViewController& vc) {
            vc.setEditing_animated(!vc.isEditing(), true);
        });
    }
    return editButtonItem_;
}

// Outlets are held weakly. Exposing a name again replaces its object and keeps its place in the
// order.
void UIViewController::exposeOutlet(const std::string& name, const std::shared_ptr<NSObject>& object) {
    for (auto& [existing, weak] : outlets_)
        if (existing == name) {
            weak = object;
            return;
        }
    outlets_.emplace_back(name, object);
}

// Only live outlets are searched, so a name whose object has gone gives null.
std::shared_ptr<NSObject> UIViewController::outletNamed(const std::string& name) const {
    for (auto& [outlet, object] : exposedOutlets())
        if (outlet == name) return object;
    return nullptr;
}

// Returns the live outlets in the order they were first exposed; expired ones are left out but not
// removed.
std::vector<std::pair<std::string, std::shared_ptr<NSObject>>> UIViewController::exposedOutlets() const {
    std::vector<std::pair<std::string, std::shared_ptr<NSObject>>> out;
    for (auto& [name, weak] : outlets_)
        if (auto object = weak.lock()) out.emplace_back(name, object);
    return out;
}

// The first line names the class, the title and any chosen background. Each live outlet follows on
// a line indented by two spaces, with its state when it has one.
void UIViewController::describeScreen(std::vector<std::string>& lines) const {
    std::string head = className();
    if (title_) head += " " + quote(*title_);
    // The default background of a scene says nothing; a chosen colour does.
    if (view_ && view_->backgroundColor() && view_->backgroundColor()->name != "clear" &&
        view_->backgroundColor()->name != "systemBackground")
        head += " background=" + view_->backgroundColor()->description();
    lines.push_back(head);
    for (auto& [name, object] : exposedOutlets()) {
        std::string line = "  " + name + ": " + object->className();
        if (auto state = object->stateDescription(); !state.empty()) line += " " + state;
        lines.push_back(line);
    }
}

} // namespace platform
