/*
 * Tests the highlighted transcript text and the analysis screen that is built from stored
 * defaults, and checks how the gradient button styles behave while pressed. The `marked` helpers
 * turn styled text runs into plain strings, with each red run in brackets, so that expected
 * results read as one line. `AnalysisScreenTest` hands each test the shared defaults, which are
 * written before a `SwiftUIView` is hosted. `StyleRow` puts the four gradient styles side by side,
 * so that one test can read their modifiers and another can render them with cairo and sample
 * pixels.
 */
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/GradientButtonStyle.h"
#include "analysis/HighlightedText.h"
#include "analysis/SwiftUIView.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/swiftui/TextSetter.h"
#include "platform/swiftui/UIHostingController.h"
#include "platform/swiftui/ViewHost.h"
#include "platform/swiftui/ViewLayout.h"
#include "platform/swiftui/ViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/PlatformTest.h"

using namespace platform::swiftui;
using platform::StringArray;
using quillora::HighlightedText;
using quillora::SwiftUIView;
using quillora::test::PlatformTest;

namespace {

// Each run as "text" or "[text]" when red.
std::string marked(const std::vector<TextRun>& runs) {
    // Joins all runs in order and brackets the ones coloured red. The expectation also fails any
    // run that carries a colour other than red.
    std::string out;
    for (const TextRun& r : runs) {
        bool red = r.color && r.color->name == "red";
        out += red ? "[" + r.text + "]" : r.text;
        EXPECT_TRUE(red || !r.color) << "unmarked text keeps the default colour";
    }
    return out;
}

// Builds a `HighlightedText` for the pair and reads the runs of its body, so each check is one
// string comparison.
std::string marked(const std::string& text, const std::string& term) {
    return marked(HighlightedText{text, term}.body().runs());
}

// Each test writes the keys the screen reads through `defaults` before it builds the screen.
class AnalysisScreenTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        defaults = platform::NSUserDefaults::standardUserDefaults();
    }
    std::shared_ptr<platform::NSUserDefaults> defaults;
};

// Four buttons in one `HStack`, one for each gradient style. The layout and pixel test relies on
// their left-to-right order: Left, Pronoun, Verb, Noun.
struct StyleRow {
    AnyView body() const {
        return HStack({Button(Text("Left"), [] {}).buttonStyle(quillora::GradientButtonStyle{}),
                       Button(Text("Pronoun"), [] {}).buttonStyle(quillora::GradientButtonStyleRed{}),
                       Button(Text("Verb"), [] {}).buttonStyle(quillora::GradientButtonStylePink{}),
                       Button(Text("Noun"), [] {}).buttonStyle(quillora::GradientButtonStyleBlue{})});
    }
};

} // namespace

// The term matches anywhere and ignores case. An empty term or an empty text gives no brackets,
// and back-to-back matches such as "hehe" give two adjacent marks.
TEST(HighlightedTextTest, MarksEveryMatchAndShowsTheTextExactlyAsItIs) {
    EXPECT_EQ(marked("The hen", "he"), "T[he] [he]n") << "matches inside words too";
    EXPECT_EQ(marked("The hen", "the"), "[The] hen") << "case is ignored";
    EXPECT_EQ(marked("The hen", ""), "The hen");
    EXPECT_EQ(marked("", "he"), "");
    EXPECT_EQ(marked("hehe", "he"), "[he][he]");

    // Angle brackets and marker-like words are ordinary text.
    EXPECT_EQ(marked(">quote and a<SPLIT>marker", "and"), ">quote [and] a<SPLIT>marker");
    // Only the last "or" is marked, because the angle brackets and "<SPLIT>" are plain text and do
    // not end or split the search.
    EXPECT_EQ(marked("> and <SPLIT>> or", "or"), "> and <SPLIT>> [or]");
    EXPECT_EQ(marked("a<SPLIT>b", "<SPLIT>"), "a[<SPLIT>]b");

    // Ranges are in bytes of the UTF-8 text and never split a character.
    EXPECT_EQ(marked("Ça coûte ÇA", "ça"), "[Ça] coûte [ÇA]");
    auto ranges = HighlightedText::matchRanges("Ça coûte ÇA", "ça");
    ASSERT_EQ(ranges.size(), 2u);
    // The first range starts at byte 0 and spans three bytes, two for "Ç" and one for "a", so it
    // ends on a character boundary.
    EXPECT_EQ(ranges[0], (std::pair<std::size_t, std::size_t>{0, 3}));
    // The first "cafe" is followed by more bytes and stays unmarked, while the standalone second
    // one is marked.
    EXPECT_EQ(marked("cafe\xCC\x81 cafe", "cafe"), "cafe\xCC\x81 [cafe]");
}

// The stored adjective value is a string, not a list, so no adjective words appear. The verb
// counter is never written, so the Verb wedge reads 0.0 even though two verb words are stored. The
// wedge values come from the counters, not from the lengths of the lists.
TEST_F(AnalysisScreenTest, BuiltFromTheStoredListsAndCounters) {
    defaults->setObject_forKey("The hen ran and the hen sat.", "saveclipBoardText");
    defaults->setObject_forKey(StringArray{"ran", "sat"}, "savedarrayverb");
    defaults->setObject_forKey(StringArray{"hen"}, "savedarraynoun");
    defaults->setObject_forKey("not a list", "savedarrayadjective");
    defaults->setInteger_forKey(7, "totalnouncount");
    defaults->setInteger_forKey(12, "totalwordcount");

    auto host = ViewHost::make(SwiftUIView());
    const Node& tree = host->tree();
    for (const char* legend : {"Verb", "Noun", "Pronoun", "Adjective", "Time(sec)", "Words"})
        EXPECT_NE(tree.findText(legend), nullptr) << legend;
    for (const char* label : {"cancel", "Verb", "Noun", "Adjective", "Pronoun", "ran", "sat", "hen"})
        EXPECT_NE(tree.findControl(label), nullptr) << label;
    std::vector<std::string> wedges;
    // Each wedge's accessibility label and value are joined, as in "Noun 7.0", so the order and
    // the counts can be checked together.
    for (const Node* w : tree.findAllType("PieChartCell"))
        wedges.push_back(*w->modifier("accessibilityLabel")->text("label") + " " +
                         *w->modifier("accessibilityValue")->text("value"));
    EXPECT_EQ(wedges, (std::vector<std::string>{"Verb 0.0", "Noun 7.0", "Pronoun 0.0", "Adjective 0.0",
                                                "Time(sec) 0.0", "Words 12.0"}))
        << "the screen read as text tells each wedge's count";
    EXPECT_EQ(tree.findControl("Search Term")->getText(), "");
    // The search field starts empty, so the transcript is shown with no marks.
    EXPECT_EQ(marked(tree.findType("HighlightedText")->children.at(0)->runs), "The hen ran and the hen sat.");

    // A word button fills the search field and the transcript shows its matches at once.
    ASSERT_TRUE(host->press("hen"));
    EXPECT_EQ(host->tree().findControl("Search Term")->getText(), "hen");
    EXPECT_EQ(marked(host->tree().findType("HighlightedText")->children.at(0)->runs),
              "The [hen] ran and the [hen] sat.");
    EXPECT_TRUE(consoleHas("Button pressed"));
    EXPECT_TRUE(consoleHas("Button value hen"));
    // Typing "THE" marks both "The" and "the", because matching ignores case.
    ASSERT_TRUE(host->edit("Search Term", "THE"));
    EXPECT_EQ(marked(host->tree().findType("HighlightedText")->children.at(0)->runs),
              "[The] hen ran and [the] hen sat.");

    // The noun wedge reports its count beside the donut; a second tap clears it.
    const Node* noun = host->tree().findAllType("PieChartCell").at(1);
    ASSERT_TRUE(host->tap(*noun));
    EXPECT_NE(host->tree().findText(" Noun\n: 7.0"), nullptr) << host->describe();
    // For the second tap, the wedge is looked up again in the tree as it stands after the first
    // tap.
    ASSERT_TRUE(host->tap(*host->tree().findAllType("PieChartCell").at(1)));
    EXPECT_EQ(host->tree().findText("Noun\n"), nullptr);

    ASSERT_TRUE(host->press("Adjective"));
    EXPECT_TRUE(consoleHas("Adjective pressed "));
}

// The hosting controller is presented from `screen`, and `presentingVC` is set to `screen`, so
// Cancel has a presenter to dismiss. `runUntilIdle` lets the presentation and the dismissal finish
// before `presentedViewController` is checked.
TEST_F(AnalysisScreenTest, CancelDismissesThePresentedScreenOnly) {
    auto window = std::make_shared<platform::UIWindow>();
    auto screen = std::make_shared<platform::UIViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();

    SwiftUIView view;
    view.presentingVC = screen;
    auto hosting = std::make_shared<UIHostingController>(view);
    screen->presentViewController_animated_completion(hosting, true, nullptr);
    runUntilIdle();
    ASSERT_EQ(screen->presentedViewController(), hosting);
    ASSERT_TRUE(hosting->host()->press("cancel"));
    runUntilIdle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(consoleHas("cancel pressed "));

    // Embedded, with no presenter, Cancel only prints.
    auto embedded = ViewHost::make(SwiftUIView());
    // With no `presentingVC`, pressing Cancel still succeeds and there is nothing to dismiss.
    EXPECT_TRUE(embedded->press("cancel"));
}

// Each style lists its modifiers in the same order and ends with a fixed 100 by 50 frame. Pressing
// sets the scale to 1.3 on the pressed button only, and releasing sets it back to 1.0. The frame
// width stays 100 while pressed.
TEST_F(AnalysisScreenTest, GradientStylesGrowWhilePressedWithinAFixedSlot) {
    auto host = ViewHost::make(StyleRow{});
    auto body = [&](const char* label) { return host->tree().findControl(label)->children.at(0).get(); };
    const std::pair<const char*, std::pair<const char*, const char*>> styles[] = {
        {"Left", {"red", "orange"}},
        {"Pronoun", {"yellow", "orange"}},
        {"Verb", {"purple", "pink"}},
        {"Noun", {"blue", "purple"}}};
    for (const auto& [label, colours] : styles) {
        const Node* b = body(label);
        std::vector<std::string> order;
        for (const Modifier& m : b->modifiers)
            order.push_back(m.name);
        EXPECT_EQ(order, (std::vector<std::string>{"foregroundColor", "padding", "background", "clipShape",
                                                   "scaleEffect", "frame"}))
            << "the frame comes after the scale, so neighbours keep their place";
        EXPECT_EQ(b->foregroundColor()->name, "white");
        EXPECT_EQ(b->modifier("frame")->number("width"), 100);
        EXPECT_EQ(b->modifier("frame")->number("height"), 50);
        const Node* gradient = b->modifier("background")->content.at(0).get();
        EXPECT_NE(gradient->describe().find(colours.first), std::string::npos) << gradient->describe();
        EXPECT_NE(gradient->describe().find(colours.second), std::string::npos);
        EXPECT_EQ(b->modifier("scaleEffect")->number("x"), 1.0);
    }
    ASSERT_TRUE(host->pressDown("Verb"));
    EXPECT_EQ(body("Verb")->modifier("scaleEffect")->number("x"), 1.3);
    EXPECT_EQ(body("Verb")->modifier("scaleEffect")->number("y"), 1.3);
    EXPECT_EQ(body("Noun")->modifier("scaleEffect")->number("x"), 1.0);
    EXPECT_EQ(body("Verb")->modifier("frame")->number("width"), 100);
    ASSERT_TRUE(host->pressUp("Verb"));
    EXPECT_EQ(body("Verb")->modifier("scaleEffect")->number("x"), 1.0);
}

// Renders the row into a 400 by 100 image and checks one pixel. The slots of all four buttons stay
// the same while Verb is held down, but the pixel goes from white to coloured.
TEST_F(AnalysisScreenTest, APressedStyledButtonIsDrawnLargerAboutItsCentreWhileItsNeighboursStay) {
    auto host = ViewHost::make(StyleRow{});
    TextSetter text;
    ViewRenderer renderer(text);
    auto slots = [&] {
        ViewLayout layout(host->tree(), {400, 100}, text);
        std::vector<platform::CGRect> frames;
        for (const char* label : {"Left", "Pronoun", "Verb", "Noun"})
            frames.push_back(layout.outerBox(host->tree().findControl(label)->path)->frame);
        return frames;
    };
    // What is drawn at a point of a 400x100 picture of the row.
    auto pixel = [&](platform::CGPoint p) {
        ViewLayout layout(host->tree(), {400, 100}, text);
        // The surface is painted white first, so a background pixel reads as 0xffffff.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 100);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        renderer.draw(cr, layout);
        cairo_destroy(cr);
        // The flush comes before the pixel data is read. The row starts at `y` times the stride in
        // bytes, and `x` then counts whole 32-bit pixels.
        cairo_surface_flush(surface);
        auto value = reinterpret_cast<const std::uint32_t*>(
            cairo_image_surface_get_data(surface) +
            static_cast<int>(p.y) * cairo_image_surface_get_stride(surface))[static_cast<int>(p.x)];
        cairo_surface_destroy(surface);
        // The mask drops the alpha byte of the ARGB32 pixel and keeps only red, green and blue.
        return value & 0xffffff;
    };
    auto before = slots();
    for (const auto& f : before)
        EXPECT_EQ(f.size, platform::CGSize(100, 50)) << "every styled button takes a 100 by 50 slot";
    platform::CGRect verb = before[2];
    // Above the coloured area of the label and its padding, inside the area 1.3 times as large.
    platform::CGPoint justAbove{verb.midX(), verb.midY() - 31};
    EXPECT_EQ(pixel(justAbove), 0xffffffu);
    ASSERT_TRUE(host->pressDown("Verb"));
    EXPECT_EQ(slots(), before) << "the neighbours keep their place";
    EXPECT_NE(pixel(justAbove), 0xffffffu) << "the pressed button is drawn larger";
    ASSERT_TRUE(host->pressUp("Verb"));
    EXPECT_EQ(pixel(justAbove), 0xffffffu);
}
