// A page's fonts cost pango one question to fontconfig each: the metrics it takes of a font (for
// the height of every line) ask what the page asked already when the page names the face alone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/FontLookups.h"
#include "platform/webkit/HTMLDocument.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class HTMLFontLookupsTest : public quillora::test::PlatformTest {};

std::size_t matchesForPage(const std::string& family, int sizePx) {
    const std::size_t before = FontLookups::matchesInPlace();
    HTMLDocument page("<html><body><p style=\"font-family: " + family + "; font-size: " +
                      std::to_string(sizePx) + "px\">A few words set in one face</p></body></html>");
    page.layout(400);
    return FontLookups::matchesInPlace() - before;
}

TEST_F(HTMLFontLookupsTest, AFaceAtANewSizeIsLookedUpOnceHoweverThePageSpellsIt) {
    // The page's default font, looked up before the cases.
    HTMLDocument("<html><body><p>Words</p></body></html>").layout(400);
    struct Case {
        std::string family;
        int sizePx; // one no other case uses
    };
    const std::vector<Case> cases = {
        {"DejaVu Serif", 31}, {"DejaVu Serif, DejaVu Serif", 33}, {"'DejaVu Serif', dejavu serif", 35},
        {"serif", 37},        {"serif, DejaVu Serif", 39},        {"DejaVu Sans, sans-serif", 41},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesForPage(c.family, c.sizePx), 1u) << c.family << " at " << c.sizePx << "px";
}

} // namespace
