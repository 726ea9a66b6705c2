/*
 * Builds a root view's node tree, keeps the per-view state boxes alive across rebuilds, and drives
 * the tree's controls the way a user would. State boxes and observable objects subscribe whichever
 * host is currently building when they are read, and mark that host dirty when they change.
 * setNeedsRebuild folds those marks into one rebuild queued on the main queue. Every user action
 * goes through run(), which raises busy_ so that state writes only mark the tree dirty, then
 * rebuilds once. After each rebuild, onAppear actions fire for newly seen modifiers and sheets are
 * checked, then presented on a later turn.
 */
#include "platform/swiftui/ViewHost.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/LabelMatch.h"
#include "platform/uikit/UIApplication.h"

namespace platform::swiftui {

namespace {
// Drops expired entries first so the list does not grow with dead hosts, then adds the host only
// if it is not already there. weak_from_this yields a usable reference only when the host is owned
// by a shared_ptr, which make() ensures.
void addHost(std::vector<std::weak_ptr<ViewHost>>& hosts, ViewHost* host) {
    hosts.erase(std::remove_if(hosts.begin(), hosts.end(), [](const auto& w) { return w.expired(); }),
                hosts.end());
    for (const auto& w : hosts)
        if (w.lock().get() == host) return;
    hosts.push_back(host->weak_from_this());
}

// Iterates over a copy so the loop does not rely on the vector staying unchanged while hosts are
// notified. Each live host only marks itself dirty and queues a rebuild here.
void notifyHosts(const std::vector<std::weak_ptr<ViewHost>>& hosts) {
    auto copy = hosts;
    for (const auto& w : copy)
        if (auto h = w.lock()) h->setNeedsRebuild();
}

} // namespace

namespace detail {
// Only a read made during a build with a host subscribes; reads outside a build subscribe nothing.
void StateBoxBase::track() {
    const BuildContext* ctx = currentBuild();
    if (ctx && ctx->host) addHost(hosts, ctx->host);
}

// Takes a new revision before notifying, so a host that rebuilds sees the updated revision.
void StateBoxBase::changed() {
    revision = nextRevision();
    notifyHosts(hosts);
}

// One counter shared by every box, so revisions rise across all boxes; the first call returns 1.
std::uint64_t StateBoxBase::nextRevision() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

bool isPressed(const BuildContext& ctx) {
    return ctx.host && ctx.host->isPressed(ctx.path);
}

// Without a host the fresh box is used as is, so the state lasts only for that one build.
std::shared_ptr<StateBoxBase> stateSlot(const BuildContext& ctx, const std::string& key,
                                        std::shared_ptr<StateBoxBase> fresh) {
    if (!ctx.host) return fresh;
    return ctx.host->stateSlot(key, std::move(fresh));
}
} // namespace detail

void ObservableObject::track() const {
    const BuildContext* ctx = detail::currentBuild();
    if (ctx && ctx->host) addHost(hosts_, ctx->host);
}

// Notifies subscribers without bumping any revision.
void ObservableObject::objectWillChange() const {
    notifyHosts(hosts_);
}

// The constructor is private so every host is owned by a shared_ptr, which shared_from_this and
// weak_from_this need. The environment actions capture a weak reference because env_ lives inside
// the host; a strong capture would keep the host alive through its own member.
std::shared_ptr<ViewHost> ViewHost::make(AnyView root) {
    std::shared_ptr<ViewHost> host(new ViewHost(std::move(root)));
    std::weak_ptr<ViewHost> weak = host;
    host->env_.dismissAction = [weak] {
        if (auto h = weak.lock()) h->requestDismiss();
    };
    host->env_.openURLAction = [weak](const std::string& url) {
        if (auto h = weak.lock()) {
            // The URL is recorded before dispatch, whether or not a handler takes it.
            h->openedURLs_.push_back(url);
            if (h->openURLHandler_)
                h->openURLHandler_(url);
            else
                UIApplication::sharedApplication().openURL_options_completionHandler(url, {}, nullptr);
        }
    };
    return host;
}

ViewHost::ViewHost(AnyView root) : rootView_(std::move(root)) {}
ViewHost::~ViewHost() = default;

// Clearing slots_ gives the new view fresh states, and clearing appeared_ makes its onAppear
// actions fire on the first build.
void ViewHost::setRootView(AnyView root) {
    rootView_ = std::move(root);
    slots_.clear();
    appeared_.clear();
    rebuild();
}

// Sheet syncing is skipped inside an action or build. The tree is built lazily: only when none
// exists yet or a change marked it dirty.
const Node& ViewHost::tree() {
    if (!busy_) syncSheet();
    if (!root_ || dirty_) rebuild();
    return *root_;
}

// Marking the key as touched keeps its slot from being pruned at the end of this build. If the key
// now holds a box of a different dynamic type, the fresh box replaces it, so that state restarts.
std::shared_ptr<detail::StateBoxBase> ViewHost::stateSlot(const std::string& key,
                                                          std::shared_ptr<detail::StateBoxBase> fresh) {
    touched_.insert(key);
    auto [it, inserted] = slots_.try_emplace(key, fresh);
    if (!inserted && typeid(*it->second) != typeid(*fresh)) it->second = fresh;
    return it->second;
}

void ViewHost::rebuild() {
    // Holds the host alive through the build even if the build drops its last other owner.
    auto keep = shared_from_this();
    ++busy_;
    touched_.clear();
    // The root node's path is "0"; child paths are derived from it during the build.
    BuildContext ctx{this, "0", env_};
    NodePtr fresh = rootView_.build(ctx);
    root_ = fresh;
    ++generation_;
    // Slots no view read during this build are dropped, so a view that leaves the tree loses its
    // state and starts fresh if it returns.
    std::erase_if(slots_, [&](const auto& entry) { return !touched_.count(entry.first); });
    dirty_ = false;
    --busy_;
    // Runs after busy_ has dropped back, so onAppear actions run through run() and trigger their
    // own rebuild.
    afterRebuild();
}

void ViewHost::afterRebuild() {
    // Views that entered the tree get their onAppear, once, after the build.
    std::vector<std::function<void()>> appearing;
    // Keys are the node path plus the modifier index, for example "0.1#2". present replaces
    // appeared_, so a view that leaves and comes back fires its onAppear again.
    std::set<std::string> present;
    root_->find([&](const Node& n) {
        for (std::size_t i = 0; i < n.modifiers.size(); ++i)
            if (n.modifiers[i].name == "onAppear") {
                std::string key = n.path + "#" + std::to_string(i);
                present.insert(key);
                if (!appeared_.count(key) && n.modifiers[i].action)
                    appearing.push_back(n.modifiers[i].action);
            }
        return false;
    });
    // appeared_ is updated before the actions run, so the nested rebuild each run() triggers does
    // not fire them a second time.
    appeared_ = std::move(present);
    for (auto& action : appearing)
        run(action);
    // When actions ran, the rebuilds they triggered already checked the sheets against a newer
    // tree.
    if (appearing.empty()) checkSheets();
}

// While busy_ is raised, only the dirty flag is set, and the running action or build handles it.
// rebuildQueued_ folds several changes in one turn into a single queued block. That block checks
// dirty_ again, since an earlier rebuild may already have cleaned it.
void ViewHost::setNeedsRebuild() {
    dirty_ = true;
    if (busy_ || rebuildQueued_) return;
    rebuildQueued_ = true;
    std::weak_ptr<ViewHost> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
        auto h = weak.lock();
        if (!h) return;
        h->rebuildQueued_ = false;
        if (h->dirty_) h->rebuild();
    });
}

// busy_ is a counter so that nested runs work: only the outermost one rebuilds. The function
// always returns true, so callers can chain it after their lookups.
bool ViewHost::run(const std::function<void()>& action) {
    auto keep = shared_from_this();
    ++busy_;
    auto copy = action; // the node holding it goes away with the rebuild
    copy();
    --busy_;
    if (!busy_) rebuild();
    return true;
}

void ViewHost::fail(std::string message) {
    lastError_ = std::move(message);
}

namespace {
// Wraps the text in double quotes for error messages; nothing inside is escaped.
std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}
} // namespace

// Candidates are the nodes `can` accepts, named by their text for headings and by their label
// otherwise. matchLabel returns the indices of the hits and the rule that matched. No hit fails as
// "no button labelled "X"". Several hits fail with their count, the rule and every matching name,
// so one bad label reports all the ambiguous controls at once.
const Node* ViewHost::findByLabel(const Node& within, std::string_view label,
                                  const std::function<bool(const Node&)>& can, const char* what) {
    // A heading is a text, named by what it shows; a control by its label.
    auto nameOf = [what](const Node& n) {
        return std::string_view(what) == "heading" ? n.text() : n.label();
    };
    const auto candidates = within.findAll(can);
    std::vector<std::string> names;
    for (const Node* n : candidates)
        names.push_back(nameOf(*n));
    const auto match = platform::matchLabel(names, label);
    std::vector<const Node*> hits;
    for (std::size_t i : match.hits)
        hits.push_back(candidates[i]);
    const std::string_view rule = match.rule;
    if (hits.empty()) {
        fail(std::string("no ") + what + " labelled " + quoted(label));
        return nullptr;
    }
    if (hits.size() > 1) {
        std::string names;
        for (const Node* n : hits)
            names += (names.empty() ? "" : ", ") + quoted(nameOf(*n));
        fail(std::to_string(hits.size()) + " " + what + "s " + std::string(rule) + " " + quoted(label) +
             ": " + names);
        return nullptr;
    }
    return hits.front();
}

// Unlike find(), this rejects a disabled control after it has been matched.
const Node* ViewHost::control(std::string_view label, const std::function<bool(const Node&)>& can,
                              const char* what) {
    const Node* hit = findByLabel(tree(), label, can, what);
    if (!hit) return nullptr;
    if (!hit->enabled) {
        fail(std::string(what) + " " + quoted(hit->label()) + " is disabled");
        return nullptr;
    }
    return hit;
}

const Node* ViewHost::find(std::string_view label, const std::function<bool(const Node&)>& can,
                           const char* what) {
    return findByLabel(tree(), label, can, what);
}

// Reading order is the order in which root.find visits nodes. Buttons are any nodes with an
// action. The item is matched only exactly or with surrounding blanks trimmed, with no prefix
// rule. The first matching button after the heading wins, even past other headings.
const Node* ViewHost::findAfter(std::string_view heading, std::string_view item) {
    const Node& root = tree();
    const Node* title = findByLabel(
        root, heading, [](const Node& n) { return n.kind == ViewKind::text; }, "heading");
    if (!title) return nullptr;
    // The buttons that follow the heading in reading order; the first with the item's label.
    std::vector<const Node*> order;
    root.find([&](const Node& n) {
        order.push_back(&n);
        return false;
    });
    std::vector<const Node*> after;
    bool passed = false;
    for (const Node* n : order) {
        if (n == title) {
            passed = true;
            continue;
        }
        if (passed && n->action) after.push_back(n);
    }
    for (const Node* button : after)
        if (button->label() == item ||
            platform::trimmedLabel(button->label()) == platform::trimmedLabel(item))
            return button;
    fail("no button " + quoted(item) + " under " + quoted(title->text()));
    return nullptr;
}

bool ViewHost::pressAfter(std::string_view heading, std::string_view item) {
    const Node* button = findAfter(heading, item);
    if (!button) return false;
    if (!button->enabled) {
        fail("button " + quoted(item) + " under " + quoted(heading) + " is disabled");
        return false;
    }
    return run(button->action);
}

bool ViewHost::press(std::string_view label) {
    const Node* b = control(
        label, [](const Node& n) { return bool(n.action); }, "button");
    return b && run(b->action);
}

// The given node may come from an older tree, so it is found again by path in the current tree,
// and that node's action and enabled flag are the ones used.
bool ViewHost::press(const Node& button) {
    const Node* b = tree().findPath(button.path);
    if (!b || !b->action) {
        fail("no button at " + button.path);
        return false;
    }
    if (!b->enabled) {
        fail("button at " + button.path + " is disabled");
        return false;
    }
    return run(b->action);
}

// Adds the path to the pressed set, then rebuilds so isPressed reports it during the build; the
// action does not run until release.
bool ViewHost::pressDown(std::string_view label) {
    const Node* b = control(
        label, [](const Node& n) { return bool(n.action); }, "button");
    if (!b) return false;
    pressed_.insert(b->path);
    rebuild();
    return true;
}

bool ViewHost::pressUp(std::string_view label) {
    const Node* b = control(
        label, [](const Node& n) { return bool(n.action); }, "button");
    // erase returns 0 when the path was not held, which covers a press that never went down.
    if (!b || !pressed_.erase(b->path)) {
        if (b) fail("button \"" + std::string(label) + "\" is not held down");
        return false;
    }
    return run(b->action);
}

// Pickers are excluded even though they may carry setText.
const Node* ViewHost::textField(std::string_view label) {
    return control(
        label, [](const Node& n) { return bool(n.setText) && n.kind != ViewKind::picker; }, "text field");
}

bool ViewHost::edit(std::string_view label, const std::string& text) {
    const Node* f = textField(label);
    if (!f) return false;
    // The setter is copied out because the rebuild inside run() destroys the node f points into.
    auto set = f->setText;
    return run([set, text] { set(text); });
}

bool ViewHost::edit(const Node& field, const std::string& text) {
    const Node* f = tree().findPath(field.path);
    if (!f || !f->setText) {
        fail("no text field at " + field.path);
        return false;
    }
    auto set = f->setText;
    return run([set, text] { set(text); });
}

bool ViewHost::edit(const Node& field, const std::string& text, const TextChange& change,
                    std::optional<std::uint64_t>& revision) {
    const Node* f = tree().findPath(field.path);
    if (!f || !f->setText) {
        fail("no text field at " + field.path);
        return false;
    }
    // Nothing of the text is copied: the action reads it where it is while it runs.
    auto set = f->setText;
    auto splice = f->spliceText;
    auto revised = f->textRevision;
    // Captures by reference; run() calls the action before it returns. The revision is read right
    // after the write, inside the action and before the rebuild.
    return run([&] {
        if (splice)
            splice(change.byte, change.removed, change.inserted);
        else
            set(text);
        revision = revised ? revised() : std::nullopt;
    });
}

bool ViewHost::setOn(std::string_view label, bool on) {
    const Node* t = control(
        label, [](const Node& n) { return bool(n.setOn); }, "toggle");
    if (!t) return false;
    auto set = t->setOn;
    return run([set, on] { set(on); });
}

bool ViewHost::increment(std::string_view label) {
    const Node* s = control(
        label, [](const Node& n) { return bool(n.increment); }, "stepper");
    return s && run(s->increment);
}

bool ViewHost::decrement(std::string_view label) {
    const Node* s = control(
        label, [](const Node& n) { return bool(n.decrement); }, "stepper");
    return s && run(s->decrement);
}

bool ViewHost::select(std::string_view label, const std::string& option) {
    const Node* p = control(
        label, [](const Node& n) { return bool(n.select); }, "picker");
    if (!p) return false;
    // The option must equal one of the picker's options exactly.
    if (std::find(p->options.begin(), p->options.end(), option) == p->options.end()) {
        fail("picker \"" + std::string(label) + "\" has no option \"" + option + "\"");
        return false;
    }
    auto sel = p->select;
    return run([sel, option] { sel(option); });
}

// Only an onTapGesture modifier with an action counts as something to tap.
bool ViewHost::tap(const Node& node) {
    const Node* n = tree().findPath(node.path);
    const Modifier* gesture = n ? n->modifier("onTapGesture") : nullptr;
    if (!gesture || !gesture->action) {
        fail("nothing to tap at " + node.path);
        return false;
    }
    return run(gesture->action);
}

bool ViewHost::pressDown(const Node& button) {
    const Node* b = tree().findPath(button.path);
    if (!b || !b->action || !b->enabled) {
        fail("no enabled button at " + button.path);
        return false;
    }
    pressed_.insert(b->path);
    rebuild();
    return true;
}

// The hold is released before the lookup, so a button that vanished or became disabled is still
// let go. Without perform it only rebuilds, to drop the pressed look, and still returns true.
bool ViewHost::pressUp(const Node& button, bool perform) {
    std::string path = button.path;
    if (!pressed_.erase(path)) {
        fail("button at " + path + " is not held down");
        return false;
    }
    const Node* b = tree().findPath(path);
    if (perform && b && b->action && b->enabled) return run(b->action);
    rebuild();
    return true;
}

bool ViewHost::change(const Node& control, const std::function<void(const Node&)>& change) {
    std::string path = control.path;
    const Node* c = tree().findPath(path);
    if (!c || !c->isControl()) {
        fail("no control at " + path);
        return false;
    }
    if (!c->enabled) {
        fail("control at " + path + " is disabled");
        return false;
    }
    // The copy is captured by reference and lives until run() returns.
    Node copy = *c; // the tree is rebuilt under the change
    return run([&copy, &change] { change(copy); });
}

// A child host shown by this host gets the same scheme.
void ViewHost::setColorScheme(ColorScheme scheme) {
    env_.colorScheme = scheme;
    if (sheet_ && sheet_->child) sheet_->child->setColorScheme(scheme);
    rebuild();
}

void ViewHost::setDismissHandler(std::function<void()> handler) {
    dismissHandler_ = std::move(handler);
    // Dismiss is available when a handler is set or the host is a sheet of another host.
    env_.isPresented = bool(dismissHandler_) || !parent_.expired();
}

void ViewHost::setSheetPresenter(SheetPresenter present, std::function<void()> takeAway,
                                 std::function<bool()> stillShown) {
    presenter_ = std::move(present);
    takeAway_ = std::move(takeAway);
    stillShown_ = std::move(stillShown);
}

// Applies only to presenter-shown sheets (no child host) whose stillShown callback reports they
// are gone.
void ViewHost::syncSheet() {
    if (sheet_ && !sheet_->child && stillShown_ && !stillShown_()) sheetDidDismiss();
}

// A child sheet reports to its parent; otherwise the handler runs; with neither, dismiss does
// nothing.
void ViewHost::requestDismiss() {
    if (auto parent = parent_.lock())
        parent->sheetDidDismiss();
    else if (dismissHandler_)
        dismissHandler_();
}

void ViewHost::checkSheets() {
    if (!root_) return;
    // Reading the flags here subscribes this host to them, so that a flag cleared from elsewhere
    // (the sheet's own content, through a binding) takes the sheet away.
    BuildContext ctx{this, "", env_};
    // The scope makes this host the one being built, so the isPresented reads below subscribe it.
    detail::BuildScope scope(ctx);
    if (sheet_) {
        const Node* at = root_->findPath(sheet_->path);
        const Modifier* m = at ? at->modifier("sheet") : nullptr;
        // The sheet's node or its modifier may also have left the tree, which is treated like a
        // cleared flag.
        if (!m || !m->sheet->isPresented()) {
            // The views cleared the flag themselves: take the sheet away.
            sheet_.reset();
            if (takeAway_) takeAway_();
        }
        return;
    }
    bool wanted = root_->find([](const Node& n) {
        for (const Modifier& m : n.modifiers)
            if (m.sheet && m.sheet->isPresented()) return true;
        return false;
    }) != nullptr;
    // sheetQueued_ keeps repeated checks in one turn from queuing more than one presentation.
    if (!wanted || sheetQueued_) return;
    sheetQueued_ = true;
    std::weak_ptr<ViewHost> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
        if (auto h = weak.lock()) h->presentPendingSheet();
    });
}

void ViewHost::presentPendingSheet() {
    sheetQueued_ = false;
    // Rebuilds first so the flags are read from a current tree; a sheet that is already up or a
    // missing tree stops here.
    if (dirty_) rebuild();
    if (sheet_ || !root_) return;
    std::shared_ptr<SheetRequest> request;
    std::string path;
    // The first presented sheet modifier that find visits is the one shown.
    root_->find([&](const Node& n) {
        for (const Modifier& m : n.modifiers)
            if (m.sheet && m.sheet->isPresented()) {
                request = m.sheet;
                path = n.path;
                return true;
            }
        return false;
    });
    if (!request) return;
    AnyView content = request->content();
    // sheet_ is set before the presenter is called, so a check or dismissal that follows sees a
    // sheet in place.
    sheet_ = ActiveSheet{path, request, nullptr};
    if (presenter_) {
        presenter_(content);
        return;
    }
    auto child = ViewHost::make(content);
    // The parent link routes the child's dismiss to this host's sheetDidDismiss.
    child->parent_ = weak_from_this();
    child->env_.isPresented = true;
    child->env_.colorScheme = env_.colorScheme;
    sheet_->child = child;
    child->rebuild();
}

// The sheet is cleared before the request resets its flag, so the flag change is not read as a
// sheet to take away. Under busy_ the reset's state writes only mark the tree dirty. When this
// runs inside an action, busy_ stays raised and the rebuild is left to that action.
void ViewHost::sheetDidDismiss() {
    if (!sheet_) return;
    auto keep = shared_from_this();
    auto request = sheet_->request;
    sheet_.reset();
    ++busy_;
    request->reset();
    --busy_;
    if (!busy_)
        rebuild();
    else
        dirty_ = true;
}

} // namespace platform::swiftui
