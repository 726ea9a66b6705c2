// The fonts read ahead on a thread of their own, as a script's run does: a text set at once waits
// for that reading and is set with the program's own rules (under ThreadSanitizer, nothing of
// fontconfig is raced for). The text is set on the main thread alone: fonts have one user per
// process.

#include <string>

#include <pango/pangocairo.h>

#include "platform/uikit/TextDrawing.h"
#include "tests/support/PlatformTest.h"

using namespace platform;
using namespace quillora::test;

namespace {

class FontsReadAheadTest : public PlatformTest {};

// The family of the face the first letter of `text` is set in.
std::string familySetFor(const std::string& text, const std::string& fontName) {
    TextStyle style;
    style.font = *UIFont::fontWithName_size(fontName, 17);
    TextLayout layout = TextDrawing::layout(text, style, 0);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
    if (!line || !line->runs) return "";
    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    PangoFontDescription* face = pango_font_describe(run->item->analysis.font);
    std::string family = pango_font_description_get_family(face);
    pango_font_description_free(face);
    return family;
}

TEST_F(FontsReadAheadTest, TextsSetWhileTheFontsAreReadAreSetWithTheProgramsRules) {
    TextDrawing::readFontsAhead();
    // Noto Sans is installed, and fontconfig alone would give it; the program's rules put the
    // desktop's own face first.
    EXPECT_EQ(familySetFor("Main", "NotoSans"), "DejaVu Sans");
}

} // namespace
