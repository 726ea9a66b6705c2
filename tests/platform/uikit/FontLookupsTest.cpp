// Pango's answers about fonts worked out without a thread per question: what each new font pattern
// matches is found on the asking thread, and the fallbacks a missing character needs still come,
// from the one worker that sorts them.
#include <algorithm>
#include <string>
#include <vector>

#include <pango/pango.h>

#include "platform/uikit/FontLookups.h"
#include "platform/uikit/TextDrawing.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class FontLookupsTest : public quillora::test::PlatformTest {};

// The families of the fonts the runs of a laid-out text are set in, in the order of the runs.
std::vector<std::string> runFamilies(PangoLayout* layout) {
    std::vector<std::string> families;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (!run) continue;
        PangoFontDescription* described = pango_font_describe(run->item->analysis.font);
        families.push_back(pango_font_description_get_family(described));
        pango_font_description_free(described);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return families;
}

TEST_F(FontLookupsTest, NewPatternsAreMatchedInPlaceAndMissingCharactersStillFallBack) {
    struct Case {
        std::string text;
        CGFloat size; // one no other case or test uses, so that its pattern is a new one
        bool fallsBack;
    };
    const std::vector<Case> cases = {
        {"Plain words", 23.25, false},
        {"Bold words", 23.75, false},
        {"A face \U0001F600 among words", 24.25, true},
        {"\U0001F600\U0001F44D", 24.75, true},
    };
    std::string primary;
    for (const auto& c : cases) {
        const std::size_t matched = FontLookups::matchesInPlace();
        const std::size_t sorted = FontLookups::sortsQueued();
        TextStyle style;
        style.font = c.text.rfind("Bold", 0) == 0 ? UIFont::boldSystemFontOfSize(c.size)
                                                  : UIFont::systemFontOfSize(c.size);
        auto layout = TextDrawing::layout(c.text, style, 0);
        const auto families = runFamilies(layout.get());
        ASSERT_FALSE(families.empty()) << c.text;
        if (primary.empty()) primary = families.front();
        EXPECT_GT(FontLookups::matchesInPlace(), matched)
            << c.text << ": a new pattern was matched elsewhere";
        EXPECT_GT(FontLookups::sortsQueued(), sorted) << c.text;
        const bool fellBack = std::any_of(families.begin(), families.end(),
                                          [&](const std::string& family) { return family != primary; });
        EXPECT_EQ(fellBack, c.fallsBack) << c.text << ": set in " << families.size() << " runs, the first in "
                                         << families.front() << ", the words' face " << primary;
    }
}

} // namespace
