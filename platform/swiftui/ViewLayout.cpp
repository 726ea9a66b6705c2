/*
 * Lays out a tree of view nodes in the manner of SwiftUI and answers where things are and what a
 * touch hits. Layout runs in two passes. First the node tree becomes a LayoutBox tree: each
 * modifier that makes a box wraps the boxes of the modifiers applied before it, and the view's own
 * box is innermost. Then a Layouter measures each box against a size proposal, memoised on the
 * box, and places it at an absolute frame; placing measures again with the same proposal, so it
 * reuses the memo. Rows with a minimumScaleFactor shrink their texts step by step. Scrolling,
 * lookups and hit testing then walk the placed tree.
 */
#include "platform/swiftui/ViewLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>

#include "platform/uikit/UIImage.h"

namespace platform::swiftui {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The platform's spacing between neighbours in a stack, and a spacer's least length.
constexpr double kStackSpacing = 8;
constexpr double kSpacerMinLength = 8;
constexpr double kDividerThickness = 0.5;
constexpr double kListRowHeight = 44;
constexpr double kListRowInset = 16;
// Fixed control sizes in points, shared by the measuring and by targetOf, which splits the
// stepper's buttons out of its frame.
constexpr double kToggleWidth = 51, kToggleHeight = 31;
constexpr double kStepperWidth = 94, kStepperHeight = 32;

// Modifiers that only change what their subtree inherits, or that the drawing reads from the node
// itself: they make no box.
const std::set<std::string, std::less<>> kEnvironmentModifiers{
    "font",        "foregroundColor", "lineLimit", "multilineTextAlignment",
    "colorScheme", "buttonStyle",     "disabled",
};
// Skipped by buildChain without a box or any change to what is inherited. A Group flattens only
// when all its modifiers are in this set, so a Group with an environment modifier such as font
// keeps its own box.
const std::set<std::string, std::less<>> kInertModifiers{
    "forEach",
    "onAppear",
    "minimumScaleFactor",
    "sheet",
    "navigationTitle",
    "accessibilityLabel",
    "accessibilityValue",
    "autocapitalization",
    "textFieldStyle",
    "fill",
    "stroke",
    "inset",
    "resizable",
    "antialiased",
    "edgesIgnoringSafeArea",
    "pickerStyle",
    "aspectRatio",
    "scaledToFit",
    "scaledToFill",
    "renderingMode",
    "id",
    "keyboardType",
    "disableAutocorrection",
    "onChange",
    "tag",
    "listStyle",
};

// What a box inherits while the tree is built. axis is the axis of the stack a view stands
// directly in. It is cleared for the children of any other view but kept through modifier boxes,
// so a modified Spacer still knows its stack.
struct Env {
    TextStyle style;
    ColorScheme scheme = ColorScheme::light;
    bool inList = false;
    bool styledButtons = false;
    std::optional<char> axis;
};

// A shape node needs its path function to count here; only such shapes skip building their
// children and are hit-tested by their outline.
bool isShape(const Node& n) {
    return n.kind == ViewKind::shape && n.shapePath;
}

// The picture an Image node shows: the UIImage it was made from, a bundle image by name, or a file
// by its path.
std::shared_ptr<const UIImage> imageOf(const Node& n) {
    // The first source found wins: an attached UIImage, then a "name", then a "path". With none of
    // them the image measures zero.
    if (n.uiImage) return n.uiImage;
    if (auto name = n.textProp("name")) return UIImage::imageNamed(*name);
    if (auto path = n.textProp("path")) return UIImage::imageWithContentsOfFile(*path);
    return nullptr;
}

// Children of these kinds are gathered through collectChildren, which flattens plain Groups and
// drops bare EmptyViews; other views keep all their children as given.
bool isContainer(ViewKind kind) {
    switch (kind) {
    case ViewKind::vStack:
    case ViewKind::hStack:
    case ViewKind::zStack:
    case ViewKind::group:
    case ViewKind::list:
    case ViewKind::form:
    case ViewKind::section:
    case ViewKind::scrollView:
        return true;
    default:
        return false;
    }
}

// Lists and forms: rows one under another, with separators, scrolling.
bool isList(ViewKind kind) {
    return kind == ViewKind::list || kind == ViewKind::form;
}

// The views whose content scrolls.
bool hasScrollOffset(ViewKind kind) {
    // Only these kinds read a scroll offset from the offsets map, keep a contentOffset through
    // placing, and are re-scrolled by scrollBoxes.
    return kind == ViewKind::scrollView || kind == ViewKind::textEditor || isList(kind);
}

// A Group without modifiers of its own adds its children to the container it stands in.
bool flattens(const Node& n) {
    // all_of over no modifiers is true, so a Group with no modifiers at all flattens too.
    if (n.kind != ViewKind::group) return false;
    return std::all_of(n.modifiers.begin(), n.modifiers.end(),
                       [](const Modifier& m) { return kInertModifiers.count(m.name) > 0; });
}

// Recurses through nested flattening Groups, so their children land in the outer container in
// order. An EmptyView without modifiers is dropped, so it takes neither a slot nor stack spacing.
void collectChildren(const Node& n, std::vector<const Node*>& out) {
    for (const NodePtr& c : n.children) {
        if (flattens(*c))
            collectChildren(*c, out);
        else if (c->kind != ViewKind::emptyView || !c->modifiers.empty())
            out.push_back(c.get());
    }
}

// Declared ahead because buildView and buildChain each call it for children and modifier content.
LayoutBox buildNode(const Node& n, const Env& env, const ViewLayout::ScrollOffsets* offsets);

// The box for the view itself, once all its box-making modifiers have been peeled off by
// buildChain. It takes the inherited style, scheme and list flag, plus the offset stored under its
// node path when the view scrolls.
LayoutBox buildView(const Node& n, const Env& env, const ViewLayout::ScrollOffsets* offsets) {
    LayoutBox b;
    b.node = &n;
    b.style = env.style;
    b.scheme = env.scheme;
    b.enabled = n.enabled;
    b.inList = env.inList;
    b.stackAxis = env.axis;
    if (offsets && hasScrollOffset(n.kind))
        if (auto it = offsets->find(n.path); it != offsets->end()) b.contentOffset = it->second;

    // Children get a copy whose axis is set only when this view is a stack; a Group's children
    // were already flattened into the outer stack, so they still see its axis.
    Env inner = env;
    inner.axis.reset();
    if (n.kind == ViewKind::vStack) inner.axis = 'v';
    if (n.kind == ViewKind::hStack) inner.axis = 'h';
    if (isList(n.kind)) inner.inList = true;
    // A plain button tints its label only when no foregroundColor was set above it. Clearing
    // styledButtons means a buttonStyle reaches this button but not buttons nested in its label.
    if (n.kind == ViewKind::button) {
        // A button without a style shows its label in the accent colour, grey while disabled.
        b.plainButton = !env.styledButtons;
        if (b.plainButton && !inner.style.color)
            inner.style.color = n.enabled ? Color::blue() : Color::gray();
        inner.styledButtons = false;
    }
    if (isContainer(n.kind)) {
        std::vector<const Node*> kids;
        collectChildren(n, kids);
        for (const Node* c : kids)
            b.children.push_back(buildNode(*c, inner, offsets));
    } else if (!n.children.empty() && !isShape(n)) {
        // A composite view, a button's label, a stepper's label.
        for (const NodePtr& c : n.children)
            b.children.push_back(buildNode(*c, inner, offsets));
    }
    return b;
}

// The box of modifier `index` of `n`, around the boxes of the modifiers applied before it.
LayoutBox buildChain(const Node& n, int index, Env env, const ViewLayout::ScrollOffsets* offsets) {
    while (index >= 0) {
        const Modifier& m = n.modifiers[static_cast<std::size_t>(index)];
        if (kEnvironmentModifiers.count(m.name)) {
            if (m.name == "font") {
                if (auto f = m.font("font")) env.style.font = *f;
            } else if (m.name == "foregroundColor") {
                if (auto c = m.color("color")) env.style.color = *c;
            } else if (m.name == "lineLimit") {
                if (auto l = m.number("lines")) env.style.lineLimit = static_cast<int>(*l);
            } else if (m.name == "multilineTextAlignment") {
                if (auto a = m.text("alignment")) env.style.alignment = *a;
            } else if (m.name == "colorScheme") {
                env.scheme = m.text("scheme") == "dark" ? ColorScheme::dark : ColorScheme::light;
            } else if (m.name == "buttonStyle") {
                env.styledButtons = true;
            }
            --index;
            continue;
        }
        if (kInertModifiers.count(m.name)) {
            --index;
            continue;
        }
        break;
    }
    // Every remaining modifier was consumed, so what is left is the view's own box.
    if (index < 0) return buildView(n, env, offsets);
    const Modifier& m = n.modifiers[static_cast<std::size_t>(index)];
    LayoutBox b;
    b.node = &n;
    // modifier holds the index of the modifier this box stands for. Elsewhere a negative modifier
    // marks the view's own box.
    b.modifier = index;
    b.role = m.name;
    b.style = env.style;
    b.scheme = env.scheme;
    b.enabled = n.enabled;
    b.inList = env.inList;
    b.stackAxis = env.axis;
    // Content such as a background's or overlay's views stands outside any stack, so its axis is
    // cleared. The wrapped chain keeps env whole.
    Env contentEnv = env;
    contentEnv.axis.reset();
    for (const NodePtr& c : m.content)
        b.content.push_back(buildNode(*c, contentEnv, offsets));
    Env innerEnv = env;
    b.children.push_back(buildChain(n, index - 1, innerEnv, offsets));
    return b;
}

// The last modifier applied is the outermost box. A node without modifiers passes -1 and goes
// straight to buildView.
LayoutBox buildNode(const Node& n, const Env& env, const ViewLayout::ScrollOffsets* offsets) {
    return buildChain(n, static_cast<int>(n.modifiers.size()) - 1, env, offsets);
}

// ---- measuring

// What a row that may set its texts smaller is known by: the texts it shows, so that rows of the
// same options are recognised as alike.
std::string rowTexts(const Node& row) {
    std::string key;
    for (const Node* t : row.findAllKind(ViewKind::text))
        key += t->text() + '\n';
    return key;
}

// Holds no state between calls apart from the row scales. Measurements live in each box's memo and
// scales in its textScale, both written through const references. place must follow measuring of
// the same tree with the same proposals.
class Layouter {
public:
    // `rowScales`: the largest scale a row showing those texts may take (none: its full size).
    explicit Layouter(const TextMeasurer& text, std::map<std::string, double> rowScales = {})
        : text_(text), rowScales_(std::move(rowScales)) {}

    // A linear search by exact proposal equality. setTextScale clears the memos below a row
    // whenever its scale changes, so a size measured at an old scale is never reused.
    CGSize measure(const LayoutBox& b, Proposal p) const {
        for (const auto& m : b.memo)
            if (m.proposal == p) return m.size;
        CGSize s = sizeThatFits(b, p);
        b.memo.push_back({p, s});
        return s;
    }

    void place(LayoutBox& b, CGPoint origin, Proposal p) const;

    bool flexible(const LayoutBox& b, char axis) const;
    double minLength(const LayoutBox& b, char axis) const;

private:
    CGSize sizeThatFits(const LayoutBox& b, Proposal p) const;
    CGSize viewSize(const LayoutBox& b, Proposal p) const;
    CGSize textViewSize(const LayoutBox& b, Proposal p) const;
    CGSize stackSize(const LayoutBox& b, Proposal p, char axis) const;
    CGSize scrollViewSize(const LayoutBox& b, Proposal p) const;
    CGSize spacerSize(const LayoutBox& b, Proposal p) const;
    CGSize imageSize(const LayoutBox& b, Proposal p) const;
    CGSize textFieldSize(const LayoutBox& b, Proposal p) const;
    CGSize textEditorSize(const LayoutBox& b, Proposal p) const;
    CGSize toggleSize(const LayoutBox& b, Proposal p) const;
    CGSize stepperSize(const LayoutBox& b, Proposal p) const;
    CGSize pickerSize(const LayoutBox& b, Proposal p) const;
    // Places the boxes inside a box whose frame is set.
    void placeModified(LayoutBox& b, Proposal p) const;
    void placeView(LayoutBox& b, Proposal p) const;
    void placeStack(LayoutBox& b, Proposal p, char axis) const;
    void placeScrollView(LayoutBox& b, Proposal p) const;
    void placeList(LayoutBox& b) const;
    CGSize textSize(const std::vector<TextRun>& runs, const TextStyle& style,
                    std::optional<double> width) const {
        return text_.measure(runs, style, width);
    }
    // The height of one line in the style: a sample string is measured with no width limit.
    double lineHeight(const TextStyle& style) const {
        return textSize({TextRun{"Ag", {}, {}}}, style, std::nullopt).height;
    }
    std::vector<LayoutBox::Measured> stackSizes(const LayoutBox& b, Proposal p, char axis) const;
    void fitRow(const LayoutBox& b, Proposal p) const;
    double listRows(const LayoutBox& b, double width,
                    const std::function<void(LayoutBox&, CGPoint, Proposal)>& put) const;
    double spacingAfter(const LayoutBox& b, std::size_t i) const;
    CGSize listSize(const LayoutBox& b, Proposal p) const;

    const TextMeasurer& text_;
    std::map<std::string, double> rowScales_;
};

EdgeInsets paddingOf(const Modifier& m) {
    // A single "length" pads all four edges; otherwise each edge is read separately and a missing
    // one is 0. For example, only top 10 gives {10, 0, 0, 0}.
    if (auto l = m.number("length")) return {*l, *l, *l, *l};
    return {m.number("top").value_or(0), m.number("leading").value_or(0), m.number("bottom").value_or(0),
            m.number("trailing").value_or(0)};
}

std::optional<double> shrink(std::optional<double> v, double by) {
    // An open proposal stays open, and a known one never goes below 0: shrinking 100 by 120 gives
    // 0.
    if (!v) return v;
    return std::max(0.0, *v - by);
}

double along(CGSize s, char axis) {
    return axis == 'h' ? s.width : s.height;
}
double across(CGSize s, char axis) {
    return axis == 'h' ? s.height : s.width;
}
std::optional<double> along(Proposal p, char axis) {
    return axis == 'h' ? p.width : p.height;
}
std::optional<double> across(Proposal p, char axis) {
    return axis == 'h' ? p.height : p.width;
}
// Builds a proposal from lengths along and across the axis: make('v', 50, 200) gives width 200,
// height 50.
Proposal make(char axis, std::optional<double> alongLength, std::optional<double> acrossLength) {
    return axis == 'h' ? Proposal{alongLength, acrossLength} : Proposal{acrossLength, alongLength};
}

// A flexible frame's length on one axis, from what was proposed and what the child chose.
double flexLength(std::optional<double> minL, std::optional<double> maxL, std::optional<double> proposed,
                  double child) {
    // An open proposal counts as the child's own length. With minL 100, maxL infinite, proposed
    // 300 and child 50: the first step gives max(100, min(50, 300)) = 100, the second min(inf,
    // max(100, 300)) = 300, so the frame fills the proposal. With only maxL 200 the same inputs
    // give 200.
    double p = proposed.value_or(child);
    double result = child;
    if (minL) result = std::max(*minL, std::min(result, p));
    if (maxL) result = std::min(*maxL, std::max(result, p));
    return result;
}

std::optional<double> clampProposal(std::optional<double> p, std::optional<double> minL,
                                    std::optional<double> maxL) {
    // The max is applied before the min, so the min wins when the two conflict. Proposed 300 with
    // maxL 200 gives 200; an open proposal stays open.
    if (!p) return p;
    double v = *p;
    if (maxL) v = std::min(v, *maxL);
    if (minL) v = std::max(v, *minL);
    return v;
}

// A frame with a fixed length on the axis is rigid. An infinite max makes it flexible, and an
// equal min and max make it rigid. Any other frame, and every other modifier, defers to the box it
// wraps.
bool Layouter::flexible(const LayoutBox& b, char axis) const {
    if (const Modifier* m = b.modifierRecord()) {
        if (b.role == "frame") {
            const char* fixed = axis == 'h' ? "width" : "height";
            if (m->number(fixed)) return false;
            auto maxL = m->number(axis == 'h' ? "maxWidth" : "maxHeight");
            if (maxL && std::isinf(*maxL)) return true;
            if (maxL && m->number(axis == 'h' ? "minWidth" : "minHeight") == maxL) return false;
        }
        return flexible(b.children[0], axis);
    }
    switch (b.node->kind) {
    case ViewKind::spacer:
        // A spacer grows on its stack's axis, or on both axes when it stands in no stack.
        return !b.stackAxis || *b.stackAxis == axis;
    case ViewKind::divider:
        // A divider grows across its stack, and on both axes outside one, because an empty axis
        // differs from any axis letter.
        return b.stackAxis != axis;
    case ViewKind::shape:
    case ViewKind::color:
    case ViewKind::linearGradient:
    case ViewKind::scrollView:
    case ViewKind::list:
    case ViewKind::form:
    case ViewKind::textEditor:
    case ViewKind::representable:
    case ViewKind::painted:
        return true;
    case ViewKind::image:
        return b.node->modifier("resizable") != nullptr;
    case ViewKind::textField:
    case ViewKind::toggle:
    case ViewKind::stepper:
        return axis == 'h';
    case ViewKind::picker:
        return b.inList && axis == 'h';
    case ViewKind::text:
    case ViewKind::emptyView:
        return false;
    // Containers, buttons and composites are flexible when any child is.
    default:
        return std::any_of(b.children.begin(), b.children.end(),
                           [&](const LayoutBox& c) { return flexible(c, axis); });
    }
}

// The least length a stack reserves for a flexible child. It is read from a frame's fixed or min
// length, grows by padding, and is a spacer's minLength (8 by default) along its stack. Everything
// else reserves 0.
double Layouter::minLength(const LayoutBox& b, char axis) const {
    if (const Modifier* m = b.modifierRecord()) {
        if (b.role == "frame") {
            if (auto f = m->number(axis == 'h' ? "width" : "height")) return *f;
            if (auto f = m->number(axis == 'h' ? "minWidth" : "minHeight")) return *f;
        }
        if (b.role == "padding") {
            EdgeInsets in = paddingOf(*m);
            return minLength(b.children[0], axis) +
                   (axis == 'h' ? in.leading + in.trailing : in.top + in.bottom);
        }
        return minLength(b.children[0], axis);
    }
    if (b.node->kind == ViewKind::spacer && b.stackAxis == axis)
        return b.node->number("minLength").value_or(kSpacerMinLength);
    return 0;
}

double Layouter::spacingAfter(const LayoutBox& b, std::size_t i) const {
    // Spacing follows each child except the last. The stack's own "spacing" property overrides the
    // platform's 8.
    if (i + 1 >= b.children.size()) return 0;
    // A spacer brings its own length: no spacing is added beside it.
    if (b.children[i].isView(ViewKind::spacer) || b.children[i + 1].isView(ViewKind::spacer)) return 0;
    return b.node->number("spacing").value_or(kStackSpacing);
}

// Sets the texts under a row's box at `scale` of their size; what was measured at another scale
// is measured again.
void setTextScale(const LayoutBox& row, double scale) {
    if (row.textScale == scale) return;
    row.textScale = scale;
    const std::function<void(const LayoutBox&)> visit = [&](const LayoutBox& b) {
        auto& box = const_cast<LayoutBox&>(b);
        box.style.scale = scale;
        box.memo.clear();
        box.textScale = 0;
        for (const LayoutBox& c : b.children)
            visit(c);
        for (const LayoutBox& c : b.content)
            visit(c);
    };
    for (const LayoutBox& c : row.children)
        visit(c);
}

// A row (an HStack with a minimumScaleFactor of its own) whose views do not fit side by side at
// their ideal widths sets all its texts a step smaller at a time, the same for all, until the row
// holds them or the least size allowed is reached: none of its words is broken where a smaller
// size holds it whole, and its texts stay alike.
void Layouter::fitRow(const LayoutBox& b, Proposal p) const {
    // Without a minimumScaleFactor on the row's own node nothing happens. The factor is clamped to
    // [0.1, 1]; a missing one is 1, so the row never shrinks. The start is the scale agreed for
    // alike rows, clamped to the allowed range.
    constexpr double kStep = 0.025;
    const Modifier* shrinks = b.node->modifier("minimumScaleFactor");
    if (!shrinks) return;
    const double least = std::clamp(shrinks->number("factor").value_or(1), 0.1, 1.0);
    double scale = 1;
    if (auto alike = rowScales_.find(rowTexts(*b.node)); alike != rowScales_.end())
        scale = std::clamp(alike->second, least, 1.0);
    // An open width gives nothing to fit against, so the row stays at its starting scale.
    if (least < 1 && p.width) {
        // The scales the row may take, largest first, each reached from the last by one step.
        std::vector<double> steps{scale};
        // With a start of 1 and a least of 0.9 the steps are 1, 0.975, 0.95, 0.925 and 0.9. The
        // last step is capped at least, so the list always ends exactly there.
        while (steps.back() > least)
            steps.push_back(std::max(least, steps.back() - kStep));
        // Sets the row to step i as a side effect, then sums what the row needs at that scale: the
        // spacing, the least length of each flexible child, and the ideal width of each fixed
        // child at the proposed height.
        const auto need = [&](std::size_t i) {
            setTextScale(b, steps[i]);
            double length = 0;
            for (std::size_t c = 0; c < b.children.size(); ++c) {
                const LayoutBox& child = b.children[c];
                length += spacingAfter(b, c) + (flexible(child, 'h')
                                                    ? minLength(child, 'h')
                                                    : measure(child, {std::nullopt, p.height}).width);
            }
            return length;
        };
        const auto fits = [&](std::size_t i) { return need(i) <= *p.width; };
        // Every size tried is a font looked up and the row's texts set again. Unhinted widths
        // shrink with the size, so the first scale that holds the row (the largest) lies next to
        // the one its width in proportion asks for: start there and step to it.
        const double whole = need(0);
        if (whole > *p.width && steps.size() > 1) {
            // Say the row needs 300 at scale 1 but has 240: wanted is 0.8. The search moves to the
            // first step at or below 0.8. If that step fits, it climbs back while the larger steps
            // also fit, never to step 0, which is known not to fit. If it does not fit, it
            // descends until one fits or the least is reached, and the least is then used even if
            // it does not fit.
            const double wanted = steps[0] * *p.width / whole;
            std::size_t i = 1;
            while (i + 1 < steps.size() && steps[i] > wanted)
                ++i;
            if (fits(i)) {
                while (i > 1 && fits(i - 1))
                    --i;
            } else {
                while (i + 1 < steps.size() && !fits(i))
                    ++i;
            }
            scale = steps[i];
        }
    }
    // need leaves the row at whichever scale it tried last, so the chosen scale is set again here.
    setTextScale(b, scale);
}

// Horizontal stacks fit their row's text scale before anything is measured. Each child's proposal
// is stored next to its size so that placeStack can place it with the same one.
std::vector<LayoutBox::Measured> Layouter::stackSizes(const LayoutBox& b, Proposal p, char axis) const {
    if (axis == 'h') fitRow(b, p);
    const std::size_t n = b.children.size();
    std::vector<LayoutBox::Measured> out(n);
    auto acrossP = across(p, axis);
    auto alongP = along(p, axis);
    auto offer = [&](std::size_t i, std::optional<double> length) {
        out[i].proposal = make(axis, length, acrossP);
        out[i].size = measure(b.children[i], out[i].proposal);
        return along(out[i].size, axis);
    };
    // With an open length every child is measured at its ideal size along the axis.
    if (!alongP) {
        for (std::size_t i = 0; i < n; ++i)
            offer(i, std::nullopt);
        return out;
    }
    double spacing = 0;
    for (std::size_t i = 0; i < n; ++i)
        spacing += spacingAfter(b, i);
    std::vector<std::size_t> fixed, flex;
    for (std::size_t i = 0; i < n; ++i)
        (flexible(b.children[i], axis) ? flex : fixed).push_back(i);
    // Views that cannot grow go first, the smallest first, each offered an even share of what is
    // left; then the flexible ones share the rest, each at least its least length.
    std::vector<double> ideal(n, 0);
    for (std::size_t i : fixed)
        ideal[i] = along(measure(b.children[i], make(axis, std::nullopt, acrossP)), axis);
    std::stable_sort(fixed.begin(), fixed.end(),
                     [&](std::size_t a, std::size_t c) { return ideal[a] < ideal[c]; });
    double reserve = 0;
    for (std::size_t i : flex)
        reserve += minLength(b.children[i], axis);
    double remaining = *alongP - spacing - reserve;
    std::size_t left = fixed.size();
    for (std::size_t i : fixed)
        remaining -= offer(i, std::max(0.0, remaining / static_cast<double>(left--)));
    remaining += reserve;
    // Flexible children with the largest least lengths are offered space first. Each is offered at
    // least its least length, even when the share falls below it.
    std::stable_sort(flex.begin(), flex.end(), [&](std::size_t a, std::size_t c) {
        return minLength(b.children[a], axis) > minLength(b.children[c], axis);
    });
    left = flex.size();
    for (std::size_t i : flex)
        remaining -=
            offer(i, std::max(minLength(b.children[i], axis), remaining / static_cast<double>(left--)));
    return out;
}

// Used by both measuring and placing: with no put it only adds up the height. A form adds a
// 35-point margin above its first group and after each section, and insets its rows 20 on each
// side; every row is inset another 16 on each side.
double Layouter::listRows(const LayoutBox& b, double width,
                          const std::function<void(LayoutBox&, CGPoint, Proposal)>& put) const {
    // Rows one under another, at least a row's height each; a section starts a new group.
    const bool grouped = b.node->kind == ViewKind::form;
    double y = grouped ? 35 : 0;
    double inset = grouped ? 20 : 0;
    // Rows are offered a fixed width and an open height. A form 390 wide offers 390 − 40 − 32 =
    // 318.
    Proposal rp{std::max(0.0, width - 2 * inset - 2 * kListRowInset), std::nullopt};
    auto row = [&](const LayoutBox& r) {
        CGSize rs = measure(r, rp);
        // A row is at least 44 high and otherwise its own height plus 22, and it is centred in
        // that height. A 20-point text row gets 44 and sits 12 below the row's top.
        double h = std::max(kListRowHeight, rs.height + 22);
        if (put) put(const_cast<LayoutBox&>(r), {inset + kListRowInset, y + (h - rs.height) / 2}, rp);
        y += h;
    };
    for (const LayoutBox& c : b.children) {
        if (c.isView(ViewKind::section)) {
            double top = y;
            for (const LayoutBox& r : c.children)
                row(r);
            // Section frames are stored relative to the list's origin here; placeList then moves
            // them into place.
            if (put) const_cast<LayoutBox&>(c).frame = CGRect(inset, top, width - 2 * inset, y - top);
            y += 35;
        } else {
            row(c);
        }
    }
    return y;
}

CGSize Layouter::listSize(const LayoutBox& b, Proposal p) const {
    // An open width is taken as 320 and an open height as the whole content height. A proposed
    // height is used as it stands, and the list scrolls within it.
    double w = p.width.value_or(320);
    return {w, p.height.value_or(listRows(b, w, {}))};
}

CGSize Layouter::sizeThatFits(const LayoutBox& b, Proposal p) const {
    const Modifier* m = b.modifierRecord();
    if (!m) return viewSize(b, p);
    const LayoutBox& child = b.children[0];
    // The child is offered the proposal less the insets and then grown back by them.
    if (b.role == "padding") {
        EdgeInsets in = paddingOf(*m);
        double dx = in.leading + in.trailing, dy = in.top + in.bottom;
        CGSize s = measure(child, {shrink(p.width, dx), shrink(p.height, dy)});
        return {s.width + dx, s.height + dy};
    }
    // A fixed length is proposed to the child as is; otherwise the proposal is clamped into the
    // frame's range. With maxWidth infinite and a proposed 390, a text 80 wide is offered 390, and
    // the frame takes 390 from flexLength.
    if (b.role == "frame") {
        auto w = m->number("width"), h = m->number("height");
        auto minW = m->number("minWidth"), maxW = m->number("maxWidth");
        auto minH = m->number("minHeight"), maxH = m->number("maxHeight");
        Proposal inner{w ? w : clampProposal(p.width, minW, maxW),
                       h ? h : clampProposal(p.height, minH, maxH)};
        CGSize s = measure(child, inner);
        double rw = w ? *w : (minW || maxW) ? flexLength(minW, maxW, p.width, s.width) : s.width;
        double rh = h ? *h : (minH || maxH) ? flexLength(minH, maxH, p.height, s.height) : s.height;
        return {rw, rh};
    }
    // Every other modifier, such as background, overlay, offset or scaleEffect, takes its child's
    // size; its content does not change it.
    return measure(child, p);
}

CGSize Layouter::viewSize(const LayoutBox& b, Proposal p) const {
    switch (b.node->kind) {
    case ViewKind::text:
        return textViewSize(b, p);
    case ViewKind::vStack:
    case ViewKind::section:
        return stackSize(b, p, 'v');
    case ViewKind::hStack:
        return stackSize(b, p, 'h');
    case ViewKind::scrollView:
        return scrollViewSize(b, p);
    case ViewKind::list:
    case ViewKind::form:
        return listSize(b, p);
    case ViewKind::shape:
        // A shape fills what it is offered, falling back to 10 on each open axis.
        return {p.width.value_or(10), p.height.value_or(10)};
    // Views that paint themselves (a video player) take the space they are offered.
    case ViewKind::color:
    case ViewKind::linearGradient:
    case ViewKind::representable:
    case ViewKind::painted:
        return {p.width.value_or(0), p.height.value_or(0)};
    case ViewKind::spacer:
        return spacerSize(b, p);
    case ViewKind::divider:
        // In an HStack a divider is a thin vertical line as tall as offered; elsewhere it is a
        // horizontal line as wide as offered.
        if (b.stackAxis == 'h') return {kDividerThickness, p.height.value_or(0)};
        return {p.width.value_or(0), kDividerThickness};
    case ViewKind::image:
        return imageSize(b, p);
    case ViewKind::textField:
        return textFieldSize(b, p);
    case ViewKind::textEditor:
        return textEditorSize(b, p);
    case ViewKind::toggle:
        return toggleSize(b, p);
    case ViewKind::stepper:
        return stepperSize(b, p);
    case ViewKind::picker:
        return pickerSize(b, p);
    case ViewKind::emptyView:
        return {0, 0};
    // These kinds fall through to the overlay sizing below.
    case ViewKind::zStack:
    case ViewKind::group:
    case ViewKind::button:
    case ViewKind::composite:
        break;
    }
    // The children laid over one another.
    double w = 0, h = 0;
    for (const LayoutBox& c : b.children) {
        CGSize s = measure(c, p);
        w = std::max(w, s.width);
        h = std::max(h, s.height);
    }
    return {w, h};
}

CGSize Layouter::textViewSize(const LayoutBox& b, Proposal p) const {
    CGSize s = textSize(b.node->runs, b.style, p.width);
    // The measured width never exceeds a proposed width.
    if (p.width) s.width = std::min(s.width, *p.width);
    return s;
}

CGSize Layouter::stackSize(const LayoutBox& b, Proposal p, char axis) const {
    auto sizes = stackSizes(b, p, axis);
    double alongSum = 0, acrossMax = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        alongSum += along(sizes[i].size, axis) + spacingAfter(b, i);
        acrossMax = std::max(acrossMax, across(sizes[i].size, axis));
    }
    return axis == 'h' ? CGSize{alongSum, acrossMax} : CGSize{acrossMax, alongSum};
}

// The content is measured with its scrolling axis open and its cross axis as proposed. The view
// takes the proposed lengths, falling back to the content's on open axes. A horizontal scroll view
// is never taller than its content.
CGSize Layouter::scrollViewSize(const LayoutBox& b, Proposal p) const {
    char axis = b.node->textProp("axis") == "horizontal" ? 'h' : 'v';
    if (b.children.empty()) return {p.width.value_or(0), p.height.value_or(0)};
    CGSize content = measure(b.children[0], make(axis, std::nullopt, across(p, axis)));
    double a = along(p, axis).value_or(along(content, axis));
    double c = across(p, axis).value_or(across(content, axis));
    if (axis == 'h') c = std::min(c, content.height);
    return axis == 'h' ? CGSize{a, c} : CGSize{c, a};
}

CGSize Layouter::spacerSize(const LayoutBox& b, Proposal p) const {
    double minL = b.node->number("minLength").value_or(kSpacerMinLength);
    // A spacer takes nothing across its stack and along it takes the proposal, never below its
    // minLength; an open proposal gives exactly minLength. Outside a stack it takes what is
    // offered, or 0.
    if (b.stackAxis == 'v') return {0, std::max(minL, p.height.value_or(minL))};
    if (b.stackAxis == 'h') return {std::max(minL, p.width.value_or(minL)), 0};
    return {p.width.value_or(0), p.height.value_or(0)};
}

CGSize Layouter::imageSize(const LayoutBox& b, Proposal p) const {
    const Node& n = *b.node;
    // A symbol is as large as the font it stands in; a picture as its file.
    CGSize intrinsic{b.style.font.size * 1.2, b.style.font.size * 1.1};
    if (!n.textProp("systemName")) {
        auto image = imageOf(n);
        intrinsic = image ? image->size() : CGSize{};
    }
    // A picture that is not resizable keeps its intrinsic size whatever it is offered.
    if (!n.modifier("resizable")) return intrinsic;
    CGSize s{p.width.value_or(intrinsic.width), p.height.value_or(intrinsic.height)};
    bool fit = n.modifier("scaledToFit") || n.modifier("aspectRatio");
    // When the aspect is kept, one known side sets the other. With both sides known the picture is
    // scaled to fit within them: intrinsic 200×100 offered 150×150 scales by min(0.75, 1.5) to
    // 150×75. An image of zero size is not scaled.
    if (fit && intrinsic.width > 0 && intrinsic.height > 0) {
        double ratio = intrinsic.width / intrinsic.height;
        if (p.width && !p.height)
            s.height = s.width / ratio;
        else if (p.height && !p.width)
            s.width = s.height * ratio;
        else if (p.width && p.height) {
            double scale = std::min(s.width / intrinsic.width, s.height / intrinsic.height);
            s = {intrinsic.width * scale, intrinsic.height * scale};
        }
    }
    return s;
}

CGSize Layouter::textFieldSize(const LayoutBox& b, Proposal p) const {
    const Node& n = *b.node;
    std::string shown = n.getText ? n.getText() : "";
    if (shown.empty()) shown = n.textProp("placeholder").value_or("");
    const CGSize inset = textFieldInset(n);
    CGSize s = textSize({TextRun{shown, {}, {}}}, b.style, std::nullopt);
    // The width follows the text shown, or the placeholder when the text is empty, plus the
    // insets. The height is always one line plus the insets, and a proposed width replaces the
    // measured one.
    return {p.width.value_or(s.width + 2 * inset.width), lineHeight(b.style) + 2 * inset.height};
}

CGSize Layouter::textEditorSize(const LayoutBox& b, Proposal p) const {
    const Node& n = *b.node;
    double w = p.width.value_or(100);
    // Given its height, an editor scrolls its text: only an open height asks for the text's.
    if (p.height) return {w, *p.height};
    // The text is measured 10 narrower than the editor, and 16 is added to its height. An open
    // width is taken as 100.
    return {w, text_.editorTextHeight(n.path, n.fieldText(), b.style, std::max(0.0, w - 10)) + 16};
}

CGSize Layouter::toggleSize(const LayoutBox& b, Proposal p) const {
    CGSize s = textSize({TextRun{b.node->textProp("title").value_or(""), {}, {}}}, b.style, std::nullopt);
    // An open width gives the title, the stack spacing and the switch side by side; the height is
    // at least the switch's.
    return {p.width.value_or(s.width + kStackSpacing + kToggleWidth), std::max(kToggleHeight, s.height)};
}

CGSize Layouter::stepperSize(const LayoutBox& b, Proposal p) const {
    // The label is measured at its ideal size and the stepper's buttons are set beside it after
    // the stack spacing.
    CGSize s = b.children.empty() ? CGSize{} : measure(b.children[0], {std::nullopt, std::nullopt});
    return {p.width.value_or(s.width + kStackSpacing + kStepperWidth), std::max(kStepperHeight, s.height)};
}

CGSize Layouter::pickerSize(const LayoutBox& b, Proposal p) const {
    const Node& n = *b.node;
    std::string value = n.getText ? n.getText() : "";
    CGSize v = textSize({TextRun{value, {}, {}}}, b.style, std::nullopt);
    // In a list the picker shows its title and value across the row and takes any proposed width.
    // Elsewhere it is its value plus 18, whatever it is offered.
    if (b.inList) {
        CGSize t = textSize({TextRun{n.textProp("title").value_or(""), {}, {}}}, b.style, std::nullopt);
        return {p.width.value_or(t.width + kStackSpacing + v.width + 16), std::max(v.height, t.height)};
    }
    return {v.width + 18, v.height};
}

// Only the names for this axis move a box: leading or top gives 0, trailing or bottom gives the
// whole room, and anything else centres. A frame aligned "leading" is therefore centred
// vertically. Negative room, from a child larger than its space, centres the overflow.
double alignOffset(const std::string& alignment, double room, bool horizontal) {
    if (alignment == (horizontal ? "leading" : "top")) return 0;
    if (alignment == (horizontal ? "trailing" : "bottom")) return room;
    return room / 2;
}

// Frames are absolute, in the coordinates of the root's space. A box is measured again with the
// proposal it was sized with, which hits the memo, and then its contents are placed from its
// frame.
void Layouter::place(LayoutBox& b, CGPoint origin, Proposal p) const {
    CGSize size = measure(b, p);
    b.frame = CGRect(origin.x, origin.y, size.width, size.height);
    if (b.modifierRecord())
        placeModified(b, p);
    else
        placeView(b, p);
}

// Roles other than padding and frame place their child at their own origin with their own
// proposal. A frame aligns its child within itself by its "alignment", centre by default.
void Layouter::placeModified(LayoutBox& b, Proposal p) const {
    const Modifier& m = *b.modifierRecord();
    const CGPoint origin = b.frame.origin;
    const CGSize size = b.frame.size;
    LayoutBox& child = b.children[0];
    Proposal inner = p;
    CGPoint at = origin;
    if (b.role == "padding") {
        EdgeInsets in = paddingOf(m);
        inner = {shrink(p.width, in.leading + in.trailing), shrink(p.height, in.top + in.bottom)};
        at = {origin.x + in.leading, origin.y + in.top};
    } else if (b.role == "frame") {
        auto w = m.number("width"), h = m.number("height");
        inner = {w ? w : clampProposal(p.width, m.number("minWidth"), m.number("maxWidth")),
                 h ? h : clampProposal(p.height, m.number("minHeight"), m.number("maxHeight"))};
        CGSize cs = measure(child, inner);
        std::string align = m.text("alignment").value_or("center");
        at = {origin.x + alignOffset(align, size.width - cs.width, true),
              origin.y + alignOffset(align, size.height - cs.height, false)};
    }
    place(child, at, inner);
    // What a modifier carries is offered the size of what it modifies and centred on it.
    CGRect f = child.frame;
    if (b.role == "background" || b.role == "overlay" || b.role == "clipShape") {
        Proposal cp{f.width(), f.height()};
        for (LayoutBox& c : b.content) {
            CGSize cs = measure(c, cp);
            place(c, {f.midX() - cs.width / 2, f.midY() - cs.height / 2}, cp);
        }
    }
}

void Layouter::placeView(LayoutBox& b, Proposal p) const {
    const CGPoint origin = b.frame.origin;
    const CGSize size = b.frame.size;
    switch (b.node->kind) {
    case ViewKind::vStack:
    case ViewKind::section:
        return placeStack(b, p, 'v');
    case ViewKind::hStack:
        return placeStack(b, p, 'h');
    case ViewKind::scrollView:
        return placeScrollView(b, p);
    case ViewKind::list:
    case ViewKind::form:
        return placeList(b);
    // The editor keeps its text as content: the content size is set here, and the offset is
    // clamped between 0 and how far the content overflows.
    case ViewKind::textEditor: {
        // An editor scrolls its text when it is longer than the editor is high.
        const double height = text_.editorTextHeight(b.node->path, b.node->fieldText(), b.style,
                                                     std::max(0.0, size.width - 10));
        b.contentSize = {size.width, height + 16};
        b.contentOffset = {
            0, std::clamp(b.contentOffset.y, 0.0, std::max(0.0, b.contentSize.height - size.height))};
        return;
    }
    case ViewKind::stepper:
        // A stepper's label sits at its leading edge, centred vertically; the buttons are drawn
        // from the box's frame.
        if (!b.children.empty()) {
            CGSize ls = measure(b.children[0], {std::nullopt, std::nullopt});
            place(b.children[0], {origin.x, origin.y + (size.height - ls.height) / 2},
                  {std::nullopt, std::nullopt});
            return;
        }
        break;
    default:
        break;
    }
    // ZStacks, groups, buttons and composites place each child with the proposal the box was
    // given, aligned by the node's "alignment".
    std::string align = b.node->textProp("alignment").value_or("center");
    for (LayoutBox& c : b.children) {
        CGSize cs = measure(c, p);
        place(c,
              {origin.x + alignOffset(align, size.width - cs.width, true),
               origin.y + alignOffset(align, size.height - cs.height, false)},
              p);
    }
}

void Layouter::placeStack(LayoutBox& b, Proposal p, char axis) const {
    const CGPoint origin = b.frame.origin;
    const CGSize size = b.frame.size;
    auto sizes = stackSizes(b, p, axis);
    // Alignment applies across the axis: an HStack reads top or bottom and a VStack reads leading
    // or trailing.
    std::string align = b.node->textProp("alignment").value_or("center");
    double pos = axis == 'h' ? origin.x : origin.y;
    for (std::size_t i = 0; i < b.children.size(); ++i) {
        double room = across(size, axis) - across(sizes[i].size, axis);
        CGPoint at = axis == 'h' ? CGPoint{pos, origin.y + alignOffset(align, room, false)}
                                 : CGPoint{origin.x + alignOffset(align, room, true), pos};
        // Placed with the proposal it was measured with, a child keeps the size it chose.
        place(b.children[i], at, sizes[i].proposal);
        pos += along(sizes[i].size, axis) + spacingAfter(b, i);
    }
}

// The content is measured exactly as scrollViewSize measured it, so the memo is reused. The offset
// is clamped to the overflow: 1000 of content in a 600-point view allows at most 400. The content
// is shifted back by the offset, and across the axis it is centred when it is smaller but never
// moved up or left when it is larger.
void Layouter::placeScrollView(LayoutBox& b, Proposal p) const {
    if (b.children.empty()) return;
    const CGPoint origin = b.frame.origin;
    const CGSize size = b.frame.size;
    char axis = b.node->textProp("axis") == "horizontal" ? 'h' : 'v';
    Proposal cp = make(axis, std::nullopt, across(p, axis));
    CGSize content = measure(b.children[0], cp);
    b.contentSize = content;
    double maxOffset = std::max(0.0, along(content, axis) - along(size, axis));
    double offset = std::clamp(axis == 'h' ? b.contentOffset.x : b.contentOffset.y, 0.0, maxOffset);
    b.contentOffset = axis == 'h' ? CGPoint{offset, 0} : CGPoint{0, offset};
    double room = across(size, axis) - across(content, axis);
    CGPoint at = axis == 'h' ? CGPoint{origin.x - offset, origin.y + std::max(0.0, room / 2)}
                             : CGPoint{origin.x + std::max(0.0, room / 2), origin.y - offset};
    place(b.children[0], at, cp);
}

void Layouter::placeList(LayoutBox& b) const {
    const CGSize size = b.frame.size;
    // The rows are run twice: once for the content height that bounds the offset, once to place
    // them shifted by it.
    double maxOffset = std::max(0.0, listRows(b, size.width, {}) - size.height);
    b.contentOffset.y = std::clamp(b.contentOffset.y, 0.0, maxOffset);
    CGPoint base{b.frame.minX(), b.frame.minY() - b.contentOffset.y};
    double h = listRows(b, size.width, [&](LayoutBox& row, CGPoint at, Proposal rp) {
        place(row, {base.x + at.x, base.y + at.y}, rp);
    });
    // Sections were framed relative to the list; this moves them by the same base as their rows.
    for (LayoutBox& c : b.children)
        if (c.isView(ViewKind::section)) c.frame.origin = {base.x + c.frame.minX(), base.y + c.frame.minY()};
    b.contentSize = {size.width, h};
}

// ---- hit testing

struct Affine {
    // x' = a*x + tx, y' = d*y + ty: scales about a point and translations only.
    double a = 1, d = 1, tx = 0, ty = 0;
    // Maps a point from the space that boxes are drawn into back to layout coordinates. A zero
    // scale would divide by zero.
    CGPoint invert(CGPoint q) const { return {(q.x - tx) / a, (q.y - ty) / d}; }
};

bool contains(const CGRect& r, CGPoint q) {
    // Half-open: a point on the right or bottom edge is outside, so boxes that touch do not both
    // claim it.
    return q.x >= r.minX() && q.x < r.maxX() && q.y >= r.minY() && q.y < r.maxY();
}

std::optional<double> scaleOf(const LayoutBox& b) {
    // Only the "x" factor is read, and it is used for both axes.
    if (b.role != "scaleEffect" || !b.modifierRecord()) return std::nullopt;
    return b.modifierRecord()->number("x");
}

// Whether what the box itself draws covers the point (in the box's own coordinates).
bool drawsAt(const LayoutBox& b, CGPoint q) {
    // Modifier boxes draw nothing themselves; only view boxes can be hit.
    if (b.modifier >= 0) return false;
    const Node& n = *b.node;
    if (!contains(b.frame, q)) return false;
    if (isShape(n)) {
        // Shapes are given their rectangle in their own coordinates.
        q = {q.x - b.frame.minX(), q.y - b.frame.minY()};
        CGRect r(0, 0, b.frame.width(), b.frame.height());
        if (const Modifier* in = n.modifier("inset")) {
            double amount = in->number("amount").value_or(0);
            r = CGRect(r.minX() + amount, r.minY() + amount, r.width() - 2 * amount, r.height() - 2 * amount);
        }
        Path path = n.shapePath(r);
        // With a stroke and no fill, the hit band reaches inward half the line width plus 2. A
        // lineWidth of 4 makes everything more than 4 inside the edge let touches through.
        if (const Modifier* s = n.modifier("stroke"); s && !n.modifier("fill")) {
            // Only the outline is drawn: the inside lets touches through.
            double w = s->number("lineWidth").value_or(1) / 2 + 2;
            CGRect inner(r.minX() + w, r.minY() + w, r.width() - 2 * w, r.height() - 2 * w);
            return !contains(inner, q);
        }
        return path.contains(q);
    }
    switch (n.kind) {
    case ViewKind::color: {
        const Arg* a = n.prop("color");
        const Color* col = a ? std::get_if<Color>(a) : nullptr;
        // A fully transparent colour lets touches through; a Color without a colour argument
        // counts as drawn.
        return !col || col->a > 0;
    }
    case ViewKind::text:
    case ViewKind::image:
    case ViewKind::linearGradient:
    case ViewKind::textField:
    case ViewKind::textEditor:
    case ViewKind::toggle:
    case ViewKind::stepper:
    case ViewKind::picker:
    case ViewKind::representable:
    case ViewKind::list:
    case ViewKind::form:
    case ViewKind::painted:
        return true;
    // Stacks, groups, buttons, spacers and dividers draw nothing of their own, so touches pass
    // through their empty parts.
    default:
        return false;
    }
}

// Searches depth first from the front. visit returns true as soon as a drawn box is found, leaving
// that box and the boxes around it in leafChain.
struct HitSearch {
    CGPoint point;
    // The boxes from the root to the one being looked at.
    std::vector<const LayoutBox*> chain;
    const LayoutBox* leaf = nullptr;
    std::vector<const LayoutBox*> leafChain;

    bool visit(const LayoutBox& b, Affine t) {
        CGPoint q = t.invert(point);
        // A hidden subtree or one with hit testing switched off is skipped whole.
        if (b.role == "opacity" && b.modifierRecord()->number("value").value_or(1) <= 0) return false;
        if (b.role == "allowsHitTesting" && b.modifierRecord()->text("enabled") == "false") return false;
        // Clipping and scroll views keep touches to their own frame.
        if ((b.role == "clipShape" || b.role == "cornerRadius" || b.isView(ViewKind::scrollView) ||
             b.isView(ViewKind::list) || b.isView(ViewKind::form)) &&
            !contains(b.frame, q))
            return false;
        // Frames are laid out without scale or offset, so t maps layout coordinates to the screen.
        // Scaling by s about the centre c gives t(c + s(x − c)), hence the new scale t.a·s and
        // translation t.a·c(1 − s) + t.tx.
        if (auto s = scaleOf(b)) {
            double cx = b.frame.midX(), cy = b.frame.midY();
            // The point in this box's coordinates = inverse of scaling about the centre.
            Affine inner = t;
            inner.a = t.a * *s;
            inner.d = t.d * *s;
            inner.tx = t.a * cx * (1 - *s) + t.tx;
            inner.ty = t.d * cy * (1 - *s) + t.ty;
            t = inner;
        }
        // An offset moves what it wraps, so its length, scaled by the outer transform, is added to
        // the translation.
        if (b.role == "offset" && b.modifierRecord()) {
            t.tx += t.a * b.modifierRecord()->number("x").value_or(0);
            t.ty += t.d * b.modifierRecord()->number("y").value_or(0);
        }
        chain.push_back(&b);
        // Front to back: what is drawn last is tried first.
        for (auto it = b.content.rbegin(); b.role == "overlay" && it != b.content.rend(); ++it)
            if (visit(*it, t)) return true;
        for (auto it = b.children.rbegin(); it != b.children.rend(); ++it)
            if (visit(*it, t)) return true;
        // The box's own drawing lies behind its overlay and its children and in front of its
        // background, so it is tried between them.
        if (drawsAt(b, t.invert(point)) ||
            (b.isView(ViewKind::button) && inListRow() && contains(b.frame, t.invert(point)))) {
            leaf = &b;
            leafChain = chain;
            return true;
        }
        for (auto it = b.content.rbegin(); b.role == "background" && it != b.content.rend(); ++it)
            if (visit(*it, t)) return true;
        // Nothing under this box was hit, so it leaves the path before its siblings are tried.
        chain.pop_back();
        return false;
    }

    // A button that is a list's row takes touches on the whole row, its blank parts included.
    bool inListRow() const {
        return std::any_of(chain.begin(), chain.end(),
                           [](const LayoutBox* b) { return b->modifier < 0 && isList(b->node->kind); });
    }
};

std::optional<LayoutHit::Target> targetOf(const LayoutBox& b, CGPoint q) {
    const Node& n = *b.node;
    // A tap gesture with an action claims the touch; any other modifier box is passed over for the
    // boxes around it.
    if (b.role == "onTapGesture" && b.modifierRecord()->action) return LayoutHit::Target::tapGesture;
    if (b.modifier >= 0) return std::nullopt;
    // A player's own control plays and pauses it, as a button would.
    const ViewKind k = n.kind;
    if ((k == ViewKind::button || k == ViewKind::painted) && n.action) return LayoutHit::Target::button;
    if ((k == ViewKind::textField || k == ViewKind::textEditor) && n.setText)
        return LayoutHit::Target::textField;
    if (k == ViewKind::toggle && n.setOn) return LayoutHit::Target::toggle;
    if (k == ViewKind::picker && n.select) return LayoutHit::Target::picker;
    if (k == ViewKind::stepper && n.increment) {
        // The buttons take the last 94 points of the frame: the left half decrements and the right
        // half increments. With maxX 300, x 230 decrements, x 260 increments, and x below 206
        // falls on the label and is not a target.
        double minus = b.frame.maxX() - kStepperWidth;
        if (q.x < minus) return std::nullopt;
        return q.x < minus + kStepperWidth / 2 ? LayoutHit::Target::stepperDecrement
                                               : LayoutHit::Target::stepperIncrement;
    }
    return std::nullopt;
}

// Pre-order, in drawing order: a background's content before the box's children and any other
// content after them. A box comes before its children, so an outer modifier box comes before the
// boxes inside it.
void forEachBox(const LayoutBox& b, const std::function<void(const LayoutBox&)>& visit) {
    visit(b);
    if (b.role == "background")
        for (const LayoutBox& c : b.content)
            forEachBox(c, visit);
    for (const LayoutBox& c : b.children)
        forEachBox(c, visit);
    if (b.role != "background")
        for (const LayoutBox& c : b.content)
            forEachBox(c, visit);
}

} // namespace

CGSize textFieldInset(const Node& field) {
    // A field with a textFieldStyle modifier gets larger insets; textFieldSize adds them on both
    // sides.
    return field.modifier("textFieldStyle") ? CGSize{7, 7} : CGSize{5, 3};
}

namespace {

void moveBoxes(std::vector<LayoutBox>& boxes, CGPoint by);

// Moves a box and everything laid out in it.
void moveBox(LayoutBox& b, CGPoint by) {
    b.frame.origin = {b.frame.minX() + by.x, b.frame.minY() + by.y};
    moveBoxes(b.children, by);
    moveBoxes(b.content, by);
}

void moveBoxes(std::vector<LayoutBox>& boxes, CGPoint by) {
    for (LayoutBox& c : boxes)
        moveBox(c, by);
}

// Sets the offsets of the scroll views at and under `b`, clamped as placing them clamps them,
// moving what each holds by the change.
void scrollBoxes(LayoutBox& b, const ViewLayout::ScrollOffsets& offsets) {
    if (b.modifier < 0 && hasScrollOffset(b.node->kind)) {
        auto it = offsets.find(b.node->path);
        CGPoint wanted = it != offsets.end() ? it->second : CGPoint{};
        const CGSize size = b.frame.size;
        CGPoint now;
        if (b.node->kind == ViewKind::scrollView) {
            const bool horizontal = b.node->textProp("axis") == "horizontal";
            const double most = std::max(0.0, horizontal ? b.contentSize.width - size.width
                                                         : b.contentSize.height - size.height);
            now = horizontal ? CGPoint{std::clamp(wanted.x, 0.0, most), 0}
                             : CGPoint{0, std::clamp(wanted.y, 0.0, most)};
        } else {
            // An editor never scrolls sideways, and its children are not moved because it draws
            // its text at its own offset. A list moves its rows only vertically.
            now = {b.node->kind == ViewKind::textEditor ? 0 : wanted.x,
                   std::clamp(wanted.y, 0.0, std::max(0.0, b.contentSize.height - size.height))};
        }
        // A scroll view's content is placed at its offset, a list's rows at its vertical one; an
        // editor draws its text at its own.
        const bool scrollView = b.node->kind == ViewKind::scrollView;
        const CGPoint by{scrollView ? b.contentOffset.x - now.x : 0,
                         b.node->kind == ViewKind::textEditor ? 0 : b.contentOffset.y - now.y};
        b.contentOffset = now;
        if (by.x != 0 || by.y != 0) moveBoxes(b.children, by);
    }
    // Descendants were already moved with this box, so a nested scroll view then applies only its
    // own change on top.
    for (LayoutBox& c : b.children)
        scrollBoxes(c, offsets);
    for (LayoutBox& c : b.content)
        scrollBoxes(c, offsets);
}

} // namespace

// Needs the layout to have been placed, because the clamping uses each box's frame and
// contentSize.
void ViewLayout::scroll(const ScrollOffsets& offsets) {
    scrollBoxes(root_, offsets);
}

// Each layOut rebuilds the box tree from scratch, so memos, scales and offsets start anew, and
// then measures and places it. The proposal is the whole size, and the root is centred in it.
ViewLayout::ViewLayout(const Node& root, CGSize size, const TextMeasurer& text, ColorScheme scheme,
                       const ScrollOffsets* offsets)
    : size_(size) {
    Env env;
    env.scheme = scheme;
    const Proposal p{size.width, size.height};
    const auto layOut = [&](std::map<std::string, double> rowScales) {
        root_ = buildNode(root, env, offsets);
        Layouter layouter(text, std::move(rowScales));
        CGSize s = layouter.measure(root_, p);
        // The hosting view centres its root view, as the platform does.
        layouter.place(root_, {(size.width - s.width) / 2, (size.height - s.height) / 2}, p);
    };
    layOut({});
    // Rows of the same options look alike: where one of them had to set its labels smaller (a
    // narrower stack around it), the others are laid out again at its size.
    std::map<std::string, double> rowScales;
    bool differ = false;
    // Each row that fitted itself reports its scale under its texts. Rows with the same texts but
    // different scales are brought to the smallest of them.
    forEachBox(root_, [&](const LayoutBox& b) {
        if (b.modifier >= 0 || b.textScale <= 0 || !b.node->modifier("minimumScaleFactor")) return;
        auto [alike, first] = rowScales.try_emplace(rowTexts(*b.node), b.textScale);
        if (!first && alike->second != b.textScale) {
            differ = true;
            alike->second = std::min(alike->second, b.textScale);
        }
    });
    // The second pass runs at most once. fitRow starts each alike row at the agreed scale, so none
    // ends larger than it; two rows at 0.95 and 0.9 are both laid out from 0.9.
    if (differ) layOut(std::move(rowScales));
}

// The first view box for the path, in drawing order.
const LayoutBox* ViewLayout::viewBox(std::string_view path) const {
    const LayoutBox* found = nullptr;
    forEach([&](const LayoutBox& b) {
        if (!found && b.modifier < 0 && b.node->path == path) found = &b;
    });
    return found;
}

// The box a caller would see from outside: the node's outermost modifier box, or its view box when
// it has none, because an outer box is visited before the boxes it wraps.
const LayoutBox* ViewLayout::outerBox(std::string_view path) const {
    const LayoutBox* found = nullptr;
    forEach([&](const LayoutBox& b) {
        if (!found && b.node->path == path) found = &b;
    });
    return found;
}

// The first enabled or disabled control view whose label matches exactly.
const LayoutBox* ViewLayout::controlBox(std::string_view label) const {
    const LayoutBox* found = nullptr;
    forEach([&](const LayoutBox& b) {
        if (!found && b.modifier < 0 && b.node->isControl() && b.node->label() == label) found = &b;
    });
    return found;
}

std::optional<LayoutHit> ViewLayout::hitTest(CGPoint point) const {
    // Touches outside the laid-out size never hit anything, even where content overflows.
    if (!contains(CGRect(0, 0, size_.width, size_.height), point)) return std::nullopt;
    HitSearch search{point, {}, nullptr, {}};
    search.visit(root_, Affine{});
    if (!search.leaf) return std::nullopt;
    // The nearest control around the view that was hit takes the touch.
    for (auto it = search.leafChain.rbegin(); it != search.leafChain.rend(); ++it) {
        const LayoutBox& b = **it;
        if (auto target = targetOf(b, point)) {
            if (!b.node->enabled) return std::nullopt;
            return LayoutHit{*target, &b, b.node};
        }
    }
    return std::nullopt;
}

const LayoutBox* ViewLayout::scrollViewAt(CGPoint point, char axis) const {
    const LayoutBox* found = nullptr;
    forEach([&](const LayoutBox& b) {
        // Scroll views count only for their own axis; lists and editors only for vertical
        // scrolling.
        bool scrolls =
            (b.isView(ViewKind::scrollView) &&
             (b.node->textProp("axis") == "horizontal" ? 'h' : 'v') == axis) ||
            (b.modifier < 0 && (isList(b.node->kind) || b.node->kind == ViewKind::textEditor) && axis == 'v');
        if (scrolls && contains(b.frame, point)) found = &b; // depth first: the innermost is last
    });
    return found;
}

// Visits every box in the order forEachBox gives: backgrounds, then the box, its children and
// other content, back to front.
void ViewLayout::forEach(const std::function<void(const LayoutBox&)>& visit) const {
    forEachBox(root_, visit);
}

} // namespace platform::swiftui
