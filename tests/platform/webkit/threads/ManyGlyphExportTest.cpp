// Texts of many distinct glyphs fill cairo's cache of glyphs, whose evictions take the fonts' locks
// in an order that can invert between two threads using fonts. The recipe export of such a text,
// asked for on a worker while the main thread goes on drawing the screen, ends with its PDF: the
// print process draws it, so the main thread stays the one user of fonts here. Every ideograph
// once, and once again after its glyph was evicted, fills the cache as surely as megabytes of them
// drawn at random, in a text just long enough to be printed apart.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

#include <cairo.h>
#include <glib.h>

#include "entries/EntryScenes.h"
#include "entries/RecipeBookMarkViewC.h"
#include "entries/TextPDFExport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/uikit/ScreenRenderer.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/PdfTools.h"
#include "tests/support/PlatformTest.h"

using namespace platform;
using namespace quillora::test;

namespace {

// Under the sanitizers an export of this text takes seconds; one that deadlocked never
// ends, and neither would a test waiting on its main thread: this ends the program with the reason.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : thread_([limit, what = std::move(what)](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any ended;
              std::unique_lock lock(mutex);
              if (ended.wait_for(lock, stop, limit, [] { return false; }) || stop.stop_requested()) return;
              std::fprintf(stderr, "%s did not end within %lld s: the threads are stuck\n", what.c_str(),
                           static_cast<long long>(limit.count()));
              std::abort();
          }) {}

private:
    std::jthread thread_;
};

std::string character(gunichar c) {
    char bytes[8];
    return std::string(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
}

// The last line of every text, so that the PDF's end can be read back.
const std::string kLastLine = "end of the recipe 完";

// 3,000 combining marks standing alone, then the 20,480 ideographs of U+4E00 to U+9DFF in order,
// 40 to a line, twice over.
std::string manyGlyphs() {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += character(0x300 + i % 0x70) + " ";
    text += '\n';
    for (int pass = 0; pass < 2; ++pass)
        for (gunichar c = 0x4E00; c < 0x9E00; ++c)
            text += character(c) + ((c - 0x4E00) % 40 == 39 ? "\n" : "");
    return text + kLastLine;
}

class ManyGlyphExportTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        storyboard = std::make_shared<UIStoryboard>("Main");
        quillora::registerEntryScenes(*storyboard);
        root = std::make_shared<UIViewController>();
        nav = UINavigationController::initWithRootViewController(root);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        nav.reset();
        PlatformTest::TearDown();
    }

    std::shared_ptr<UIStoryboard> storyboard;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UIWindow> window;
};

TEST_F(ManyGlyphExportTest, ARecipeExportOfATextOfManyDistinctGlyphsEndsWithItsPDF) {
    const std::string text = manyGlyphs();
    ASSERT_GE(text.size(), quillora::kSlowExportLength) << "printed apart only when this long";
    // The window's clock: the pages are made while the screen is drawn again and again.
    RunLoop::main().useRealClock();
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 390, 844);
    writeFile(Sandbox::documents() / "datafile_recipe.dat", text);
    auto recipe = std::dynamic_pointer_cast<quillora::RecipeBookMarkViewC>(
        storyboard->instantiateViewControllerWithIdentifier("RecipeBookMarkViewC"));
    nav->pushViewController_animated(recipe, false);
    auto pdfButton = std::dynamic_pointer_cast<UIButton>(recipe->outletNamed("savepdf"));
    ASSERT_TRUE(pdfButton);

    const auto alert = [&] {
        return std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
    };
    const Watchdog watchdog(std::chrono::seconds(150), "The export");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    ASSERT_TRUE(pdfButton->tap());
    while (!alert() && std::chrono::steady_clock::now() < giveUp) {
        cairo_t* cr = cairo_create(screen);
        ScreenRenderer::draw(cr, 1);
        cairo_destroy(cr);
        RunLoop::main().runUntil([&] { return alert() != nullptr; }, 0.05);
    }
    cairo_surface_destroy(screen);
    ASSERT_TRUE(alert()) << "the export did not end";
    EXPECT_EQ(alert()->title(), "Done! ");
    ASSERT_TRUE(alert()->pressActionWithTitle("OK "));
    RunLoop::main().runUntilIdle();
    nav->popViewControllerAnimated(false);

    std::filesystem::path pdf;
    for (const auto& made : std::filesystem::directory_iterator(Sandbox::documents()))
        if (made.path().extension() == ".pdf") pdf = made.path();
    ASSERT_FALSE(pdf.empty());
    const int pages = pdfPageCount(pdf);
    ASSERT_GT(pages, 10);
    const auto last = pdfPageLines(pdf, pages);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), kLastLine);
}

} // namespace
