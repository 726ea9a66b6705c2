/*
 * Builds the three entry detail screens from one DetailScreenVariant: detailScreenTable and
 * detailLoopTable configure the shared DictationScreen, and viewDidLoad lays out the views that
 * dictationViews then hands to the loop. The list calls takeEntry before the view loads, since
 * addTranscriptView shows `text`. While the screen is shown, dictated paragraphs go into textView.
 * When it leaves, viewWillDisappear records the text in handedBack_, and writeTranscript and
 * appTerminateAction keep the list's row in step with words that arrive later.
 */
#include "detail/DetailEntryScreen.h"

#include "common/StoredKeys.h"
#include "platform/avfaudio/AVAudioSession.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIKitNotifications.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

using namespace platform;

namespace quillora {

namespace {
// Picker rows of the 31 languages: the last two are reached only by region.
constexpr std::size_t kPickerRows = 29;
} // namespace

// The screen half of the configuration, built per variant; the loop half comes from
// detailLoopTable in the constructor.
DictationScreenTable detailScreenTable(const DetailScreenVariant& variant) {
    DictationScreenTable table;
    table.scene = variant.className;
    table.segment = -1;
    table.languages = &recipeLanguageTable();
    table.pickerRows = kPickerRows;
    table.countsWordClasses = false;
    table.transcriptInTextView = true;
    table.appearanceClearsTexts = false;
    table.idleBackgroundLine.reset();
    table.outOfRangeRowKeepsSelection = true;
    table.reportsTextChanges = true;
    table.keyboardOverlay = KeyboardOverlayLook{100, 1.5, 1.5, variant.toolBarAsAccessory};
    table.keyboardCloseSwapsBack = false;
    table.symbols = toolbarSymbols();
    return table;
}

// variant_ is a reference, so the variant passed must outlive the screen; the three subclasses
// pass kMainEntryDetail, kNotesEntryDetail and kRecipeEntryDetail.
DetailEntryScreen::DetailEntryScreen(const DetailScreenVariant& variant)
    : DictationScreen(detailScreenTable(variant), detailLoopTable(recipeLanguageTable())), variant_(variant) {
}

// Must come before viewDidLoad: addTranscriptView puts `text` into textView only once, when the
// view loads.
void DetailEntryScreen::takeEntry(const std::shared_ptr<EntryListViewController>& master,
                                  const std::string& entry) {
    masterView = master;
    text = entry;
}

// The nullptr slots leave those views out; the loop checks each view for null before it uses it.
DictationViews DetailEntryScreen::dictationViews() {
    return {Clipboard, textView, recordButton, nullptr, pickerView, nullptr, nullptr, nullptr};
}

namespace {
void printScreenHeight(CGFloat height) {
    console().print("Screen height");
    console().print(decimalDescription(height));
}

// A text view's rounded frame and its font.
void frameTextView(UITextView& view, const UIColor& border) {
    view.layer().borderColor = border;
    view.layer().borderWidth = 1.5;
    view.layer().cornerRadius = 10;
    view.setFont(UIFont::fontWithName_size("Courier", 20));
}
} // namespace

// The order matters: textView must exist before addNavigationButtons clips it, addLiveView frames
// it and addLanguagePicker may give it an accessory view.
void DetailEntryScreen::viewDidLoad() {
    UIViewController::viewDidLoad();
    addTranscriptView();
    addNavigationButtons();
    addLiveView();
    addLanguagePicker();
    addLevelMeter();

    // The record button stands in front, over the transcript's foot: the text is drawn above
    // it and scrolls to its end there, so that the button hides no word (nor a symbol added at
    // the end), and a touch there is meant for it.
    view()->addSubview(recordButton);
    // If the view is as tall as the screen H, textView ends at H - 90 and the button begins at H -
    // 128, so 38 points are covered and the foot band is 40.
    const CGFloat covered = textView->frame().maxY() - recordButton->frame().minY();
    if (covered > 0) textView->setFootBand(covered + 2);

    for (auto [name, object] : std::vector<std::pair<const char*, std::shared_ptr<NSObject>>>{
             {"textView", textView},
             {"Clipboard", Clipboard},
             {"pickerView", pickerView},
             {"recordButton", recordButton},
             {"BackDynamicButton", BackDynamicButton},
             {"ShareDynamicButton", ShareDynamicButton},
         })
        exposeOutlet(name, object);
}

// The aliasing pointer shares the screen's ownership but points at this object; as a weak_ptr it
// does not keep the screen alive.
std::weak_ptr<UITextViewDelegate> DetailEntryScreen::textDelegate() {
    return std::shared_ptr<UITextViewDelegate>(strongScreen(), this);
}

void DetailEntryScreen::addTranscriptView() {
    const CGRect screen = UIScreen::mainScreen().bounds();
    textView = std::make_shared<UITextView>(
        CGRect{5, 100, screen.width() - variant_.transcriptWidthInset, screen.height() - 190});
    printScreenHeight(screen.height());
    if (toolBarView) toolBarView->setHidden(true);
    textView->setTextAlignment(NSTextAlignment::Justified);
    textView->setTextColor(UIColor::blackColor());
    textView->setBackgroundColor(UIColor::whiteColor());
    textView->setEditable(true);
    textView->setTintColor(UIColor::blackColor());
    view()->addSubview(textView);
    textView->setHidden(false);
    textView->setDelegate(textDelegate());
    console().print("adding text view");
    // The entry given by takeEntry; editing starts from it.
    textView->setText(text);
}

void DetailEntryScreen::addNavigationButtons() {
    const CGFloat H = UIScreen::mainScreen().bounds().height();
    using S = DetailEntryScreen;
    setUpButton<S>(BackDynamicButton, "backbutton2.png", {variant_.backButtonX, 35, 55, 55}, "backviewTapped",
                   [](S& s) { s.backviewTapped(); });
    view()->addSubview(BackDynamicButton);
    // The share button sits 80 points above the screen's bottom, at y 720 on an 800-point screen.
    setUpButton<S>(ShareDynamicButton, "sharebuttonnew.png", {10, H - 80, 50, 50}, "Share",
                   [](S& s) { s.Share(); });
    view()->addSubview(ShareDynamicButton);
    if (variant_.largeTitleNever)
        navigationItem()->largeTitleDisplayMode = UINavigationItemLargeTitleDisplayMode::Never;
    textView->setClipsToBounds(true);
}

// The record button, placed later, and the live view of what a task hears.
void DetailEntryScreen::addLiveView() {
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGFloat W = screen.width(), H = screen.height();
    const CGRect frame = view()->frame();
    using S = DetailEntryScreen;
    // Placed from the view's own frame, 128 points above its bottom; viewDidLoad later raises it
    // above the transcript.
    setUpButton<S>(recordButton, variant_.firstRecordImage, {0, frame.height() - 128, frame.width() - 40, 50},
                   "recordButtonTapped", [](S& s) { s.recordButtonTapped(); });
    recordButton->setTitle_forState(NSBundle::mainBundle().localizedStringForKey("Button", "Button"),
                                    UIControlStates::Normal);

    // Starts halfway down the screen and is a third of its height less 10: on a 900-point screen
    // it runs from 450 to 740.
    Clipboard = std::make_shared<UITextView>(CGRect{10, H * 0.5, W - 20, H / 3 - 10});
    printScreenHeight(H);
    Clipboard->setTextAlignment(NSTextAlignment::Justified);
    Clipboard->setTextColor(UIColor::whiteColor());
    Clipboard->setBackgroundColor(UIColor::blackColor());
    Clipboard->setEditable(false);
    view()->addSubview(Clipboard);
    Clipboard->setDelegate(textDelegate());
    Clipboard->setHidden(true);
    // Disabled until the loop finds that recognition is possible.
    recordButton->setEnabled(false);

    frameTextView(*textView, UIColor::darkGrayColor());
    frameTextView(*Clipboard, UIColor::blackColor());
}

void DetailEntryScreen::addLanguagePicker() {
    const CGRect screen = UIScreen::mainScreen().bounds();
    pickerView = std::make_shared<UIPickerView>(CGRect{200, 200, screen.width() - 210, screen.height() / 6});
    pickerView->layer().borderColor = UIColor::darkGrayColor();
    pickerView->layer().borderWidth = 1;
    pickerView->layer().cornerRadius = 10;
    view()->addSubview(pickerView);
    auto self = strongScreen();
    // The picker's delegate and data source are this screen through aliasing pointers that share
    // the screen's ownership.
    pickerView->setDelegate(std::shared_ptr<UIPickerViewDelegate>(self, this));
    pickerView->setDataSource(std::shared_ptr<UIPickerViewDataSource>(self, this));
    // Hidden until language_select shows it.
    pickerView->setHidden(true);
    pickerView->setValue_forKeyPath(UIColor::linkColor(), "textColor");

    if (auto nav = navigationController()) {
        nav->navigationBar()->barTintColor = UIColor::blackColor();
        nav->toolbar()->barTintColor = UIColor::blackColor();
    }
    if (variant_.toolBarAsAccessory) textView->setInputAccessoryView(toolBarView);
}

// The row of dots that moves while a run records.
void DetailEntryScreen::addLevelMeter() {
    auto root = view();
    replicator->frame = root->bounds();
    root->layer().addSublayer(replicator);
    // The first dot starts at the layer's right edge, and each copy moves 8 points left of the one
    // before.
    dot->frame = {replicator->frame.width(), UIScreen::mainScreen().bounds().height() * 0.5 - 150, dotLength,
                  dotLength};
    dot->backgroundColor = UIColor::lightGrayColor();
    dot->borderColor = UIColor::whiteColor();
    dot->borderWidth = 0.5;
    dot->cornerRadius = 1.5;
    replicator->addSublayer(dot);
    // One dot per 8 points of width: a 400-point view gives 50 dots spanning 400 points, matching
    // dotOffset.
    replicator->instanceCount = static_cast<long>(root->frame().width() * 0.125);
    replicator->instanceTransform = CATransform3DMakeTranslation(-dotOffset, 0, 0);
    replicator->instanceDelay = 0.02;
    replicator->hidden = true;
}

// viewWillDisappear removes only the keyboard and resign-active observers, so the termination
// observer can still fire after the screen has left; appTerminateAction checks handedBack_ for
// that case.
void DetailEntryScreen::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    observe(std::string(keys::printValue), &DictationScreen::printValueWithNotification);
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(true);
        nav->setToolbarHidden(true);
    }
    observe(UIApplicationWillResignActiveNotification, &DictationScreen::appMovedToBackground);
    observe(UIApplicationWillTerminateNotification, &DictationScreen::appTerminateAction);
    observe(AVAudioSessionRouteChangeNotification, &DictationScreen::handleRouteChange);
}

// The work in progress is kept first, so textView already holds the last phrase when its text is
// read below.
void DetailEntryScreen::appTerminateAction() {
    // The phrase being spoken and the editor's text go into the entry before it goes into its list.
    keepWorkInProgressForQuitting();
    if (!masterView || !textView) return;
    // Gone from view and taken by the list already: what came later has followed on its own.
    if (handedBack_ && masterView->selectedRow == -1) return;
    // The list reads newRowText in takeDetailText; the order of these two lines is required.
    masterView->newRowText = textView->text();
    masterView->takeDetailText();
}

// After a hand-back, each new transcript replaces the previously handed-back text in the list, and
// handedBack_ moves to the new text, so the next call replaces this one.
void DetailEntryScreen::writeTranscript(const std::string& text) {
    DictationScreen::writeTranscript(text);
    if (!handedBack_ || !masterView) return;
    masterView->replaceHandedBackText(*handedBack_, text);
    handedBack_ = text;
}

void DetailEntryScreen::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // The screen is shown again: text is no longer forwarded to the list.
    handedBack_.reset();
    saveClipboardtext = text;
    defaults->setObject_forKey(saveClipboardtext, std::string(keys::saveclipBoardText));
    const auto region = requestAuthorizationAndReadRegion();
    // A region with no row falls back to row 0 and passes true.
    if (auto row = defaultRowForRegion(*screenTable().languages, region))
        applyRow(*row, false);
    else
        applyRow(0, true);
}

void DetailEntryScreen::viewWillDisappear(bool animated) {
    // The text is handed back before the run stops, so the last phrase of the stopped run reaches
    // the list through writeTranscript.
    if (masterView && textView) {
        masterView->newRowText = textView->text();
        handedBack_ = textView->text();
    }
    UIViewController::viewWillDisappear(animated);
    auto& center = NSNotificationCenter::defaultCenter();
    center.removeObserver(observerKey(), UIKeyboardWillShowNotification);
    center.removeObserver(observerKey(), UIKeyboardWillHideNotification);
    center.removeObserver(observerKey(), UIApplicationWillResignActiveNotification);
    // With false the task is not released; the result is true only if the microphone was on, and
    // only then is the line printed.
    if (stopRunForLeaving(false) && variant_.reportsLeavingStop)
        console().print("View DID disappear triggered");
}

void DetailEntryScreen::viewDidDisappear(bool animated) {
    // Everything the screen does on leaving was done before it went.
    UIViewController::viewDidDisappear(animated);
}

// The picker's visibility follows the old flag: when the flag is false, the picker is shown and
// the flag becomes true.
void DetailEntryScreen::language_select() {
    pickerView->setHidden(language_selection);
    language_selection = !language_selection;
}

} // namespace quillora
