// How a person names a control (exact label, blanks ignored, a unique start), the heading-led
// press, states kept by place and type across a row that comes and goes, our own modifiers, and
// the names views are described by.

#include <string>
#include <vector>

#include "platform/swiftui/ViewHost.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/PlatformTest.h"

using namespace platform::swiftui;
using quillora::test::PlatformTest;

namespace {

// One stateful row whose label and buttons both carry its name, so two rows can sit side by side
// and be pressed apart; the place test relies on a press through the captured copy showing up in
// the next body.
struct Choice {
    std::string name;
    State<std::string> picked{"none"};
    // Hands the host references to the view's states; the place tests expect them kept by place
    // and type, not by this value.
    auto states() { return std::tie(picked); }
    AnyView body() const {
        auto self = *this;
        return HStack({Text(name + ": " + picked.get()),
                       Button(name + " A", [self] { self.picked.set("A"); }),
                       Button(name + " B", [self] { self.picked.set("B"); })});
    }
};

// A row that comes and goes before two stateful rows, as a form's photo row does.
struct Form {
    // Starts false, so the Photo row is absent until the first Toggle.
    State<bool> showRow{false};
    AnyView body() const {
        auto self = *this;
        // The If row sits before both Choice rows, so showing or hiding it moves them along by one
        // unless state follows them rather than their index.
        return VStack({If(showRow.get(), Text("Photo")), Choice{"first"}, Choice{"second"},
                       Button("Toggle", [self] { self.showRow.set(!self.showRow.get()); })});
    }
};

// Another view type at the same place starts with its own states.
struct Other {
    // Starts at a value unlike Choice's "none", so the swap test can tell whose state the view at
    // that place received.
    State<std::string> picked{"fresh"};
    auto states() { return std::tie(picked); }
    AnyView body() const { return Text("other " + picked.get()); }
};
struct Swap {
    State<bool> other{false};
    AnyView body() const {
        auto self = *this;
        // Both branches occupy the same place in the stack; only the view type differs.
        return VStack({other.get() ? AnyView(Other{}) : AnyView(Choice{"c"}),
                       Button("Swap", [self] { self.other.set(!self.other.get()); })});
    }
};

// A modifier whose body reads the environment where it is applied and adds "darkHere" only under
// the dark scheme.
struct Scheme {
    AnyView body(AnyView content) const {
        return environment().colorScheme == ColorScheme::dark ? content.modifier("darkHere") : content;
    }
};

// A shape of our own.
struct Notch {
    // A line from the rect's origin to its far corner; the description test only needs the type's
    // name.
    Path path(platform::CGRect r) const {
        Path p;
        p.moveTo(r.origin);
        p.addLine({r.maxX(), r.maxY()});
        return p;
    }
};

class LookupAndPlaceTest : public PlatformTest {};

TEST_F(LookupAndPlaceTest, ControlsAreFoundExactlyThenWithoutBlanksThenByAUniqueStart) {
    int pressed = 0;
    std::string last;
    // Each action counts itself and records its tag; the tag is captured by value because the
    // action outlives the call to tap.
    auto tap = [&](std::string name) { return [&, name] { ++pressed, last = name; }; };
    auto host =
        ViewHost::make(VStack({Button("Font Type : Body ", tap("type")), Button("Font Size", tap("size")),
                               Button("Font Size : Body", tap("sizebody")), Button(" Save ", tap("save")),
                               Button("Share", tap("share1")), Button("Share", tap("share2"))}));
    // "Font Size" is also the start of "Font Size : Body", but an exact label is tried first.
    ASSERT_TRUE(host->press("Font Size"));
    EXPECT_EQ(last, "size") << "an exact label wins over a longer one that starts the same";
    // Matches "Font Type : Body " only once the trailing blank is ignored.
    ASSERT_TRUE(host->press("Font Type : Body"));
    EXPECT_EQ(last, "type");
    ASSERT_TRUE(host->press("Save"));
    EXPECT_EQ(last, "save");
    ASSERT_TRUE(host->press("Font Ty"));
    EXPECT_EQ(last, "type");
    // A start shared by three labels is refused and runs nothing; the error quotes labels as
    // written, trailing blank included.
    EXPECT_FALSE(host->press("Font"));
    EXPECT_EQ(host->lastError(),
              "3 buttons whose label starts with \"Font\": \"Font Type : Body \", \"Font Size\", "
              "\"Font Size : Body\"");
    // Two exact matches are refused too: exactness does not break a tie.
    EXPECT_FALSE(host->press("Share"));
    EXPECT_EQ(host->lastError(), "2 buttons labelled \"Share\": \"Share\", \"Share\"");
    EXPECT_FALSE(host->press("Print"));
    EXPECT_EQ(host->lastError(), "no button labelled \"Print\"");
    // Four successful presses; none of the three refused ones ran an action.
    EXPECT_EQ(pressed, 4);
}

TEST_F(LookupAndPlaceTest, PressAfterTakesTheFirstMatchingButtonUnderTheHeading) {
    std::vector<std::string> told;
    auto option = [&](std::string tag, std::string label) {
        return Button(label, [&, tag] { told.push_back(tag); });
    };
    // The body heading carries a trailing blank, and two headings begin "Font Size", so lookup by
    // start is tested here as well.
    auto host = ViewHost::make(VStack({Text("Font Size : Name"),
                                       HStack({option("name small", "Small"), option("name large", "Large")}),
                                       Text("Font Size : Body "), HStack({option("body small", "Small")}),
                                       Text("Colour"), HStack({option("red", "Red")})}));
    ASSERT_TRUE(host->pressAfter("Font Size : Body", "Small"));
    ASSERT_TRUE(host->pressAfter("Font Size : Name", "Small"));
    // Red lies under the later Colour heading, yet it is the first Red anywhere after the Name
    // heading, so the search runs past later headings.
    ASSERT_TRUE(host->pressAfter("Font Size : Name", "Red")) << "the first such button after the heading";
    EXPECT_EQ(told, (std::vector<std::string>{"body small", "name small", "red"}));
    // "Font Size" starts two headings, so it names none.
    EXPECT_FALSE(host->pressAfter("Font Size", "Small"));
    EXPECT_NE(host->lastError().find("2 headings"), std::string::npos) << host->lastError();
    EXPECT_FALSE(host->pressAfter("Colour", "Small"));
    // The Small buttons before the heading do not count.
    EXPECT_EQ(host->lastError(), "no button \"Small\" under \"Colour\"");
}

TEST_F(LookupAndPlaceTest, ARowThatComesAndGoesHandsNoStateToTheRowsAfterIt) {
    auto host = ViewHost::make(Form{});
    // Sets both rows' states before the Photo row ever appears.
    ASSERT_TRUE(host->press("first A"));
    ASSERT_TRUE(host->press("second B"));
    // i = 0 shows Photo, 1 hides it, 2 shows it again; each time both rows must keep A and B.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(host->press("Toggle"));
        EXPECT_NE(host->tree().findText("first: A"), nullptr) << i;
        EXPECT_NE(host->tree().findText("second: B"), nullptr) << i;
        EXPECT_EQ(host->tree().findText("Photo") != nullptr, i % 2 == 0);
    }

    auto swap = ViewHost::make(Swap{});
    ASSERT_TRUE(swap->press("c A"));
    ASSERT_TRUE(swap->press("Swap"));
    // The new type at that place starts with its own "fresh", not Choice's "A".
    EXPECT_NE(swap->tree().findText("other fresh"), nullptr) << "a string state of another view type";
    ASSERT_TRUE(swap->press("Swap"));
    // Back again, Choice reads "none": its state went when it left the tree.
    EXPECT_NE(swap->tree().findText("c: none"), nullptr) << "its own state went when it left the tree";
}

TEST_F(LookupAndPlaceTest, ModifiersOfOurOwnReadTheEnvironmentOfTheirPlace) {
    // Only the inner stack sets the dark scheme, so the same modifier differs by place.
    auto host =
        ViewHost::make(VStack({Text("outer").modifier(Scheme{}),
                               VStack({Text("inner").modifier(Scheme{})}).colorScheme(ColorScheme::dark)}));
    EXPECT_EQ(host->tree().findText("outer")->modifier("darkHere"), nullptr);
    EXPECT_NE(host->tree().findText("inner")->modifier("darkHere"), nullptr);

    // Recorded modifiers and an image already loaded.
    const auto photo = home / "p.png";
    // The file holds no image data; the node records only the path.
    quillora::test::writeFile(photo, "not decoded until drawn");
    auto image = std::make_shared<const platform::UIImage>("p.png", photo);
    auto shown = ViewHost::make(Image(image)
                                    .resizable()
                                    .aspectRatio(ContentMode::fit)
                                    .border(Color::black(), 0.5)
                                    .animation(Animation::linear()));
    const Node& node = shown->tree();
    // The node keeps the very image pointer it was given.
    EXPECT_EQ(node.uiImage, image);
    EXPECT_EQ(node.textProp("path"), photo.string());
    EXPECT_EQ(node.modifier("aspectRatio")->text("contentMode"), "fit");
    EXPECT_EQ(node.modifier("border")->number("width"), 0.5);
    EXPECT_EQ(node.modifier("animation")->text("curve"), "linear");
    // A null image builds an empty view.
    EXPECT_EQ(ViewHost::make(Image(std::shared_ptr<const platform::UIImage>()))->tree().kind,
              ViewKind::emptyView);
}

// Scripts read a screen by the names its views print. The platform's views print their kind's
// name; shapes and composite views their type's. A composite named like a platform view (Form)
// stays a composite, which is what finding and laying out go by.
TEST_F(LookupAndPlaceTest, EveryViewIsDescribedByItsKindOrItsTypesName) {
    // Constant bindings: the cases only need something to bind to.
    auto text = Binding<std::string>::constant("");
    auto on = Binding<bool>::constant(false);
    const struct {
        AnyView view;
        ViewKind kind;
        std::string name;
    } cases[] = {
        {VStack({}), ViewKind::vStack, "VStack"},
        {HStack({}), ViewKind::hStack, "HStack"},
        {ZStack({}), ViewKind::zStack, "ZStack"},
        {Group({}), ViewKind::group, "Group"},
        {List({}), ViewKind::list, "List"},
        {ScrollView(Text("a")), ViewKind::scrollView, "ScrollView"},
        {Text("a"), ViewKind::text, "Text"},
        {Image::system("photo"), ViewKind::image, "Image"},
        {AnyView(Color::black()), ViewKind::color, "Color"},
        {LinearGradient({Color::black()}, "leading", "trailing"), ViewKind::linearGradient, "LinearGradient"},
        {Divider(), ViewKind::divider, "Divider"},
        {Spacer(), ViewKind::spacer, "Spacer"},
        {EmptyView(), ViewKind::emptyView, "EmptyView"},
        {Button("a", [] {}), ViewKind::button, "Button"},
        {TextField("a", text), ViewKind::textField, "TextField"},
        {TextEditor(text, "a"), ViewKind::textEditor, "TextEditor"},
        {Toggle("a", on), ViewKind::toggle, "Toggle"},
        {Stepper(
             Text("a"), [] {}, [] {}),
         ViewKind::stepper, "Stepper"},
        {Picker("a", text, {"b"}), ViewKind::picker, "Picker"},
        {Circle(), ViewKind::shape, "Circle"},
        {RoundedRectangle(4), ViewKind::shape, "RoundedRectangle"},
        {Notch{}, ViewKind::shape, "Notch"},
        {Form{}, ViewKind::composite, "Form"},
    };
    for (const auto& c : cases) {
        auto host = ViewHost::make(c.view);
        const std::string described = host->describe();
        // The name is the description up to its first parenthesis, blank or newline; with none of
        // these, substr takes the whole string.
        EXPECT_EQ(described.substr(0, described.find_first_of("( \n")), c.name);
        EXPECT_EQ(host->tree().kind, c.kind) << c.name;
        // Not even Form yields a form node: a composite keeps its kind whatever its name.
        EXPECT_EQ(host->tree().findKind(ViewKind::form), nullptr) << c.name;
    }
}

} // namespace
