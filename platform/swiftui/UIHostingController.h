#pragma once
// A UIKit view controller that hosts a declarative root view: its ViewHost builds and drives the
// tree; sheets the views ask for are presented from this controller as new hosting controllers
// (or, for a representable, as the controller it makes), one new controller per presentation.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/swiftui/ViewHost.h"
#include "platform/uikit/UIViewController.h"

namespace platform::swiftui {

class UIHostingController : public UIViewController {
public:
    explicit UIHostingController(AnyView rootView);

    const AnyView& rootView() const { return host_->rootView(); }
    void setRootView(AnyView rootView) { host()->setRootView(std::move(rootView)); }
    // The host that builds and drives the tree (press, edit, tree, describe...).
    const std::shared_ptr<ViewHost>& host();

    // The view draws the tree and takes its touches (HostingView).
    void loadView() override;
    // Takes the device's appearance as the colour scheme of its views (done when it is made and
    // each time it appears; the sheets it presents take it as well).
    void followDeviceAppearance();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The field marked defaultFocus takes the keys, once the touch that opened the screen is over
    // (unless the keys are left to the text that opened it: setFocusesOnAppear).
    void viewDidAppear(bool animated) override;
    // Whether the defaultFocus field takes the keys as the screen appears (else at takeDefaultFocus).
    void setFocusesOnAppear(bool focuses) { focusesOnAppear_ = focuses; }
    // Gives the keys to the field marked defaultFocus now, unless one of its fields has them already
    // or the screen is not the one in front: the presenter's touch may hand them over as it ends.
    void takeDefaultFocus();
    void viewDidDisappear(bool animated) override;
    // A view's onExitCommand answers Escape; without one the sheet is closed.
    bool escapeKeyPressed() override;
    void describeScreen(std::vector<std::string>& lines) const override;

protected:
    // A sheet that is a plain controller (a representable's) tells no host when it goes: the
    // views learn it here, once the dismissal is over.
    void didDismissPresentedViewController(const std::shared_ptr<UIViewController>& gone) override;

private:
    void wire();
    void presentSheet(const AnyView& content);

    std::shared_ptr<ViewHost> host_;
    bool wired_ = false;
    bool focusesOnAppear_ = true;
    std::weak_ptr<UIViewController> sheetController_;
    std::any sheetCoordinator_;
    // The host of the hosting controller that presented this one as a sheet.
    std::weak_ptr<ViewHost> presentingHost_;
};

} // namespace platform::swiftui
