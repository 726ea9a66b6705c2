/*
 * Adds the script commands that act on table rows, storyboard scenes, declarative screens and
 * presented screens, each by reaching a point on the screen and tapping or dragging there as a
 * finger would. The table commands share `tableRow`, which resolves and range-checks the row
 * before any touch. The declarative commands find a node in the hosting controller's tree by label
 * and touch it by its path. `addScreenCommands` must run on an interpreter before scripts use
 * these command names.
 */
#include "cli/ScreenCommands.h"

#include <string>
#include <utility>

#include "cli/Finger.h"
#include "cli/ScriptInterpreter.h"
#include "platform/swiftui/UIHostingController.h"
#include "platform/uikit/Actionability.h"
#include "platform/uikit/ScreenRenderer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UITableView.h"

using namespace platform;

namespace quillora::cli {

namespace {

// The table named by the line's first word and the row of its second, in the section of the
// third word when `withSection` (else the first section).
std::pair<std::shared_ptr<UITableView>, NSIndexPath>
tableRow(const ScriptLine& line, const std::string& usage, bool withSection = false) {
    // Only two words are required here, so the section word stays optional even when `withSection`
    // is set.
    ScriptInterpreter::requireWords(line, 2, usage);
    auto table = std::dynamic_pointer_cast<UITableView>(ScriptInterpreter::control(line.words[0]));
    if (!table) throw ScriptError("'" + line.words[0] + "' is not a table");
    long row = ScriptInterpreter::parseInteger(line.words[1], "the row");
    // Without `withSection` a third word is ignored, so `swipe` and `delete` always address
    // section 0.
    long section = withSection && line.words.size() > 2
                       ? ScriptInterpreter::parseInteger(line.words[2], "the section")
                       : 0;
    // A table with no sections fails here for any section, including 0, before its rows are asked
    // for.
    if (section < 0 || section >= table->numberOfSections())
        throw ScriptError("'" + line.words[0] + "' has no section " + std::to_string(section) + " (it has " +
                          std::to_string(table->numberOfSections()) + ")");
    long rows = table->numberOfRowsInSection(section);
    // For a table whose section 0 has 3 rows, `row list 3` fails with "'list' has no row 3 (it has
    // 3)"; the section is named only when it is not 0.
    if (row < 0 || row >= rows)
        throw ScriptError("'" + line.words[0] + "' has no row " + std::to_string(row) +
                          (section ? " in section " + std::to_string(section) : "") + " (it has " +
                          std::to_string(rows) + ")");
    return {table, NSIndexPath::indexPathForRow_inSection(row, section)};
}

// How an action is named in scripts and messages: its title, or its picture's name when it has
// no title (the list rows' swipe shows only a picture).
std::string actionName(const UIContextualAction& action) {
    // A title that is present but empty counts as no title, and an action with neither title nor
    // image is named by the empty string.
    if (action.title() && !action.title()->empty()) return *action.title();
    return action.image ? action.image->name() : "";
}

// Fails unless the front screen is a hosting controller, so `press` and `edit` never reach a
// screen that has no node tree.
std::shared_ptr<swiftui::UIHostingController> hostedScreen() {
    auto hosting =
        std::dynamic_pointer_cast<swiftui::UIHostingController>(ScriptInterpreter::currentScreen());
    if (!hosting) throw ScriptError("the current screen is not a declarative screen");
    return hosting;
}

// Takes the storyboard of the first screen in the stack that has one, and falls back to the
// navigation controller's own.
std::shared_ptr<UIStoryboard> storyboardOf(const UINavigationController& nav) {
    for (const auto& screen : nav.viewControllers())
        if (screen->storyboard()) return screen->storyboard();
    return nav.storyboard();
}

// `swipe TABLE ROW ACTION`
void swipeRow(const ScriptLine& line) {
    // Three words are checked here, before `tableRow` checks only two, so a missing action name
    // gets this usage message.
    ScriptInterpreter::requireWords(line, 3, "swipe TABLE ROW ACTION");
    auto [table, path] = tableRow(line, "swipe TABLE ROW ACTION");
    // The finger goes down near the row's right end and moves left across it.
    const CGPoint at = Finger::reachRow(*table, path, line.words[0]);
    // Layout runs before the table's rectangle is read, so the drag uses where the table is now
    // drawn.
    ScreenRenderer::layout();
    const CGRect seen = table->convertRect_toView(table->bounds(), nullptr);
    const CGPoint from{seen.maxX() - 20, at.y};
    // For a table spanning x 0 to 375 the drag goes from 355 to 205; on a table 100 wide it goes
    // from 80 to 10, stopping 10 points inside the left edge.
    Actionability::drag(from, {std::max(seen.minX() + 10, from.x - 150), at.y});
    // The swipe counts only when it opened on the addressed row; a swipe that opened another row
    // fails as if nothing opened.
    auto swipe = table->swipedRow() == path ? table->openSwipe() : nullptr;
    if (!swipe) throw ScriptError("row " + line.words[1] + " of '" + line.words[0] + "' cannot be swiped");
    const std::string wanted = line.textAfter(2);
    std::string offered;
    const auto rects = table->swipeActionRects();
    // The action rectangles are matched to the actions by index, so an action beyond the last
    // rectangle cannot be tapped and is listed as offered.
    for (std::size_t i = 0; i < swipe->actions().size(); ++i) {
        const std::string name = actionName(*swipe->actions()[i]);
        if (name == wanted && i < rects.size()) {
            const CGRect b = table->bounds();
            // The action rectangle is in content coordinates: subtracting the content offset and
            // adding the bounds' origin places it where it is seen within the table.
            const CGRect button{rects[i].minX(), rects[i].minY() - table->contentOffsetY() + b.minY(),
                                rects[i].width(), rects[i].height()};
            auto reached = Actionability::pointIn(*table, wanted, button);
            if (!reached) throw ScriptError(reached.reason);
            Actionability::tap(*reached.point);
            return;
        }
        offered += (offered.empty() ? "'" : ", '") + name + "'";
    }
    throw ScriptError("the swipe has no action '" + wanted + "' (it offers " + offered + ")");
}

// `delete TABLE ROW`, in editing mode
void deleteRow(const ScriptLine& line) {
    auto [table, path] = tableRow(line, "delete TABLE ROW");
    // The row is brought into reach only after the editing check, so a table that is not editing
    // is never scrolled.
    if (!table->isEditing()) throw ScriptError("'" + line.words[0] + "' is not in editing mode (tap Edit)");
    // The finger touches the row's delete control, then the Delete button it brings.
    Finger::reachRow(*table, path, line.words[0]);
    const auto control = table->editingControlRect(path);
    if (!control) throw ScriptError("row " + line.words[1] + " of '" + line.words[0] + "' cannot be deleted");
    auto inBounds = [&](const CGRect& r) {
        return CGRect{r.minX(), r.minY() - table->contentOffsetY() + table->bounds().minY(), r.width(),
                      r.height()};
    };
    auto reached = Actionability::pointIn(*table, "the delete control", inBounds(*control));
    if (!reached) throw ScriptError(reached.reason);
    Actionability::tap(*reached.point);
    const auto rects = table->swipeActionRects();
    // Tapping the delete control must open the confirmation on the same row; its first action
    // rectangle is taken as the Delete button.
    if (table->swipedRow() != path || rects.empty())
        throw ScriptError("row " + line.words[1] + " of '" + line.words[0] + "' asks no confirmation");
    reached = Actionability::pointIn(*table, "Delete", inBounds(rects.front()));
    if (!reached) throw ScriptError(reached.reason);
    Actionability::tap(*reached.point);
}

// `edit LABEL TEXT`
void editField(const ScriptLine& line) {
    ScriptInterpreter::requireWords(line, 1, "edit LABEL TEXT");
    // A quoted label may hold blanks; whatever follows it, unquoted, is the new text.
    auto [label, text] = line.firstAndRest("label");
    auto screen = hostedScreen();
    auto host = screen->host();
    const swiftui::Node* field = host->find(
        label, [](const swiftui::Node& n) { return bool(n.setText) && n.kind != swiftui::ViewKind::picker; },
        "text field");
    if (!field) throw ScriptError(host->lastError());
    // A touch on the field gives it the keyboard; its whole text is then replaced.
    const std::string path = field->path;
    Finger::tap(*screen, path, label, swiftui::LayoutHit::Target::textField);
    const swiftui::Node* focused = host->tree().findPath(path);
    if (!focused || !host->edit(*focused, text)) throw ScriptError(host->lastError());
}

} // namespace

void addScreenCommands(ScriptInterpreter& interpreter) {
    interpreter.addCommand("row", "row TABLE ROW [SECTION]", [](ScriptInterpreter&, const ScriptLine& line) {
        // Only `row` reads a section word; the tap lands on the point `reachRow` returns after
        // bringing the row into reach.
        auto [table, path] = tableRow(line, "row TABLE ROW [SECTION]", true);
        Actionability::tap(Finger::reachRow(*table, path, line.words[0]));
    });
    interpreter.addCommand("swipe", "swipe TABLE ROW ACTION",
                           [](ScriptInterpreter&, const ScriptLine& line) { swipeRow(line); });
    interpreter.addCommand("delete", "delete TABLE ROW",
                           [](ScriptInterpreter&, const ScriptLine& line) { deleteRow(line); });
    // Stands in for the storyboard navigation that leads a person to the scenes reached by no
    // control of ours (the recipe text view, the PDF browser).
    interpreter.addCommand("open", "open IDENTIFIER", [](ScriptInterpreter&, const ScriptLine& line) {
        ScriptInterpreter::requireWords(line, 1, "open IDENTIFIER");
        auto screen = ScriptInterpreter::currentScreen();
        // A screen in front of the navigation stack would hide the pushed scene, so the push is
        // refused.
        if (screen->presentingViewController())
            throw ScriptError("a presented screen is in front; dismiss it first");
        auto nav = screen->navigationController();
        if (!nav) throw ScriptError("the current screen is not in a navigation controller");
        auto board = storyboardOf(*nav);
        const std::string& identifier = line.words[0];
        // An identifier the storyboard lacks is refused here, before instantiation is attempted.
        if (!board || !board->hasScene(identifier)) throw ScriptError("no scene '" + identifier + "'");
        nav->pushViewController_animated(board->instantiateViewControllerWithIdentifier(identifier), true);
    });
    interpreter.addCommand("press", "press LABEL", [](ScriptInterpreter&, const ScriptLine& line) {
        ScriptInterpreter::requireWords(line, 1, "press LABEL");
        auto screen = hostedScreen();
        auto host = screen->host();
        // The whole rest of the line is the label, so blanks need no quotes here, unlike `edit`.
        const std::string label = line.textAfter(0);
        const swiftui::Node* button = host->find(
            label, [](const swiftui::Node& n) { return bool(n.action); }, "button");
        if (!button) throw ScriptError(host->lastError());
        Finger::tap(*screen, button->path, label);
    });
    interpreter.addCommand("edit", "edit LABEL TEXT",
                           [](ScriptInterpreter&, const ScriptLine& line) { editField(line); });
    interpreter.addCommand("dismiss", "dismiss", [](ScriptInterpreter&, const ScriptLine&) {
        auto screen = ScriptInterpreter::currentScreen();
        auto presenter = screen->presentingViewController();
        if (!presenter) throw ScriptError("no screen is presented");
        // The presenting screen is told to dismiss, which removes the current screen from the
        // front.
        presenter->dismissViewControllerAnimated_completion(true, nullptr);
    });
}

} // namespace quillora::cli
