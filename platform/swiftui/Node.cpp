/*
 * Holds the lookups, printing and searches over a tree of `Node`s. Props and modifier args are
 * ordered key/value lists scanned in order, with the first match winning. `describe` prints an
 * indented dump of a node, its props, bindings and modifiers, with modifier content before
 * children. `find` is a depth-first, pre-order walk that visits a node's modifier content before
 * its children. The `findAll`, `findKind`, `findType`, `findText`, `findControl` and `findPath`
 * helpers all run through it.
 */
#include "platform/swiftui/Node.h"

#include <sstream>

namespace platform::swiftui {

namespace {
// Linear scan in list order, so when a key appears twice the later entry is never returned; null
// when the key is absent.
const Arg* findArg(const Args& args, std::string_view key) {
    for (const auto& [k, v] : args)
        if (k == key) return &v;
    return nullptr;
}

// Gives nullopt both when the key is missing and when its value holds another alternative:
// `get_if` does no conversion, so a string stored under a key asked for as a double yields
// nullopt.
template <class T> std::optional<T> argAs(const Args& args, std::string_view key) {
    const Arg* a = findArg(args, key);
    if (!a) return std::nullopt;
    if (const T* v = std::get_if<T>(a)) return *v;
    return std::nullopt;
}

// Bools print as true/false rather than 1/0, and angles print in degrees with a "deg" suffix;
// every other alternative uses its own stream operator.
void printArg(std::ostream& os, const Arg& a) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                os << (v ? "true" : "false");
            else if constexpr (std::is_same_v<T, Angle>)
                os << v.degreesValue() << "deg";
            else
                os << v;
        },
        a);
}

// An empty key prints as a bare positional value, so {("", 3), ("x", true)} prints "3, x: true".
void printArgs(std::ostream& os, const Args& args) {
    bool first = true;
    for (const auto& [k, v] : args) {
        if (!first) os << ", ";
        first = false;
        if (!k.empty()) os << k << ": ";
        printArg(os, v);
    }
}

// Writes one line per node, indented two spaces per depth. Each modifier's content follows under a
// ".name:" header at depth + 2, and after that the children at depth + 1.
void describeInto(std::ostream& os, const Node& n, int depth) {
    std::string indent(depth * 2, ' ');
    os << indent << n.name();
    if (!n.props.empty()) {
        os << "(";
        printArgs(os, n.props);
        os << ")";
    }
    if (n.kind == ViewKind::text) {
        os << " \"" << n.text() << "\"";
        // Runs are listed only when they carry styling: two or more runs, or a single run with a
        // color or font. One plain run prints just the quoted text.
        if (n.runs.size() > 1 || (n.runs.size() == 1 && (n.runs[0].color || n.runs[0].font))) {
            os << " runs[";
            for (std::size_t i = 0; i < n.runs.size(); ++i) {
                const TextRun& r = n.runs[i];
                os << (i ? " | " : "") << "\"" << r.text << "\"";
                if (r.color) os << " " << *r.color;
                if (r.font) os << " " << *r.font;
            }
            os << "]";
        }
    }
    // Calls the binding getters, so the dump shows the values at the moment of the call.
    if (n.getText) os << " text=\"" << n.getText() << "\"";
    if (n.isOn) os << " isOn=" << (n.isOn() ? "true" : "false");
    if (!n.enabled) os << " disabled";
    for (const Modifier& m : n.modifiers) {
        os << " ." << m.name << "(";
        printArgs(os, m.args);
        os << ")";
    }
    os << "\n";
    for (const Modifier& m : n.modifiers)
        for (const NodePtr& c : m.content) {
            os << indent << "  ." << m.name << ":\n";
            describeInto(os, *c, depth + 2);
        }
    for (const NodePtr& c : n.children)
        describeInto(os, *c, depth + 1);
}
} // namespace

const Arg* Modifier::arg(std::string_view key) const {
    return findArg(args, key);
}
std::optional<double> Modifier::number(std::string_view key) const {
    return argAs<double>(args, key);
}
std::optional<std::string> Modifier::text(std::string_view key) const {
    return argAs<std::string>(args, key);
}
std::optional<Color> Modifier::color(std::string_view key) const {
    return argAs<Color>(args, key);
}
std::optional<Font> Modifier::font(std::string_view key) const {
    return argAs<Font>(args, key);
}

// A kind not handled in the switch falls through to "View".
std::string_view kindName(ViewKind kind) {
    switch (kind) {
    case ViewKind::vStack:
        return "VStack";
    case ViewKind::hStack:
        return "HStack";
    case ViewKind::zStack:
        return "ZStack";
    case ViewKind::group:
        return "Group";
    case ViewKind::list:
        return "List";
    case ViewKind::form:
        return "Form";
    case ViewKind::section:
        return "Section";
    case ViewKind::scrollView:
        return "ScrollView";
    case ViewKind::text:
        return "Text";
    case ViewKind::image:
        return "Image";
    case ViewKind::color:
        return "Color";
    case ViewKind::linearGradient:
        return "LinearGradient";
    case ViewKind::divider:
        return "Divider";
    case ViewKind::spacer:
        return "Spacer";
    case ViewKind::emptyView:
        return "EmptyView";
    case ViewKind::button:
        return "Button";
    case ViewKind::textField:
        return "TextField";
    case ViewKind::textEditor:
        return "TextEditor";
    case ViewKind::toggle:
        return "Toggle";
    case ViewKind::stepper:
        return "Stepper";
    case ViewKind::picker:
        return "Picker";
    case ViewKind::representable:
        return "Representable";
    case ViewKind::shape:
        return "Shape";
    case ViewKind::painted:
        return "Painted";
    case ViewKind::composite:
        return "Composite";
    }
    return "View";
}

// A non-empty `typeName` takes precedence over the kind's name.
std::string_view Node::name() const {
    return typeName.empty() ? kindName(kind) : std::string_view(typeName);
}

const Arg* Node::prop(std::string_view key) const {
    return findArg(props, key);
}
std::optional<double> Node::number(std::string_view key) const {
    return argAs<double>(props, key);
}
std::optional<std::string> Node::textProp(std::string_view key) const {
    return argAs<std::string>(props, key);
}

// A text node joins its runs' text. Any other node joins its children's text recursively, leaving
// out modifier content, so a button whose child is Text "OK" gives "OK".
std::string Node::text() const {
    std::string out;
    if (kind == ViewKind::text) {
        for (const TextRun& r : runs)
            out += r.text;
        return out;
    }
    for (const NodePtr& c : children)
        out += c->text();
    return out;
}

// The static empty string lets a reference be returned when no getter is bound.
const std::string& Node::fieldText() const {
    static const std::string none;
    return getText ? getText() : none;
}

// True when any one of the five callbacks is set, whatever the kind.
bool Node::isControl() const {
    return action || setText || setOn || increment || select;
}

// A button's label is its text. Other nodes use the first non-empty of "placeholder" then "title",
// or else an empty string.
std::string Node::label() const {
    if (kind == ViewKind::button) return text();
    for (const char* key : {"placeholder", "title"})
        if (auto t = textProp(key); t && !t->empty()) return *t;
    return {};
}

const Modifier* Node::modifier(std::string_view name) const {
    for (const Modifier& m : modifiers)
        if (m.name == name) return &m;
    return nullptr;
}

std::vector<const Modifier*> Node::modifiersNamed(std::string_view name) const {
    std::vector<const Modifier*> out;
    for (const Modifier& m : modifiers)
        if (m.name == name) out.push_back(&m);
    return out;
}

// The last foregroundColor modifier decides, even when its "color" arg is missing; the single
// run's color is used only when there is no such modifier.
std::optional<Color> Node::foregroundColor() const {
    auto all = modifiersNamed("foregroundColor");
    if (!all.empty()) return all.back()->color("color");
    if (runs.size() == 1) return runs[0].color;
    return std::nullopt;
}

// Returns the first match in pre-order, checking the node itself, then its modifier content, then
// its children.
const Node* Node::find(const std::function<bool(const Node&)>& pred) const {
    if (pred(*this)) return this;
    for (const Modifier& m : modifiers)
        for (const NodePtr& c : m.content)
            if (const Node* hit = c->find(pred)) return hit;
    for (const NodePtr& c : children)
        if (const Node* hit = c->find(pred)) return hit;
    return nullptr;
}

// The predicate passed to `find` always returns false, so the walk covers the whole tree and
// collects matches in the order `find` visits them.
std::vector<const Node*> Node::findAll(const std::function<bool(const Node&)>& pred) const {
    std::vector<const Node*> out;
    find([&](const Node& n) {
        if (pred(n)) out.push_back(&n);
        return false;
    });
    return out;
}

const Node* Node::findKind(ViewKind k) const {
    return find([&](const Node& n) { return n.kind == k; });
}

std::vector<const Node*> Node::findAllKind(ViewKind k) const {
    return findAll([&](const Node& n) { return n.kind == k; });
}

// An empty `typeName` never matches, even when `t` is empty.
const Node* Node::findType(std::string_view t) const {
    return find([&](const Node& n) { return !n.typeName.empty() && n.typeName == t; });
}

std::vector<const Node*> Node::findAllType(std::string_view t) const {
    return findAll([&](const Node& n) { return !n.typeName.empty() && n.typeName == t; });
}

// Substring match on text nodes only; an empty fragment matches the first text node in the walk.
const Node* Node::findText(std::string_view fragment) const {
    return find([&](const Node& n) {
        return n.kind == ViewKind::text && n.text().find(fragment) != std::string::npos;
    });
}

// The label must equal `l` exactly, and only nodes with a callback count as controls.
const Node* Node::findControl(std::string_view l) const {
    return find([&](const Node& n) { return n.isControl() && n.label() == l; });
}

const Node* Node::findPath(std::string_view p) const {
    return find([&](const Node& n) { return n.path == p; });
}

std::string Node::describe() const {
    std::ostringstream os;
    describeInto(os, *this, 0);
    return os.str();
}

} // namespace platform::swiftui
