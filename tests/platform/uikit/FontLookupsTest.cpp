// Pango's answers about fonts worked out without a thread per question: what each new font pattern
// matches is found on the asking thread, and the fallbacks a missing character needs still come,
// from the one worker that sorts them. An answer made at one size serves the others only where
// fontconfig would have given it at every size.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pango/pango.h>
#include <unistd.h>

#include "platform/foundation/ThreadStart.h"
#include "platform/uikit/FontLookups.h"
#include "platform/uikit/TextDrawing.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class FontLookupsTest : public quillora::test::PlatformTest {
protected:
    std::string lookUpWithThreadsRefused() const;
};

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

// What went wrong laying out texts in new fonts, some with threads refused.
std::string FontLookupsTest::lookUpWithThreadsRefused() const {
    struct Case {
        std::string text;
        CGFloat size;
        bool threads; // whether a thread can be had
        bool fallsBack;
        bool queued; // whether its sort is for the worker
    };
    const std::vector<Case> cases = {
        {"Plain words", 13, false, false, false},
        {"A face \U0001F600 among words", 14, false, true, false},
        {"\U0001F600\U0001F44D", 15, false, true, false},
        // A worker made once a thread can be had stays when threads are refused again.
        {"More \U0001F600 words", 16, true, true, true},
        {"Last \U0001F44D words", 17, false, true, true},
    };
    std::string wrong;
    std::string primary;
    for (const auto& c : cases) {
        ThreadStart::refuseForTesting(!c.threads);
        const std::size_t queued = FontLookups::sortsQueued();
        const std::size_t inPlace = FontLookups::sortsRunInPlace();
        TextStyle style;
        style.font = UIFont::systemFontOfSize(c.size);
        auto layout = TextDrawing::layout(c.text, style, 0);
        const auto families = runFamilies(layout.get());
        if (families.empty()) {
            wrong += c.text + ": not set in any font\n";
            continue;
        }
        if (primary.empty()) primary = families.front();
        const bool fellBack = std::any_of(families.begin(), families.end(),
                                          [&](const std::string& family) { return family != primary; });
        if (fellBack != c.fallsBack) wrong += c.text + ": fell back " + std::to_string(fellBack) + "\n";
        if ((FontLookups::sortsQueued() > queued) != c.queued ||
            (FontLookups::sortsRunInPlace() > inPlace) == c.queued)
            wrong += c.text + ": sorted " + (c.queued ? "in place" : "by a worker") + "\n";
    }
    const auto lines = consoleLines();
    const auto told = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Fonts are looked up on the thread that needs them: no thread could be made (",
                          0) == 0;
    });
    if (told != 1) wrong += "the failure told " + std::to_string(told) + " times\n";
    return wrong;
}

TEST_F(FontLookupsTest, WithoutAThreadFontsAreStillLoadedAndFallBackAndAWorkerMadeLaterStays) {
    // Pango starts fontconfig's loading once a process, with its first font map: the child is a
    // fresh run of this test alone, whose first map is made while threads are refused.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A lookup left waiting for a thread that never comes ends the child as a failure.
            alarm(60);
            const std::string wrong = lookUpWithThreadsRefused();
            std::fputs(wrong.c_str(), stderr);
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A pattern as pango hands it to fontconfig: the configuration's rules and defaults applied.
FcPattern* asked(const std::string& family, int weight, int slant, double size) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcPatternAddDouble(pattern, FC_SIZE, size);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, size);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::string fileOf(const FcPattern* font) {
    FcChar8* file = nullptr;
    return font && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch
               ? reinterpret_cast<char*>(file)
               : "";
}

TEST_F(FontLookupsTest, AnswersKeptFromOtherSizesAreFontconfigsOwn) {
    TextDrawing::fontMap(); // the rules in place
    FcFontSet* installed = FcConfigGetFonts(nullptr, FcSetSystem);
    ASSERT_NE(installed, nullptr);
    struct Case {
        std::string family;
        int weight;
        int slant;
    };
    const std::vector<Case> cases = {
        {"sans-serif", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"sans-serif", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
        {"DejaVu Serif", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC},
        {"serif", FC_WEIGHT_LIGHT, FC_SLANT_ROMAN},
        {"monospace", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"No Such Family", FC_WEIGHT_BLACK, FC_SLANT_OBLIQUE},
    };
    const std::size_t reusedBefore = FontLookups::answersReused();
    for (const auto& c : cases) {
        // 109 pixels: the colour emoji font's own size, where it takes another place in the sorts.
        for (double size : {9.5, 17.0, 33.25, 108.0, 109.0, 109.5}) {
            FcPattern* pattern = asked(c.family, c.weight, c.slant, size);
            FcResult result;
            FcPattern* ours = FcFontSetMatch(nullptr, &installed, 1, pattern, &result);
            FcPattern* own = FcFontMatch(nullptr, pattern, &result);
            EXPECT_TRUE(ours && own && FcPatternEqual(ours, own))
                << c.family << " at " << size << ": " << fileOf(ours) << " for " << fileOf(own);
            FcFontSet* sorted = FcFontSetSort(nullptr, &installed, 1, pattern, FcFalse, nullptr, &result);
            FcFontSet* ownSorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
            ASSERT_TRUE(sorted && ownSorted);
            ASSERT_EQ(sorted->nfont, ownSorted->nfont) << c.family << " at " << size;
            for (int i = 0; i < sorted->nfont; ++i)
                EXPECT_EQ(fileOf(sorted->fonts[i]), fileOf(ownSorted->fonts[i])) << c.family << " #" << i;
            FcFontSetDestroy(sorted);
            FcFontSetDestroy(ownSorted);
            FcPatternDestroy(ours);
            FcPatternDestroy(own);
            FcPatternDestroy(pattern);
        }
    }
    // At least each case's second size, matched and sorted, from its first. (A rule may make a
    // pattern anew at another size: Persian faces join the bold sans-serif families when large.)
    EXPECT_GE(FontLookups::answersReused() - reusedBefore, 2 * cases.size());
}

// A font of its own (never opened: fontconfig answers from its description).
FcPattern* describedFont(const std::string& file, std::optional<double> pixels) {
    FcPattern* font = FcPatternCreate();
    FcPatternAddString(font, FC_FAMILY, reinterpret_cast<const FcChar8*>("Quillora Test Face"));
    FcPatternAddString(font, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcPatternAddInteger(font, FC_INDEX, 0);
    FcPatternAddBool(font, FC_SCALABLE, !pixels);
    if (pixels) {
        FcPatternAddDouble(font, FC_SIZE, *pixels);
        FcPatternAddDouble(font, FC_PIXEL_SIZE, *pixels);
    }
    return font;
}

std::vector<std::string> filesOf(const FcFontSet* set) {
    std::vector<std::string> files;
    for (int i = 0; set && i < set->nfont; ++i)
        files.push_back(fileOf(set->fonts[i]));
    return files;
}

TEST_F(FontLookupsTest, FontsWithSizesAreAnsweredAsFontconfigWouldAtEverySize) {
    using Match = FcPattern* (*)(FcConfig*, FcFontSet**, int, FcPattern*, FcResult*);
    using Sort = FcFontSet* (*)(FcConfig*, FcFontSet**, int, FcPattern*, FcBool, FcCharSet**, FcResult*);
    const auto ownMatch = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontSetMatch"));
    const auto ownSort = reinterpret_cast<Sort>(dlsym(RTLD_NEXT, "FcFontSetSort"));
    ASSERT_TRUE(ownMatch && ownSort);
    // Each set of fonts is new to the answers kept about the one before.
    const std::vector<std::vector<std::optional<double>>> fontSets = {
        {10.0, 20.0},
        {10.0, 20.0, 40.0, std::nullopt},
        {std::nullopt},
        {std::nullopt, 15.0},
    };
    for (std::size_t set = 0; set < fontSets.size(); ++set) {
        FcFontSet* fonts = FcFontSetCreate();
        for (std::size_t i = 0; i < fontSets[set].size(); ++i)
            FcFontSetAdd(fonts, describedFont("/fonts/" + std::to_string(set) + "-" + std::to_string(i),
                                              fontSets[set][i]));
        for (double size : {10.0, 11.0, 14.0, 15.0, 16.0, 20.0, 25.0, 30.0, 31.0, 45.0, 12.0}) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Quillora Test Face"));
            FcPatternAddDouble(pattern, FC_SIZE, size);
            FcPatternAddDouble(pattern, FC_PIXEL_SIZE, size);
            FcResult result;
            FcPattern* ours = FcFontSetMatch(nullptr, &fonts, 1, pattern, &result);
            FcPattern* own = ownMatch(nullptr, &fonts, 1, pattern, &result);
            EXPECT_EQ(fileOf(ours), fileOf(own)) << "fonts " << set << " at " << size;
            FcFontSet* sorted = FcFontSetSort(nullptr, &fonts, 1, pattern, FcFalse, nullptr, &result);
            FcFontSet* ownSorted = ownSort(nullptr, &fonts, 1, pattern, FcFalse, nullptr, &result);
            EXPECT_EQ(filesOf(sorted), filesOf(ownSorted)) << "fonts " << set << " at " << size;
            FcFontSetDestroy(sorted);
            FcFontSetDestroy(ownSorted);
            FcPatternDestroy(ours);
            FcPatternDestroy(own);
            FcPatternDestroy(pattern);
        }
        FcFontSetDestroy(fonts);
    }
}

} // namespace
