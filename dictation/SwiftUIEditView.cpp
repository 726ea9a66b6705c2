/*
 * Presents the stored transcript for editing in a sheet. The constructor reads the transcript and
 * the edit flag from user defaults and keeps the text as opened. The body lays out Cancel and Save
 * over a text editor and sends Escape to exitCommand. Save writes both values back, posts
 * printValue with the edited text, and dismisses through the weak presenter. Cancel only
 * dismisses. Each button and alert closure captures a copy of the view, so it can still act after
 * body or exitCommand has returned.
 */
#include "dictation/SwiftUIEditView.h"

#include "analysis/GradientButtonStyle.h"
#include "common/StoredKeys.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIViewController.h"

namespace quillora {

using namespace platform::swiftui;

namespace {
// Does nothing when the presenter is gone or presents nothing.
void dismissPresented(const std::weak_ptr<platform::UIViewController>& presentingVC) {
    if (auto presenter = presentingVC.lock(); presenter && presenter->presentedViewController())
        presenter->dismissViewControllerAnimated_completion(true, nullptr);
}
} // namespace

SwiftUIEditView::SwiftUIEditView() {
    auto defaults = platform::NSUserDefaults::standardUserDefaults();
    text = State<std::string>(defaults->stringForKey(std::string(keys::saveclipBoardText)).value_or(""));
    checkchangedtextinEdit =
        State<platform::NSInteger>(defaults->integerForKey(std::string(keys::checkchangedtextinEdit)));
    // This is the snapshot that exitCommand compares against; any later edit makes Escape ask
    // first.
    openedText = text.get();
}

void SwiftUIEditView::cancel() const {
    platform::console().print("cancel pressed ");
    dismissPresented(presentingVC);
}

void SwiftUIEditView::exitCommand() const {
    // Unchanged text closes at once, with no alert.
    if (text.get() == openedText) return cancel();
    auto presenter = presentingVC.lock();
    auto editor = presenter ? presenter->presentedViewController() : nullptr;
    // With no editor, or an editor that already presents something such as an earlier alert, a
    // further Escape does nothing.
    if (!editor || editor->presentedViewController()) return;
    auto alert = platform::UIAlertController::alertControllerWithTitle_message_preferredStyle(
        "Discard Changes?", "What you changed in the editor is not saved.",
        platform::UIAlertControllerStyle::Alert);
    auto keep = platform::UIAlertAction::actionWithTitle_style_handler(
        "Keep Editing", platform::UIAlertActionStyle::Cancel, nullptr);
    alert->addAction(keep);
    alert->addAction(platform::UIAlertAction::actionWithTitle_style_handler(
        "Discard", platform::UIAlertActionStyle::Destructive,
        [self = *this](platform::UIAlertAction&) { self.cancel(); }));
    alert->setPreferredAction(keep);
    // The alert is presented from the editor, the topmost controller; the presenter is already
    // presenting the editor.
    editor->presentViewController_animated_completion(alert, true, nullptr);
}

void SwiftUIEditView::save() const {
    platform::console().print("save pressed ");
    auto defaults = platform::NSUserDefaults::standardUserDefaults();
    // The flag becomes 1 on every Save, even when the text is unchanged.
    checkchangedtextinEdit.set(1);
    defaults->setInteger_forKey(checkchangedtextinEdit.get(), std::string(keys::checkchangedtextinEdit));
    const std::string edited = text.get();
    defaults->setObject_forKey(edited, std::string(keys::saveclipBoardText));
    // Posted only after both writes, and the user info repeats the edited text for observers that
    // do not read the store.
    platform::NSNotificationCenter::defaultCenter().postNotificationName(
        std::string(keys::printValue), nullptr, {{std::string(keys::userInfoValue), edited}});
    dismissPresented(presentingVC);
}

AnyView SwiftUIEditView::body() const {
    // The copy lets the button closures outlive this call.
    auto self = *this;
    auto label = [](const char* title) { return Text(title).font(Font::footnote()); };
    AnyView controls = VStack(
        {HStack({Button(label("Cancel"), [self] { self.cancel(); }).buttonStyle(GradientButtonStyleBlue{}),
                 Spacer(),
                 Button(label("Save"), [self] { self.save(); }).buttonStyle(GradientButtonStyleBlue{})}),
         Spacer(),
         VStack({Spacer(), Text("\U0001F64B\u200D\u2640\uFE0F Click to Edit Text")
                               .font(Font::footnote())
                               .foregroundColor(Color::blue())
                               .padding(EdgeInsets{3, 3, 3, 3})}),
         Spacer()});

    // The text takes the keys as the sheet appears, the caret at its end.
    AnyView field = TextEditor(text.binding(), "Editor").defaultFocus();
    AnyView editor =
        ZStack({Text("Editor"),
                field.background(Color::white())
                    .frame(FrameOptions{{}, 500, {}, {}, {}, {}})
                    .overlay(RoundedRectangle(5, CornerStyle::continuous).stroke(Color::white(), 1))})
            .shadow(Color::white(0, 0.33), 4, 0, 0);

    return ScrollView(Axis::vertical, true, VStack({controls, editor, Spacer(), Spacer(), Spacer()}))
        .onExitCommand([self] { self.exitCommand(); });
}

} // namespace quillora
