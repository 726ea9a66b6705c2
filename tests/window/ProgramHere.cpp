/*
 * Runs the program headless for window tests and measures where its controls sit on the screen.
 * runProgramHere writes the script beside the data folder, runs the command-line program on it
 * with a virtual clock and any extra commands, and resets the shared instances before returning
 * the exit status. places builds on it: its added commands record screen rectangles into a map
 * keyed by the script's words, which a test later turns into clicks in the real window.
 * findHostingView and shareSheetRow look inside the topmost presented screen, and
 * writeWindowPicture draws the desktop frame at a given pixel size.
 */
#include "tests/window/ProgramHere.h"

#include <fstream>

#include <cairo.h>
#include <gtest/gtest.h>

#include "cli/Program.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/uikit/ScreenRenderer.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

namespace quillora::test {

int runProgramHere(const std::filesystem::path& data, const std::string& script,
                   const std::function<void(cli::ScriptInterpreter&)>& extend, std::optional<double> clock) {
    // The script file is the data path plus ".txt", so "/tmp/t/app" gives "/tmp/t/app.txt"; each
    // run on the same folder overwrites it.
    const auto path = data.string() + ".txt";
    std::ofstream(path) << script;
    cli::Options options;
    options.home = data;
    options.clock = clock.value_or(platform::RunLoop::kDefaultVirtualEpoch);
    options.script = path;
    // argc is 1 and argv holds only the program's name, so every setting reaches runProgram
    // through `options`.
    char name[] = "quillora";
    char* argv[] = {name, nullptr};
    const int status = cli::runProgram(options, 1, argv, extend);
    // This runs after every run, whatever status it returned.
    platform::resetSharedInstances();
    return status;
}

bool writeWindowPicture(const std::filesystem::path& path, std::pair<int, int> size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.first, size.second);
    cairo_t* cr = cairo_create(surface);
    platform::DesktopWindow::drawFrame(cr, size.first, size.second);
    cairo_destroy(cr);
    // The result is taken before the surface is destroyed.
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

std::shared_ptr<platform::swiftui::HostingView>
findHostingView(const std::shared_ptr<platform::UIView>& view) {
    // The search is depth first: the view itself, then each child's whole subtree in order, so the
    // first match wins.
    if (!view) return nullptr;
    if (auto hosting = std::dynamic_pointer_cast<platform::swiftui::HostingView>(view)) return hosting;
    for (const auto& child : view->subviews())
        if (auto found = findHostingView(child)) return found;
    return nullptr;
}

std::optional<platform::CGRect> shareSheetRow(const std::string& title) {
    auto screen = platform::ScreenRenderer::presentationChain().back();
    auto sheet = std::dynamic_pointer_cast<platform::UIActivityViewController>(screen);
    auto view =
        sheet ? std::dynamic_pointer_cast<platform::UIActivityViewControllerView>(sheet->view()) : nullptr;
    if (!view) return std::nullopt;
    const auto offered = sheet->offeredActivities();
    const auto rows = view->rowRects();
    // Offered activities and row rectangles are paired by index up to the shorter list; with
    // duplicate titles the first row wins.
    for (std::size_t i = 0; i < offered.size() && i < rows.size(); ++i)
        if (offered[i].second == title) return view->convertRect_toView(rows[i], nullptr);
    return std::nullopt;
}

std::map<std::string, platform::CGRect> places(const std::filesystem::path& data, const std::string& script) {
    std::map<std::string, platform::CGRect> found;
    auto extend = [&](cli::ScriptInterpreter& interpreter) {
        interpreter.addCommand(
            "place", "place KEY", [&](cli::ScriptInterpreter&, const cli::ScriptLine& line) {
                const std::string key = line.rest;
                // control() may throw for a name that is not a control; catching it lets the
                // lookup fall through to share-sheet rows and declarative labels.
                try {
                    if (auto view = std::dynamic_pointer_cast<platform::UIView>(
                            cli::ScriptInterpreter::control(key))) {
                        // Where a click reaches it: a view drawn over it may cover its middle.
                        const auto r = view->convertRect_toView(view->bounds(), nullptr);
                        // The middle is tried first, then points alternately further below and
                        // above it; for a view at y 100, 40 high, that is 120, 130, 110, 136 and
                        // 104.
                        for (double dy : {0.5, 0.75, 0.25, 0.9, 0.1}) {
                            const platform::CGPoint p{r.midX(), r.minY() + r.height() * dy};
                            auto hit = platform::ScreenRenderer::hitTest(p);
                            if (hit && hit->isDescendantOfView(view.get())) {
                                // The place is a 2×2 square centred on the first point whose hit
                                // lands inside the view.
                                found[key] = {p.x - 1, p.y - 1, 2, 2};
                                break;
                            }
                        }
                        // A named view that is covered at every tried point is left out rather
                        // than searched for as a label.
                        return;
                    }
                } catch (const cli::ScriptError&) {
                }
                auto screen = platform::ScreenRenderer::presentationChain().back();
                // While a share sheet is shown, only its rows are searched.
                if (std::dynamic_pointer_cast<platform::UIActivityViewController>(screen)) {
                    if (auto row = shareSheetRow(key)) found[key] = *row;
                    return;
                }
                // A label may start with a blank, which the line's words lose.
                if (auto hosting = findHostingView(screen->view()))
                    for (const std::string& label : {key, " " + key})
                        if (auto box = hosting->layout().controlBox(label); box && !found.count(key))
                            found[key] = hosting->convertRect_toView(box->frame, nullptr);
            });
        // Scrolls the shown declarative screen to its end, as the wheel does in the window.
        interpreter.addCommand("toend", "toend", [&](cli::ScriptInterpreter&, const cli::ScriptLine&) {
            auto screen = platform::ScreenRenderer::presentationChain().back();
            auto hosting = findHostingView(screen->view());
            ASSERT_TRUE(hosting) << "no declarative screen is shown";
            const auto b = hosting->bounds();
            // A million points down from the centre is far more than any screen scrolls, so it
            // reaches the end; running until idle lets the layout settle before the next place.
            hosting->scrollBy({b.midX(), b.midY()}, {0, 1e6});
            platform::RunLoop::main().runUntilIdle();
        });
        // The back button of the shown navigation bar, as "back".
        interpreter.addCommand("backitem", "backitem", [&](cli::ScriptInterpreter&, const cli::ScriptLine&) {
            if (auto r = platform::ScreenRenderer::backButtonFrame()) found["back"] = *r;
        });
        // The whole frame of a named view, as "frame KEY".
        interpreter.addCommand(
            "frame", "frame KEY", [&](cli::ScriptInterpreter&, const cli::ScriptLine& line) {
                auto view =
                    std::dynamic_pointer_cast<platform::UIView>(cli::ScriptInterpreter::control(line.rest));
                // Constraints place a view only once the screen is laid out.
                platform::ScreenRenderer::layout();
                // The "frame " prefix keeps these keys apart from those of place lines for the
                // same name.
                found["frame " + line.rest] = view->convertRect_toView(view->bounds(), nullptr);
            });
    };
    // EXPECT rather than ASSERT, so the places found so far are still returned when the run fails.
    EXPECT_EQ(runProgramHere(data, script, extend), 0);
    return found;
}

} // namespace quillora::test
