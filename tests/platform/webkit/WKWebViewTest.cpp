#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/webkit/HTMLDocument.h"
#include "platform/webkit/PrintProcess.h"
#include "platform/webkit/UIGraphicsPDF.h"
#include "platform/webkit/UIPrintPageRenderer.h"
#include "platform/webkit/WKWebView.h"
#include "tests/platform/webkit/ImageFiles.h"
#include "tests/support/PlatformTest.h"

using namespace platform;
using namespace quillora::test;

namespace {

class WKWebViewTest : public PlatformTest {
protected:
    void TearDown() override {
        PrintProcess::useProgram("/proc/self/exe");
        PlatformTest::TearDown();
    }
};

struct Recorder : WKNavigationDelegate {
    std::vector<std::uint64_t> finished;
    std::vector<std::string> failed;
    void webView_didFinishNavigation(WKWebView&, const std::shared_ptr<WKNavigation>& n) override {
        finished.push_back(n->number());
    }
    void webView_didFailNavigation_withError(WKWebView&, const std::shared_ptr<WKNavigation>&,
                                             const std::string& error) override {
        failed.push_back(error);
    }
};

TEST_F(WKWebViewTest, HtmlLoadFinishesOnTheRunLoopAndPrintsWithItsFolder) {
    auto bundle = home / "My Bundle";
    writeFile(bundle / "style.css", ".title { font-weight: bold; font-size: 30px; }");
    auto web = std::make_shared<WKWebView>();
    auto delegate = std::make_shared<Recorder>();
    web->setNavigationDelegate(delegate);

    auto first = web->loadHTMLString_baseURL("<p>stale</p>", bundle.string());
    auto second = web->loadHTMLString_baseURL(
        "<link rel=stylesheet href='style.css'><p class=title>Essay title</p><p>Body text.</p>",
        WKWebView::fileURLForPath(bundle, true));
    EXPECT_TRUE(delegate->finished.empty()) << "reported inside the load call";
    EXPECT_TRUE(web->isLoading());
    runUntilIdle();
    // The replaced load reports nothing; the page's address is its folder.
    EXPECT_EQ(delegate->finished, std::vector<std::uint64_t>{second->number()});
    EXPECT_FALSE(web->isLoading());
    ASSERT_TRUE(web->URL());
    EXPECT_EQ(*web->URL(), "file://" + home.string() + "/My%20Bundle/");
    EXPECT_EQ(WKWebView::pathForFileURL(*web->URL()), bundle);

    auto renderer = UIPrintPageRenderer::create();
    renderer->addPrintFormatter_startingAtPageAtIndex(web->viewPrintFormatter(), 0);
    renderer->setValue_forKey(CGRect(0, 0, 595.2, 841.8), "paperRect");
    renderer->setValue_forKey(CGRect(0, 0, 595.2, 841.8), "printableRect");
    ASSERT_EQ(renderer->numberOfPages(), 1);
    ASSERT_TRUE(UIGraphicsBeginPDFContextToFile(home / "essay.pdf", CGRect(0, 0, 595.2, 841.8)));
    UIGraphicsBeginPDFPage();
    renderer->drawPageAtIndex_inRect(0, UIGraphicsGetPDFContextBounds());
    ASSERT_TRUE(UIGraphicsEndPDFContext());
    EXPECT_EQ(pdfPageLines(home / "essay.pdf", 1), (std::vector<std::string>{"Essay title", "Body text."}));
    EXPECT_NE(run("pdffonts " + quoted(home / "essay.pdf")).find("Bold"), std::string::npos);
}

TEST_F(WKWebViewTest, FileLoadsShowPdfsAndFailForWhatCannotBeRead) {
    auto web = std::make_shared<WKWebView>();
    auto delegate = std::make_shared<Recorder>();
    web->setNavigationDelegate(delegate);
    auto pdf = Sandbox::tmp() / "MyPDFDocumentEssay.pdf";
    ASSERT_TRUE(renderHTMLToPDF("<p>x</p>", {}, pdf).ok);

    web->loadRequest(WKWebView::fileURLForPath(pdf), 60);
    runUntilIdle();
    EXPECT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(web->loadedFile(), std::optional<std::filesystem::path>(pdf));
    EXPECT_EQ(*web->URL(), "file://" + pdf.string());
    EXPECT_EQ(web->viewPrintFormatter()->printPageRenderer(), nullptr);

    web->loadFileURL_allowingReadAccessToURL((home / "missing.pdf").string(), home.string());
    web->loadRequest("https://example.com/a.pdf");
    runUntilIdle();
    ASSERT_EQ(delegate->failed.size(), 1u); // the first was replaced before it finished
    web->loadRequest((home / "missing.pdf").string());
    runUntilIdle();
    EXPECT_EQ(delegate->failed.size(), 2u);

    // The delegate is not kept alive by the view, and a view gone before its load ends is quiet.
    web->loadHTMLString_baseURL("<p>x</p>", "");
    delegate.reset();
    runUntilIdle();
    web->loadHTMLString_baseURL("<p>y</p>", "");
    web.reset();
    runUntilIdle();
}

} // namespace

namespace {

// Dark pixels of the view drawn as the screen would draw it now.
int inkOf(const WKWebView& web) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 390, 600);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    web.draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    int ink = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 390; ++x)
            ink += data[y * stride + 4 * x + 1] < 128;
    cairo_surface_destroy(surface);
    return ink;
}

// A page of `bytes` of transcript lines in one block.
std::string longPage(std::size_t bytes) {
    std::string html = "<div style='white-space: pre-wrap'>";
    for (int line = 1; html.size() < bytes; ++line)
        html += "Line " + std::to_string(line) + " of a very long transcript<br>";
    return html + "</div>";
}

TEST_F(WKWebViewTest, ALongPageIsLaidOutApartAndTheWindowLaysOutOnlyWhatItShows) {
    // What the window's thread parses for a page three times as long as another is no more: the
    // frame that finds it, the page around its text, and the pieces in sight at the top, the
    // middle and the foot.
    std::uint64_t parsed[2] = {};
    const std::size_t lengths[2] = {150'000, 450'000};
    for (int i = 0; i < 2; ++i) {
        const std::string html = longPage(lengths[i]);
        auto web = std::make_shared<WKWebView>(CGRect(0, 0, 390, 600));
        web->loadHTMLString_baseURL(html, "");
        runUntilIdle();
        const std::uint64_t before = HTMLDocument::bytesParsed();
        EXPECT_EQ(inkOf(*web), 0) << "the page was laid out while the window waited";
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return web->scrollsOwnContent(); }, 120));
        EXPECT_GT(inkOf(*web), 1000) << "the laid-out page is drawn once it is ready";
        web->scrollOwnContentBy(web->pageOffset() + 1e9);
        const CGFloat foot = web->pageOffset();
        EXPECT_GT(inkOf(*web), 100) << "nothing shown at the page's foot";
        web->scrollOwnContentBy(-foot / 2);
        EXPECT_GT(inkOf(*web), 1000) << "nothing shown in the page's middle";
        parsed[i] = HTMLDocument::bytesParsed() - before;

        // The page scrolls as far as the same page laid out here, at the view's width.
        HTMLDocument here(HTMLMarkup::read(html, WKWebView::kShownPieceBytes));
        here.layout(390, 600);
        EXPECT_NEAR(foot, here.contentHeight() - 600, 0.01) << lengths[i] << " bytes";
    }
    EXPECT_LT(parsed[1], parsed[0] * 3 / 2)
        << parsed[0] << " bytes parsed for the short page, " << parsed[1] << " for the long one";

    // Where the print process fails, the window lays the page out itself, a piece at a time between
    // the loop's other work, and says so.
    PrintProcess::useProgram("/bin/false");
    auto& loop = RunLoop::main();
    loop.useRealClock();
    auto web = std::make_shared<WKWebView>(CGRect(0, 0, 390, 600));
    web->loadHTMLString_baseURL(longPage(150'000), "");
    EXPECT_EQ(inkOf(*web), 0);
    int turns = 0;
    std::function<void()> turn = [&] {
        ++turns;
        loop.schedule(0.001, turn);
    };
    loop.schedule(0, turn);
    ASSERT_TRUE(loop.runUntil([&] { return web->scrollsOwnContent(); }, 120));
    PrintProcess::useProgram("/proc/self/exe");
    EXPECT_GT(turns, 5) << turns << " turns: the page was laid out in one go, the loop waiting";
    EXPECT_GT(inkOf(*web), 1000);
    EXPECT_TRUE(consoleHas("WKWebView: the print process did not lay the page out; it is laid out here"));

    // A short page is laid out and drawn in the same frame, as before.
    loop.useVirtualClock();
    web->loadHTMLString_baseURL("<p>Short letter</p>", "");
    runUntilIdle();
    EXPECT_GT(inkOf(*web), 100);
}

} // namespace
