/*
 * Turns declarative views into Node trees. Each view's Impl builds a node at the path its
 * BuildContext gives. Primitives copy their properties, build their children at child(i) paths,
 * then run an optional setup step. A modifier first builds the view it wraps, with a changed
 * environment if it has one. It then appends a Modifier record to that node, along with any
 * content views built at paths of their own. A thread-local pointer to the build in progress lets
 * environment() and composite views read the context without it being passed down.
 */
#include "platform/swiftui/View.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/uikit/UIImage.h"

namespace platform::swiftui {

namespace detail {
namespace {
// One pointer per thread, so builds on separate threads never see each other's context. It only
// points at a BuildContext, so that context must outlive the scope that set it.
thread_local const BuildContext* current = nullptr;
} // namespace

// Scopes nest: each one saves the pointer it replaces and restores it when it ends. With scope A
// open, opening B and then closing it leaves the pointer on A again.
BuildScope::BuildScope(const BuildContext& ctx) : previous_(current) {
    current = &ctx;
}
BuildScope::~BuildScope() {
    current = previous_;
}
const BuildContext* currentBuild() {
    return current;
}

// __cxa_demangle returns a malloc'd buffer and status 0 on success. On any failure the mangled
// name is returned unchanged. free is safe here even when out is null.
std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && out ? out : name;
    std::free(out);
    return result;
}

// The node's enabled flag is copied from the environment at build time. This is how a disabled()
// further out reaches every node built beneath it.
NodePtr makeNode(ViewKind kind, const BuildContext& ctx, std::string typeName) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->typeName = std::move(typeName);
    node->path = ctx.path;
    node->enabled = ctx.env.isEnabled;
    return node;
}
} // namespace detail

// Outside any build scope, this returns a static default environment. Inside one, it returns a
// reference into the current BuildContext, which is only valid while that scope lasts.
const EnvironmentValues& environment() {
    static const EnvironmentValues defaults;
    const BuildContext* ctx = detail::currentBuild();
    return ctx ? ctx->env : defaults;
}

// Path "0" with index 2 gives "0/2". sub appends its suffix as is.
BuildContext BuildContext::child(std::size_t index) const {
    return sub("/" + std::to_string(index));
}

BuildContext BuildContext::sub(const std::string& suffix) const {
    BuildContext c = *this;
    c.path += suffix;
    return c;
}

namespace {
// The return after the switch covers values that match no enumerator.
const char* alignmentName(Alignment a) {
    switch (a) {
    case Alignment::center:
        return "center";
    case Alignment::leading:
        return "leading";
    case Alignment::trailing:
        return "trailing";
    case Alignment::top:
        return "top";
    case Alignment::bottom:
        return "bottom";
    }
    return "center";
}

// A primitive view: a node of a kind with fixed properties and child views, finished by `setup`.
class Primitive : public AnyView::Impl {
public:
    using Setup = std::function<void(Node&, const BuildContext&)>;
    Primitive(ViewKind kind, Args props, std::vector<AnyView> children, Setup setup = {})
        : kind_(kind), props_(std::move(props)), children_(std::move(children)), setup_(std::move(setup)) {}

    // Children are built before setup_ runs, so setup can read them; Stepper's setup reads its
    // label's text this way.
    NodePtr build(const BuildContext& ctx) const override {
        NodePtr node = detail::makeNode(kind_, ctx);
        node->props = props_;
        for (std::size_t i = 0; i < children_.size(); ++i)
            node->children.push_back(children_[i].build(ctx.child(i)));
        if (setup_) setup_(*node, ctx);
        return node;
    }

private:
    ViewKind kind_;
    Args props_;
    std::vector<AnyView> children_;
    Setup setup_;
};

AnyView primitive(ViewKind kind, Args props = {}, std::vector<AnyView> children = {},
                  Primitive::Setup setup = {}) {
    return AnyView(
        std::make_shared<Primitive>(kind, std::move(props), std::move(children), std::move(setup)));
}

class Modified : public AnyView::Impl {
public:
    Modified(AnyView inner, Modifier m, std::vector<AnyView> content,
             std::function<void(EnvironmentValues&)> env)
        : inner_(std::move(inner)), modifier_(std::move(m)), content_(std::move(content)),
          env_(std::move(env)) {}

    // env_ changes only the wrapped view's context. Content views such as a background or overlay
    // are built from the original ctx, so they do not see this modifier's own environment change.
    // The prefix counts the modifiers already on the node, so repeated modifiers get separate
    // paths. For Text at "0" with .padding().background(v), padding is recorded first. The
    // background's content is then built at "0/background1.0".
    NodePtr build(const BuildContext& ctx) const override {
        BuildContext inner = ctx;
        if (env_) env_(inner.env);
        NodePtr node = inner_.build(inner);
        Modifier m = modifier_;
        std::string prefix = "/" + m.name + std::to_string(node->modifiers.size()) + ".";
        for (std::size_t i = 0; i < content_.size(); ++i)
            m.content.push_back(content_[i].build(ctx.sub(prefix + std::to_string(i))));
        node->modifiers.push_back(std::move(m));
        return node;
    }

private:
    AnyView inner_;
    Modifier modifier_;
    std::vector<AnyView> content_;
    std::function<void(EnvironmentValues&)> env_;
};

class TextImpl : public AnyView::Impl {
public:
    explicit TextImpl(std::vector<TextRun> runs) : runs_(std::move(runs)) {}
    // The node carries the runs themselves; no children are built.
    NodePtr build(const BuildContext& ctx) const override {
        NodePtr node = detail::makeNode(ViewKind::text, ctx);
        node->runs = runs_;
        return node;
    }

private:
    std::vector<TextRun> runs_;
};

class ButtonImpl : public AnyView::Impl {
public:
    ButtonImpl(AnyView label, std::function<void()> action)
        : label_(std::move(label)), action_(std::move(action)) {}
    NodePtr build(const BuildContext& ctx) const override;

private:
    AnyView label_;
    std::function<void()> action_;
};

// The shape's own name replaces the empty type name that makeNode sets. The path function is
// stored and is only called later, with the rect the shape is given.
AnyView shape(std::string typeName, Args props, std::function<Path(CGRect)> makePath) {
    return primitive(ViewKind::shape, std::move(props), {},
                     [typeName = std::move(typeName), makePath](Node& n, const BuildContext&) {
                         n.typeName = typeName;
                         n.shapePath = makePath;
                     });
}

// The radius is clamped to half the smaller side: a 100×40 rect with radius 30 uses 20. The path
// starts on the top edge just past the top-left corner. Each edge is a line, and each corner is a
// quarter arc between the angles 270/0, 0/90, 90/180 and 180/270.
Path roundedRectPath(CGRect r, double radius) {
    Path p;
    double rad = std::min({radius, r.width() / 2, r.height() / 2});
    Angle a0 = Angle::degrees(0), a90 = Angle::degrees(90), a180 = Angle::degrees(180),
          a270 = Angle::degrees(270);
    p.moveTo({r.minX() + rad, r.minY()});
    p.addLine({r.maxX() - rad, r.minY()});
    p.addArc({r.maxX() - rad, r.minY() + rad}, rad, a270, a0, false);
    p.addLine({r.maxX(), r.maxY() - rad});
    p.addArc({r.maxX() - rad, r.maxY() - rad}, rad, a0, a90, false);
    p.addLine({r.minX() + rad, r.maxY()});
    p.addArc({r.minX() + rad, r.maxY() - rad}, rad, a90, a180, false);
    p.addLine({r.minX(), r.minY() + rad});
    p.addArc({r.minX() + rad, r.minY() + rad}, rad, a180, a270, false);
    p.closeSubpath();
    return p;
}
} // namespace

namespace detail {
bool isPressed(const BuildContext& ctx); // kept by the host (ViewHost.cpp)
}

// The label stands at child(0) whether or not a style applies. The style is read from this
// button's environment and removed from its label's environment, so buttons nested in the label
// build plain. With a style, makeBody receives the unbuilt label and the pressed flag, and its
// result is built in the label's place.
NodePtr ButtonImpl::build(const BuildContext& ctx) const {
    NodePtr node = detail::makeNode(ViewKind::button, ctx);
    BuildContext labelCtx = ctx.child(0);
    auto style = ctx.env.buttonStyle;
    // A style applies to this button only, not to buttons inside its label.
    labelCtx.env.buttonStyle = nullptr;
    if (style) {
        ButtonStyleConfiguration config{label_, detail::isPressed(ctx)};
        node->children.push_back(style->makeBody(config).build(labelCtx));
    } else {
        node->children.push_back(label_.build(labelCtx));
    }
    node->action = action_;
    return node;
}

// Delegating to EmptyView means a default AnyView always has an Impl to build.
AnyView::AnyView() : AnyView(EmptyView()) {}

AnyView::AnyView(const Color& color) : AnyView(primitive(ViewKind::color, {{"color", color}})) {}

// The wrapper keeps a copy of this AnyView, which shares the same Impl through its shared_ptr.
AnyView AnyView::modified(Modifier m, std::vector<AnyView> content,
                          std::function<void(EnvironmentValues&)> env) const {
    return AnyView(std::make_shared<Modified>(*this, std::move(m), std::move(content), std::move(env)));
}

AnyView AnyView::modifier(std::string name, Args args) const {
    return modified(Modifier{std::move(name), std::move(args), {}, {}, {}});
}

AnyView AnyView::font(const Font& f) const {
    return modifier("font", {{"font", f}});
}
AnyView AnyView::foregroundColor(const Color& c) const {
    return modifier("foregroundColor", {{"color", c}});
}
AnyView AnyView::background(const AnyView& view) const {
    return modified(Modifier{"background", {}, {}, {}, {}}, {view});
}
AnyView AnyView::padding(double length) const {
    return modifier("padding", {{"length", length}});
}
AnyView AnyView::padding(const EdgeInsets& in) const {
    return modifier(
        "padding",
        {{"top", in.top}, {"leading", in.leading}, {"bottom", in.bottom}, {"trailing", in.trailing}});
}
AnyView AnyView::frame(double width, double height) const {
    return frame(FrameOptions{width, height, {}, {}, {}, {}});
}
// Only the options that are set become arguments, always in this order. frame(10, 20) records just
// width and height.
AnyView AnyView::frame(const FrameOptions& o) const {
    Args args;
    auto add = [&](const char* key, const std::optional<double>& v) {
        if (v) args.emplace_back(key, *v);
    };
    add("width", o.width);
    add("height", o.height);
    add("minWidth", o.minWidth);
    add("maxWidth", o.maxWidth);
    add("minHeight", o.minHeight);
    add("maxHeight", o.maxHeight);
    return modifier("frame", std::move(args));
}
AnyView AnyView::cornerRadius(double r) const {
    return modifier("cornerRadius", {{"radius", r}});
}
AnyView AnyView::clipShape(const AnyView& s) const {
    return modified(Modifier{"clipShape", {}, {}, {}, {}}, {s});
}
AnyView AnyView::shadow(const Color& c, double radius, double x, double y) const {
    return modifier("shadow", {{"color", c}, {"radius", radius}, {"x", x}, {"y", y}});
}
// One factor is recorded for both axes, anchored at the centre.
AnyView AnyView::scaleEffect(double s) const {
    return modifier("scaleEffect", {{"x", s}, {"y", s}, {"anchor", std::string("center")}});
}
AnyView AnyView::opacity(double v) const {
    return modifier("opacity", {{"value", v}});
}
AnyView AnyView::overlay(const AnyView& view) const {
    return modified(Modifier{"overlay", {}, {}, {}, {}}, {view});
}
AnyView AnyView::fill(const Color& c) const {
    return modifier("fill", {{"color", c}});
}
AnyView AnyView::stroke(const Color& c, double w) const {
    return modifier("stroke", {{"color", c}, {"lineWidth", w}});
}
AnyView AnyView::resizable() const {
    return modifier("resizable");
}
AnyView AnyView::aspectRatio(ContentMode mode) const {
    return modifier("aspectRatio", {{"contentMode", std::string(mode == ContentMode::fit ? "fit" : "fill")}});
}
AnyView AnyView::border(const Color& c, double width) const {
    return modifier("border", {{"color", c}, {"width", width}});
}
AnyView AnyView::animation(const Animation& a) const {
    return modifier("animation", {{"curve", a.curve}, {"duration", a.duration}});
}
AnyView AnyView::colorInvert() const {
    return modifier("colorInvert");
}
AnyView AnyView::renderingMode(const std::string& mode) const {
    return modifier("renderingMode", {{"mode", mode}});
}
// The line count is stored as a double, like the other numeric arguments.
AnyView AnyView::lineLimit(int lines) const {
    return modifier("lineLimit", {{"lines", double(lines)}});
}
AnyView AnyView::minimumScaleFactor(double factor) const {
    return modifier("minimumScaleFactor", {{"factor", factor}});
}
AnyView AnyView::navigationTitle(const std::string& t) const {
    return modifier("navigationTitle", {{"title", t}});
}
// The environment changes only when d is true. So disabled(false) inside a disabled(true) leaves
// the subtree disabled; it records the value and nothing more.
AnyView AnyView::disabled(bool d) const {
    return modified(Modifier{"disabled", {{"value", d}}, {}, {}, {}}, {}, [d](EnvironmentValues& env) {
        if (d) env.isEnabled = false;
    });
}
// Unlike disabled, this overrides the colour scheme for the subtree in either case.
AnyView AnyView::colorScheme(ColorScheme s) const {
    return modified(
        Modifier{
            "colorScheme", {{"scheme", std::string(s == ColorScheme::dark ? "dark" : "light")}}, {}, {}, {}},
        {}, [s](EnvironmentValues& env) { env.colorScheme = s; });
}
// The action rides in the Modifier record's action slot. onExitCommand and onTapGesture use the
// same slot, and sheet uses the slot after it.
AnyView AnyView::onAppear(std::function<void()> action) const {
    return modified(Modifier{"onAppear", {}, {}, std::move(action), {}});
}
AnyView AnyView::defaultFocus() const {
    return modifier("defaultFocus");
}
AnyView AnyView::onExitCommand(std::function<void()> action) const {
    return modified(Modifier{"onExitCommand", {}, {}, std::move(action), {}});
}
AnyView AnyView::onTapGesture(std::function<void()> action) const {
    return modified(Modifier{"onTapGesture", {}, {}, std::move(action), {}});
}
AnyView AnyView::withButtonStyle(std::shared_ptr<const ButtonStyle> style, std::string name) const {
    return modified(Modifier{"buttonStyle", {{"style", std::move(name)}}, {}, {}, {}}, {},
                    [style](EnvironmentValues& env) { env.buttonStyle = style; });
}
// Each closure holds its own copy of the binding. isPresented is polled, reset clears the flag on
// dismissal, and content is only called when the sheet is presented.
AnyView AnyView::sheet(Binding<bool> isPresented, std::function<AnyView()> content) const {
    auto request = std::make_shared<SheetRequest>();
    request->isPresented = [isPresented] { return isPresented.get(); };
    request->reset = [isPresented] { isPresented.set(false); };
    request->content = std::move(content);
    return withSheet(std::move(request));
}
AnyView AnyView::withSheet(std::shared_ptr<SheetRequest> request) const {
    return modified(Modifier{"sheet", {}, {}, {}, std::move(request)});
}

// A single run with no colour and no font, so later foregroundColor or font calls fill both.
Text::Text(std::string text) : Text(std::vector<TextRun>{TextRun{std::move(text), {}, {}}}) {}
// The base class is initialised before runs_, so TextImpl takes its copy of runs before runs_
// moves from it.
Text::Text(std::vector<TextRun> runs) : AnyView(std::make_shared<TextImpl>(runs)), runs_(std::move(runs)) {}

// Runs are joined in order, and each keeps its own colour and font.
Text Text::operator+(const Text& other) const {
    auto runs = runs_;
    runs.insert(runs.end(), other.runs_.begin(), other.runs_.end());
    return Text(std::move(runs));
}
// Runs that already have a colour keep it. For (Text("a").foregroundColor(red) +
// Text("b")).foregroundColor(blue), "a" stays red and "b" turns blue.
Text Text::foregroundColor(const Color& color) const {
    auto runs = runs_;
    for (TextRun& r : runs)
        if (!r.color) r.color = color;
    return Text(std::move(runs));
}
Text Text::font(const Font& f) const {
    auto runs = runs_;
    for (TextRun& r : runs)
        if (!r.font) r.font = f;
    return Text(std::move(runs));
}
// Unlike colour and font, this affects every run: a run without a font first takes the body font,
// then it is made bold.
Text Text::bold() const {
    auto runs = runs_;
    for (TextRun& r : runs)
        r.font = r.font.value_or(Font::body()).bold();
    return Text(std::move(runs));
}

Image::Image(std::string name) : Image(std::move(name), false) {}
Image Image::system(std::string name) {
    return Image(std::move(name), true);
}
// The property key records which kind of image it is: "systemName" for a symbol, "name" for a
// bundle image.
Image::Image(std::string name, bool isSystem)
    : AnyView(primitive(ViewKind::image, {{isSystem ? "systemName" : "name", std::move(name)}})) {}

// A null image gives an empty view. Otherwise the setup closure holds the shared_ptr and attaches
// it to each node built, which keeps the image alive as long as the view or node does.
Image::Image(std::shared_ptr<const UIImage> uiImage)
    : AnyView(uiImage ? primitive(ViewKind::image,
                                  {{"uiImage", uiImage->name()}, {"path", uiImage->path().string()}}, {},
                                  [uiImage](Node& n, const BuildContext&) { n.uiImage = uiImage; })
                      : EmptyView()) {}

AnyView If(bool condition, AnyView then, AnyView otherwise) {
    // The branch taken stands one level down, under a name of its own, so states built in one
    // branch are never found by the other.
    class Conditional : public AnyView::Impl {
    public:
        Conditional(bool c, AnyView t, AnyView o)
            : condition_(c), then_(std::move(t)), otherwise_(std::move(o)) {}
        // A view at "0/1" puts the branch it takes at "0/1/then" or "0/1/else". The group node
        // records which branch was taken.
        NodePtr build(const BuildContext& ctx) const override {
            NodePtr node = detail::makeNode(ViewKind::group, ctx);
            node->props.emplace_back("condition", condition_);
            node->children.push_back(
                (condition_ ? then_ : otherwise_).build(ctx.sub(condition_ ? "/then" : "/else")));
            return node;
        }

    private:
        bool condition_;
        AnyView then_, otherwise_;
    };
    return AnyView(std::make_shared<Conditional>(condition, std::move(then), std::move(otherwise)));
}

AnyView EmptyView() {
    return primitive(ViewKind::emptyView);
}

// The alignment is always recorded; spacing only when it is given.
static Args stackProps(const StackOptions& o) {
    Args args{{"alignment", std::string(alignmentName(o.alignment))}};
    if (o.spacing) args.emplace_back("spacing", *o.spacing);
    return args;
}
AnyView VStack(std::vector<AnyView> c) {
    return VStack({}, std::move(c));
}
AnyView VStack(StackOptions o, std::vector<AnyView> c) {
    return primitive(ViewKind::vStack, stackProps(o), std::move(c));
}
AnyView HStack(std::vector<AnyView> c) {
    return HStack({}, std::move(c));
}
AnyView HStack(StackOptions o, std::vector<AnyView> c) {
    return primitive(ViewKind::hStack, stackProps(o), std::move(c));
}
AnyView ZStack(std::vector<AnyView> c) {
    return ZStack({}, std::move(c));
}
AnyView ZStack(StackOptions o, std::vector<AnyView> c) {
    return primitive(ViewKind::zStack, stackProps(o), std::move(c));
}
AnyView Group(std::vector<AnyView> c) {
    return primitive(ViewKind::group, {}, std::move(c));
}
AnyView List(std::vector<AnyView> c) {
    return primitive(ViewKind::list, {}, std::move(c));
}
// The one-argument form scrolls vertically and shows indicators.
AnyView ScrollView(AnyView content) {
    return ScrollView(Axis::vertical, true, std::move(content));
}
AnyView ScrollView(Axis axis, bool showsIndicators, AnyView content) {
    return primitive(ViewKind::scrollView,
                     {{"axis", std::string(axis == Axis::vertical ? "vertical" : "horizontal")},
                      {"showsIndicators", showsIndicators}},
                     {std::move(content)});
}
AnyView Spacer() {
    return primitive(ViewKind::spacer);
}
AnyView Divider() {
    return primitive(ViewKind::divider);
}
// Each colour gets an indexed key. Three colours give color0, color1 and color2, followed by
// startPoint and endPoint.
AnyView LinearGradient(std::vector<Color> colors, std::string startPoint, std::string endPoint) {
    Args args;
    for (std::size_t i = 0; i < colors.size(); ++i)
        args.emplace_back("color" + std::to_string(i), colors[i]);
    args.emplace_back("startPoint", std::move(startPoint));
    args.emplace_back("endPoint", std::move(endPoint));
    return primitive(ViewKind::linearGradient, std::move(args));
}

AnyView Button(std::string title, std::function<void()> action) {
    return Button(Text(std::move(title)), std::move(action));
}
AnyView Button(AnyView label, std::function<void()> action) {
    return AnyView(std::make_shared<ButtonImpl>(std::move(label), std::move(action)));
}

namespace {
// A field's text, read and changed through its binding where the binding keeps it.
void bindText(Node& n, const Binding<std::string>& text) {
    // getText returns a reference into the binding's storage rather than a copy. spliceText works
    // in byte offsets: std::string::replace throws out_of_range when byte is past the end, and
    // clamps removed to what remains. textRevision lets the caller tell whether the text has
    // changed since it last looked.
    n.getText = [text]() -> const std::string& { return text.ref(); };
    n.setText = [text](const std::string& s) { text.set(s); };
    n.spliceText = [text](std::size_t byte, std::size_t removed, std::string_view inserted) {
        text.modify([&](std::string& s) { s.replace(byte, removed, inserted); });
    };
    n.textRevision = [text] { return text.revision(); };
}
} // namespace

AnyView TextField(std::string placeholder, Binding<std::string> text) {
    return primitive(ViewKind::textField, {{"placeholder", std::move(placeholder)}}, {},
                     [text](Node& n, const BuildContext&) { bindText(n, text); });
}
AnyView TextEditor(Binding<std::string> text, std::string title) {
    return primitive(ViewKind::textEditor, {{"title", std::move(title)}}, {},
                     [text](Node& n, const BuildContext&) { bindText(n, text); });
}
// The node reads and writes the flag through the binding on each call, so it always reflects the
// current value.
AnyView Toggle(std::string title, Binding<bool> isOn) {
    return primitive(ViewKind::toggle, {{"title", std::move(title)}}, {},
                     [isOn](Node& n, const BuildContext&) {
                         n.isOn = [isOn] { return isOn.get(); };
                         n.setOn = [isOn](bool v) { isOn.set(v); };
                     });
}
// The label is built as child 0 before setup runs, so n.text() can already read the label's text
// and record it as the title.
AnyView Stepper(AnyView label, std::function<void()> onIncrement, std::function<void()> onDecrement) {
    return primitive(ViewKind::stepper, {}, {std::move(label)},
                     [onIncrement, onDecrement](Node& n, const BuildContext&) {
                         n.props.emplace_back("title", n.text());
                         n.increment = onIncrement;
                         n.decrement = onDecrement;
                     });
}
// The options are copied onto the node. select stores whatever string it is given in the binding,
// and getText reads the current selection back.
AnyView Picker(std::string title, Binding<std::string> selection, std::vector<std::string> options) {
    return primitive(ViewKind::picker, {{"title", std::move(title)}}, {},
                     [selection, options](Node& n, const BuildContext&) {
                         n.options = options;
                         n.getText = [selection]() -> const std::string& { return selection.ref(); };
                         n.select = [selection](const std::string& s) { selection.set(s); };
                     });
}

// The corners run from the origin along the top edge, then down the right, along the bottom and
// back up the left.
AnyView Rectangle() {
    return shape("Rectangle", {}, [](CGRect r) {
        Path p;
        p.moveTo(r.origin);
        p.addLine({r.maxX(), r.minY()});
        p.addLine({r.maxX(), r.maxY()});
        p.addLine({r.minX(), r.maxY()});
        p.closeSubpath();
        return p;
    });
}
// The circle is centred in the rect with half the smaller side as its radius: a 100×40 rect gives
// radius 20 at (midX, midY).
AnyView Circle() {
    return shape("Circle", {}, [](CGRect r) {
        Path p;
        p.addArc({r.midX(), r.midY()}, std::min(r.width(), r.height()) / 2, Angle::degrees(0),
                 Angle::degrees(360), false);
        p.closeSubpath();
        return p;
    });
}
// A rounded rect whose radius is half the smaller side, so a 100×40 rect has round ends of radius
// 20.
AnyView Capsule() {
    return shape("Capsule", {},
                 [](CGRect r) { return roundedRectPath(r, std::min(r.width(), r.height()) / 2); });
}
// The corner style is recorded only as a property; the path uses the same circular arcs for either
// style.
AnyView RoundedRectangle(double cornerRadius, CornerStyle style) {
    return shape("RoundedRectangle",
                 {{"cornerRadius", cornerRadius},
                  {"style", std::string(style == CornerStyle::continuous ? "continuous" : "circular")}},
                 [cornerRadius](CGRect r) { return roundedRectPath(r, cornerRadius); });
}

} // namespace platform::swiftui
