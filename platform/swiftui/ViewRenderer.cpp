/*
 * Draws a laid-out view tree with cairo. draw walks the boxes from the root through drawBox, which
 * handles a modifier box by its role (background and overlay content, clips, scaling, opacity,
 * shadow, border, offset) and hands the box of a node's own view to drawView, which chooses a
 * painter by the node's kind. Painters read only the box's frame, inherited style and scheme and
 * the node's props and callbacks; DrawState carries what changes between frames (a held button,
 * focus, the selection, an open picker). Adaptive colours go through resolve before they are used,
 * text is measured and set through text_, and images found by name or path are decoded once and
 * kept in pictures_. The open picker's menu is drawn last, over everything else.
 */
#include "platform/swiftui/ViewRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/uikit/SystemSymbol.h"
#include "platform/uikit/TextLayoutLines.h"
#include "platform/uikit/UIImage.h"

namespace platform::swiftui {

namespace {

// Fixed RGBA values; resolve maps only primary and systemBackground, so these look the same in
// both schemes.
const Color kSeparator{"separator", 0.78, 0.78, 0.8, 1};
const Color kPlaceholder{"placeholderText", 0.24, 0.24, 0.26, 0.3};
const Color kGroupedBackground{"systemGroupedBackground", 0.95, 0.95, 0.97, 1};
const Color kFill{"systemFill", 0.47, 0.47, 0.5, 0.2};

void setColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void rect(cairo_t* cr, const CGRect& r) {
    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
}

// The radius is clamped to half the shorter side so the corner arcs never overlap: a 40×20
// rectangle asked for radius 15 gets 10, which turns its short ends into half circles. A radius of
// zero or less falls back to a plain rectangle.
void roundedRect(cairo_t* cr, const CGRect& r, double radius) {
    double rad = std::min({radius, r.width() / 2, r.height() / 2});
    if (rad <= 0) {
        rect(cr, r);
        return;
    }
    // A new sub-path keeps the first arc from being joined by a line to whatever point the path
    // was at.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - rad, r.minY() + rad, rad, -std::numbers::pi / 2, 0);
    cairo_arc(cr, r.maxX() - rad, r.maxY() - rad, rad, 0, std::numbers::pi / 2);
    cairo_arc(cr, r.minX() + rad, r.maxY() - rad, rad, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, r.minX() + rad, r.minY() + rad, rad, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

// Starts a fresh path, dropping any path already under construction, so only the shape is filled,
// stroked or clipped afterwards.
void tracePath(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    for (const Path::Element& e : path.elements()) {
        switch (e.kind) {
        case Path::Kind::move:
            cairo_move_to(cr, e.point.x, e.point.y);
            break;
        case Path::Kind::line:
            cairo_line_to(cr, e.point.x, e.point.y);
            break;
        case Path::Kind::arc: {
            double start = e.startAngle.radians;
            // The sign of the sweep picks the direction: start 0 with sweep -π/2 ends at -π/2
            // going the decreasing way, which cairo_arc would instead draw as nearly a full turn.
            if (e.sweep >= 0)
                cairo_arc(cr, e.center.x, e.center.y, e.radius, start, start + e.sweep);
            else
                cairo_arc_negative(cr, e.center.x, e.center.y, e.radius, start, start + e.sweep);
            break;
        }
        case Path::Kind::close:
            cairo_close_path(cr);
            break;
        }
    }
}

// A negative `by` grows the rectangle (the picker menu's rim uses -1); an inset larger than half a
// side leaves that side at zero rather than negative.
CGRect insetRect(const CGRect& r, double by) {
    return CGRect(r.minX() + by, r.minY() + by, std::max(0.0, r.width() - 2 * by),
                  std::max(0.0, r.height() - 2 * by));
}

Color primaryOf(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? Color::white() : Color::black();
}

// A unit point of a gradient by its name.
CGPoint unitPoint(const std::string& name) {
    // Any other name, including an empty one, falls back to the centre.
    if (name == "leading") return {0, 0.5};
    if (name == "trailing") return {1, 0.5};
    if (name == "top") return {0.5, 0};
    if (name == "bottom") return {0.5, 1};
    if (name == "topLeading") return {0, 0};
    if (name == "topTrailing") return {1, 0};
    if (name == "bottomLeading") return {0, 1};
    if (name == "bottomTrailing") return {1, 1};
    return {0.5, 0.5};
}

// One box pass along a row: each value becomes the mean of the 2r+1 values around it (zero
// beyond the ends).
void boxPassRow(const std::uint8_t* src, std::uint8_t* dst, int count, int r) {
    // `sum` holds the values in the window from i-r to i+r that lie inside the row: it starts with
    // the first r values, gains the value entering at i+r before each output, and loses the one at
    // i-r after it. The divisor stays 2r+1 at the ends, so edges fade towards zero.
    int sum = 0;
    // A multiplication by the window's reciprocal (16-bit fixed point) rather than a division.
    const int inverse = 65536 / (2 * r + 1);
    for (int i = 0; i < std::min(r, count); ++i)
        sum += src[i];
    for (int i = 0; i < count; ++i) {
        if (i + r < count) sum += src[i + r];
        // With r = 1 the inverse is 21845; the values 30, 60 at the start of a row sum to 90 for i
        // = 0, and 90 × 21845 >> 16 gives 29, since the shift truncates. The largest sum, 255 ×
        // (2r+1), times the inverse stays below 255 × 65536, so it fits in an int.
        dst[i] = static_cast<std::uint8_t>((sum * inverse) >> 16);
        if (i - r >= 0) sum -= src[i - r];
    }
}

// The same down the columns, a whole row at a time so that memory is read in order.
void boxPassColumns(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int r, std::vector<int>& sums) {
    // `sums` is the caller's vector, reset to zeros on each call, holding one running window sum
    // per column.
    const int inverse = 65536 / (2 * r + 1);
    sums.assign(static_cast<std::size_t>(w), 0);
    auto row = [&](int y) { return src + static_cast<std::size_t>(y) * w; };
    for (int y = 0; y < std::min(r, h); ++y)
        for (int x = 0; x < w; ++x)
            sums[x] += row(y)[x];
    for (int y = 0; y < h; ++y) {
        // Each row is added once when it enters the window below and subtracted once when it
        // leaves above, mirroring boxPassRow down every column at once.
        if (y + r < h) {
            const std::uint8_t* in = row(y + r);
            for (int x = 0; x < w; ++x)
                sums[x] += in[x];
        }
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>((sums[x] * inverse) >> 16);
        if (y - r >= 0) {
            const std::uint8_t* gone = row(y - r);
            for (int x = 0; x < w; ++x)
                sums[x] -= gone[x];
        }
    }
}

// Blurs the alpha of a premultiplied ARGB surface with three box passes each way (close to a
// gaussian), leaving every channel equal to the blurred alpha.
void blurAlpha(cairo_surface_t* surface, int radius) {
    // Flushing first puts any pending cairo drawing into the pixels read below; mark_dirty at the
    // end tells cairo the pixels were changed behind its back.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // The alpha is copied into a tight w×h buffer, dropping the stride's padding, so the passes
    // can index rows by y × w.
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * h), tmp(a.size());
    std::vector<int> sums;
    for (int y = 0; y < h; ++y) {
        // Alpha is the top byte of each 32-bit ARGB32 pixel, read as a native integer.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x)
            a[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    // Each pass blurs the rows from `a` into `tmp`, then the columns back into `a`, so after three
    // passes the result is in `a`. Three passes of radius r reach up to 3r pixels from an edge.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxPassRow(&a[static_cast<std::size_t>(y) * w], &tmp[static_cast<std::size_t>(y) * w], w, radius);
        boxPassColumns(tmp.data(), a.data(), w, h, radius, sums);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = a[static_cast<std::size_t>(y) * w + x];
            // Writing the alpha into all four channels makes premultiplied white at that alpha;
            // cairo_mask uses only the alpha.
            row[x] = (v << 24) | (v << 16) | (v << 8) | v;
        }
    }
    cairo_surface_mark_dirty(surface);
}

// An editor's text stands in its container, 5 points in from the sides and 8 from the top and
// bottom, and scrolls.
constexpr CGSize kEditorInset{5, 8};

void drawSymbol(cairo_t* cr, const std::string& name, const CGRect& r, const Color& color,
                const std::string& weight = "regular") {
    setColor(cr, color);
    SystemSymbol::draw(cr, name, r, weight);
}

} // namespace

// Runs and style are taken by value because their colours are rewritten here. A run without a
// colour of its own is set in the style's colour, which falls back to primary.
void ViewRenderer::drawText(cairo_t* cr, std::vector<TextRun> runs, TextStyle style, const CGRect& rect,
                            ColorScheme scheme) const {
    // The adaptive colours (primary, the background) stand for the scheme's own.
    for (auto& run : runs)
        if (run.color) run.color = resolve(*run.color, scheme);
    style.color = resolve(style.color.value_or(Color::primary()), scheme);
    text_.draw(cr, runs, style, rect, *style.color);
}

// Only the two adaptive names are mapped; every other colour, named or not, is returned unchanged.
Color ViewRenderer::resolve(const Color& color, ColorScheme scheme) {
    if (color.name == "primary") return primaryOf(scheme);
    if (color.name == "systemBackground")
        return scheme == ColorScheme::dark ? Color::black() : Color::white();
    return color;
}

// A failed load is cached too (as an empty entry), so a missing image is looked up only once and
// then draws nothing. The surface belongs to the cached image; callers here never destroy it.
cairo_surface_t* ViewRenderer::picture(const std::string& name, bool isPath) const {
    auto it = pictures_.find(name);
    if (it == pictures_.end())
        it = pictures_
                 .emplace(name, isPath ? UIImage::imageWithContentsOfFile(name) : UIImage::imageNamed(name))
                 .first;
    return it->second ? it->second->surface() : nullptr;
}

void ViewRenderer::drawImage(cairo_t* cr, const LayoutBox& b) const {
    const Node& n = *b.node;
    Color tint = resolve(b.style.color.value_or(Color::primary()), b.scheme);
    // A system symbol takes precedence over every other source and is drawn in the inherited
    // colour at the font's weight.
    if (auto symbol = n.textProp("systemName")) {
        drawSymbol(cr, *symbol, b.frame, tint, b.style.font.weight);
        return;
    }
    cairo_surface_t* s = nullptr;
    // An image made from a UIImage draws its pixels, decoded once, rather than its file again.
    if (n.uiImage)
        s = n.uiImage->surface();
    else if (auto name = n.textProp("name"))
        s = picture(*name);
    else if (auto path = n.textProp("path"))
        s = picture(*path, true);
    // Nothing is drawn for an image that did not load or a zero-sized frame, which would also
    // divide by zero in the scale below.
    if (!s || b.frame.isEmpty()) return;
    double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    cairo_save(cr);
    rect(cr, b.frame);
    cairo_clip(cr);
    cairo_translate(cr, b.frame.minX(), b.frame.minY());
    // The image is stretched to fill its frame on each axis separately: a 100×50 picture in a
    // 200×200 frame is scaled 2 across and 4 down; the clip keeps the resampled edge inside the
    // frame.
    cairo_scale(cr, b.frame.width() / w, b.frame.height() / h);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The caller's cairo state is saved and restored around the whole drawing.
void ViewRenderer::draw(cairo_t* cr, const ViewLayout& layout, const DrawState& state) const {
    cairo_save(cr);
    drawBox(cr, layout.root(), state);
    // The menu is drawn after the tree so it lies over it, and only while the layout still has a
    // box at the open picker's path.
    if (!state.openPickerPath.empty())
        if (const LayoutBox* picker = layout.viewBox(state.openPickerPath))
            drawPickerMenu(cr, *picker, layout.size());
    cairo_restore(cr);
}

// The child is drawn offscreen, its alpha blurred into a mask, the mask painted in the shadow's
// colour at the offset, and then the child is drawn on top. With no radius, a transparent colour
// or nothing in view, only the child is drawn.
void ViewRenderer::drawShadowed(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    const Modifier& m = *b.modifierRecord();
    const LayoutBox& child = b.children[0];
    Color color = m.color("color").value_or(Color::white(0, 0.33));
    double radius = m.number("radius").value_or(0);
    double dx = m.number("x").value_or(0), dy = m.number("y").value_or(0);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    // The length of the matrix's x column is the number of device pixels per point.
    double scale = std::hypot(ctm.xx, ctm.yx);
    // The shadow's area in device pixels: the content's frame grown by the blur.
    double x0 = child.frame.minX() - 2 * radius, y0 = child.frame.minY() - 2 * radius;
    double x1 = child.frame.maxX() + 2 * radius, y1 = child.frame.maxY() + 2 * radius;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    // The grown rectangle, converted to device pixels and rounded outwards to whole pixels.
    int ix = static_cast<int>(std::floor(std::min(x0, x1))),
        iy = static_cast<int>(std::floor(std::min(y0, y1)));
    int iw = static_cast<int>(std::ceil(std::max(x0, x1))) - ix,
        ih = static_cast<int>(std::ceil(std::max(y0, y1))) - iy;
    // Only what can be seen is blurred.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_user_to_device(cr, &cx0, &cy0);
    cairo_user_to_device(cr, &cx1, &cy1);
    // The visible area is widened by the blur margin so pixels just outside the clip still feed
    // the blur of those inside it.
    int pad = static_cast<int>(std::ceil(2 * radius * scale));
    int left = std::max(ix, static_cast<int>(std::floor(std::min(cx0, cx1))) - pad);
    int top = std::max(iy, static_cast<int>(std::floor(std::min(cy0, cy1))) - pad);
    int right = std::min(ix + iw, static_cast<int>(std::ceil(std::max(cx0, cx1))) + pad);
    int bottom = std::min(iy + ih, static_cast<int>(std::ceil(std::max(cy0, cy1))) + pad);
    if (radius > 0 && color.a > 0 && right > left && bottom > top) {
        // A shadow is soft: its mask is drawn and blurred at one pixel a point, then scaled up.
        const double f = std::max(1.0, scale);
        const int mw = static_cast<int>(std::ceil((right - left) / f)),
                  mh = static_cast<int>(std::ceil((bottom - top) / f));
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mw, mh);
        cairo_t* mc = cairo_create(mask);
        // The mask's matrix is the drawing's own, divided by f and moved so that the device pixel
        // (left, top) lands at the mask's origin.
        cairo_matrix_t shifted = ctm;
        shifted.xx /= f;
        shifted.yx /= f;
        shifted.xy /= f;
        shifted.yy /= f;
        shifted.x0 = (ctm.x0 - left) / f;
        shifted.y0 = (ctm.y0 - top) / f;
        cairo_set_matrix(mc, &shifted);
        drawBox(mc, child, state);
        cairo_destroy(mc);
        // The blur works in mask pixels, one per point here: a radius of 8 gives passes of 4,
        // reaching 12 points, inside the 16-point margin above. The radius is at least 1.
        blurAlpha(mask, std::max(1, static_cast<int>(std::lround(radius / 2))));
        cairo_save(cr);
        // The mask is placed in device pixels, so the offset is converted from points with the
        // same scale, and f scales the mask back up.
        cairo_identity_matrix(cr);
        cairo_translate(cr, left + dx * scale, top + dy * scale);
        cairo_scale(cr, f, f);
        setColor(cr, color);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_FAST);
        cairo_mask(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }
    drawBox(cr, child, state);
}

void ViewRenderer::drawBox(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    const Modifier* m = b.modifierRecord();
    if (!m) {
        drawView(cr, b, state);
        return;
    }
    // A modifier box has exactly one child, the box it modifies.
    const LayoutBox& child = b.children[0];
    const std::string& role = b.role;
    // A background's views are drawn first and so lie under the child; an overlay's are drawn
    // after and lie over it.
    if (role == "background") {
        for (const LayoutBox& c : b.content)
            drawBox(cr, c, state);
        drawBox(cr, child, state);
    } else if (role == "overlay") {
        drawBox(cr, child, state);
        for (const LayoutBox& c : b.content)
            drawBox(cr, c, state);
    } else if (role == "clipShape" || role == "cornerRadius") {
        cairo_save(cr);
        if (role == "cornerRadius")
            roundedRect(cr, child.frame, m->number("radius").value_or(0));
        else if (!b.content.empty() && b.content[0].node->shapePath) {
            const CGRect& sf = b.content[0].frame;
            cairo_translate(cr, sf.minX(), sf.minY());
            tracePath(cr, b.content[0].node->shapePath(CGRect(0, 0, sf.width(), sf.height())));
            cairo_translate(cr, -sf.minX(), -sf.minY());
        } else
            rect(cr, child.frame);
        // The clip is undone by the restore below, so it bounds only this child.
        cairo_clip(cr);
        drawBox(cr, child, state);
        cairo_restore(cr);
    } else if (role == "scaleEffect") {
        double sx = m->number("x").value_or(1), sy = m->number("y").value_or(1);
        cairo_save(cr);
        // The scale is about the child's centre: with x = 2 and a frame from 10 to 30 (centre 20),
        // the edge at 30 is drawn at 40. Hit testing still uses the unscaled frames.
        cairo_translate(cr, child.frame.midX(), child.frame.midY());
        cairo_scale(cr, sx, sy);
        cairo_translate(cr, -child.frame.midX(), -child.frame.midY());
        drawBox(cr, child, state);
        cairo_restore(cr);
    } else if (role == "opacity") {
        double value = m->number("value").value_or(1);
        // A fully transparent child is skipped entirely; otherwise it is drawn into a group and
        // faded as a whole, so overlapping parts inside it do not show through one another.
        if (value <= 0) return;
        cairo_push_group(cr);
        drawBox(cr, child, state);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, value);
    } else if (role == "shadow") {
        drawShadowed(cr, b, state);
    } else if (role == "border") {
        drawBox(cr, child, state);
        double width = m->number("width").value_or(1);
        setColor(cr, resolve(m->color("color").value_or(Color::primary()), b.scheme));
        rect(cr, insetRect(child.frame, width / 2));
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    } else if (role == "offset") {
        // Moved where it is drawn, not where it is laid out.
        cairo_save(cr);
        cairo_translate(cr, m->number("x").value_or(0), m->number("y").value_or(0));
        drawBox(cr, child, state);
        cairo_restore(cr);
    } else {
        // Roles that only change geometry (padding, frame...) draw nothing of their own.
        drawBox(cr, child, state);
    }
}

// The text is laid out on one line (open width) and centred vertically inside the field's inset.
// The caret is given as a character index into `value`.
ViewRenderer::FieldText ViewRenderer::fieldText(const LayoutBox& b, const std::string& value,
                                                std::size_t caret) const {
    const CGRect& f = b.frame;
    // A field's text is one line inside its inset.
    const CGSize inset = textFieldInset(*b.node);
    const CGRect inner(f.minX() + inset.width, f.minY() + inset.height,
                       std::max(0.0, f.width() - 2 * inset.width),
                       std::max(0.0, f.height() - 2 * inset.height));
    FieldText at{text_.plainLayout(value, b.style, std::nullopt), inner.origin, inner};
    const CGSize ts = text_.measure({TextRun{value, {}, {}}}, b.style, std::nullopt);
    at.origin.y = inner.midY() - ts.height / 2;
    // A field too narrow for its text moves it left to keep the caret inside.
    const double caretX = platform::TextLayoutLines(at.layout.get(), value).caretRect(caret).maxX();
    // A field only scrolls when its text is wider than its inside: with an inside 100 wide and the
    // caret ending at x 130, the text moves 32 left so the caret sits 2 points inside the right
    // edge; a caret at 98 or less moves nothing.
    if (ts.width > inner.width()) at.origin.x -= std::max(0.0, caretX - (inner.width() - 2));
    return at;
}

ViewRenderer::EditorText ViewRenderer::editorText(const LayoutBox& b, const std::string& value) const {
    const CGRect& f = b.frame;
    const double width = std::max(0.0, f.width() - 2 * kEditorInset.width);
    const Color color = resolve(b.style.color.value_or(Color::primary()), b.scheme);
    // The text starts at the inset corner and moves up by the editor's vertical scroll: a frame at
    // y 100 scrolled by 40 puts the text's origin at 68.
    return {text_.editorText(b.node->path, value, b.style, width, color),
            {f.minX() + kEditorInset.width, f.minY() + kEditorInset.height - b.contentOffset.y}};
}

void ViewRenderer::drawView(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    switch (b.node->kind) {
    case ViewKind::text:
        return drawText(cr, b.node->runs, b.style, b.frame, b.scheme);
    case ViewKind::painted:
        return drawPainted(cr, b);
    case ViewKind::shape:
        return drawShape(cr, b);
    case ViewKind::color:
        return drawColor(cr, b);
    case ViewKind::linearGradient:
        return drawGradient(cr, b);
    case ViewKind::image:
        return drawImage(cr, b);
    case ViewKind::button:
        return drawButton(cr, b, state);
    case ViewKind::divider:
        // A divider fills its whole frame with the separator colour; its thickness comes from the
        // layout.
        setColor(cr, kSeparator);
        rect(cr, b.frame);
        cairo_fill(cr);
        return;
    case ViewKind::textField:
    case ViewKind::textEditor:
        return drawField(cr, b, state);
    case ViewKind::toggle:
        return drawToggle(cr, b);
    case ViewKind::stepper:
        return drawStepper(cr, b, state);
    case ViewKind::picker:
        return drawPicker(cr, b);
    case ViewKind::scrollView:
    case ViewKind::list:
    case ViewKind::form:
        return drawScrolled(cr, b, state);
    default:
        // Every other kind (stacks, sections and the like) draws nothing itself, only its
        // children.
        return drawChildren(cr, b, state);
    }
}

void ViewRenderer::drawChildren(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    for (const LayoutBox& c : b.children)
        drawBox(cr, c, state);
}

void ViewRenderer::drawPainted(cairo_t* cr, const LayoutBox& b) const {
    const Node& n = *b.node;
    // The content draws from the frame's corner at the given size; nothing here clips it to the
    // frame.
    if (!n.drawContent) return;
    // A view that paints itself (a video player): its rectangle in its own coordinates.
    cairo_save(cr);
    cairo_translate(cr, b.frame.minX(), b.frame.minY());
    n.drawContent(cr, CGSize{b.frame.width(), b.frame.height()});
    cairo_restore(cr);
}

void ViewRenderer::drawShape(cairo_t* cr, const LayoutBox& b) const {
    const Node& n = *b.node;
    const CGRect& f = b.frame;
    const Color primary = primaryOf(b.scheme);
    if (!n.shapePath) return;
    // A shape is given its rectangle in its own coordinates, as the platform does.
    CGRect r(0, 0, f.width(), f.height());
    if (const Modifier* in = n.modifier("inset")) r = insetRect(r, in->number("amount").value_or(0));
    cairo_save(cr);
    cairo_translate(cr, f.minX(), f.minY());
    // The path survives the restore because cairo keeps it in device coordinates, so it is filled
    // or stroked where it was traced.
    tracePath(cr, n.shapePath(r));
    cairo_restore(cr);
    const Modifier* stroke = n.modifier("stroke");
    const Modifier* fill = n.modifier("fill");
    // A shape is stroked only when it has a stroke and no fill; otherwise it is filled with the
    // fill's colour, or the inherited colour, or primary.
    if (stroke && !fill) {
        setColor(cr, resolve(stroke->color("color").value_or(primary), b.scheme));
        cairo_set_line_width(cr, stroke->number("lineWidth").value_or(1));
        cairo_stroke(cr);
    } else {
        Color c = fill ? fill->color("color").value_or(primary) : b.style.color.value_or(primary);
        setColor(cr, resolve(c, b.scheme));
        cairo_fill(cr);
    }
}

void ViewRenderer::drawColor(cairo_t* cr, const LayoutBox& b) const {
    const Arg* a = b.node->prop("color");
    // Only a colour prop that holds a Color draws; any other value, or none, draws nothing.
    if (const Color* c = a ? std::get_if<Color>(a) : nullptr) {
        setColor(cr, resolve(*c, b.scheme));
        rect(cr, b.frame);
        cairo_fill(cr);
    }
}

void ViewRenderer::drawGradient(cairo_t* cr, const LayoutBox& b) const {
    const Node& n = *b.node;
    const CGRect& f = b.frame;
    CGPoint s = unitPoint(n.textProp("startPoint").value_or("leading"));
    CGPoint e = unitPoint(n.textProp("endPoint").value_or("trailing"));
    cairo_pattern_t* g = cairo_pattern_create_linear(f.minX() + s.x * f.width(), f.minY() + s.y * f.height(),
                                                     f.minX() + e.x * f.width(), f.minY() + e.y * f.height());
    std::vector<Color> colors;
    // Every prop whose key begins with "color" becomes a stop, in the order the props are
    // iterated.
    for (const auto& [key, value] : n.props)
        if (key.rfind("color", 0) == 0)
            if (const Color* c = std::get_if<Color>(&value)) colors.push_back(resolve(*c, b.scheme));
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Stops are spaced evenly from 0 to 1: three colours go at 0, 0.5 and 1; a single colour
        // has one stop and, with cairo's default padding of linear gradients, fills the frame.
        double at = colors.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(colors.size() - 1);
        cairo_pattern_add_color_stop_rgba(g, at, colors[i].r, colors[i].g, colors[i].b, colors[i].a);
    }
    cairo_set_source(cr, g);
    rect(cr, f);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void ViewRenderer::drawButton(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    // isPressed may be empty, in which case no button counts as held.
    bool held = state.isPressed && state.isPressed(b.node->path);
    // Only a plain button is dimmed while held, by painting its label into a group at a quarter of
    // its opacity; a styled button is drawn the same whether held or not.
    if (b.plainButton && held) {
        // The platform's own buttons dim while held.
        cairo_push_group(cr);
        drawChildren(cr, b, state);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.25);
        return;
    }
    drawChildren(cr, b, state);
}

void ViewRenderer::drawField(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    const Node& n = *b.node;
    const CGRect& f = b.frame;
    const bool rounded = n.modifier("textFieldStyle") != nullptr;
    if (rounded) {
        // The 0.5-wide border is stroked a quarter point inside the frame so it lies wholly within
        // it.
        roundedRect(cr, insetRect(f, 0.25), 5);
        setColor(cr, resolve(Color::systemBackground(), b.scheme));
        cairo_fill_preserve(cr);
        setColor(cr, kSeparator);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    }
    // An editor shares the rounded background but sets its text through a layout of its own.
    if (n.kind == ViewKind::textEditor) return drawEditorText(cr, b, state);
    std::string value = n.getText ? n.getText() : "";
    bool placeholder = value.empty();
    std::string shown = placeholder ? n.textProp("placeholder").value_or("") : value;
    const bool focused = state.focusedPath == n.path;
    // The caret index is the end of the selection while focused and 0 otherwise, so an unfocused
    // field shows the start of its text. The layout is made from the value, not the placeholder,
    // so selection positions refer to the real text.
    const FieldText at = fieldText(b, value, focused ? state.selection.location + state.selection.length : 0);
    TextStyle style = b.style;
    if (placeholder) style.color = kPlaceholder;
    CGSize ts = text_.measure({TextRun{shown, {}, {}}}, style, std::nullopt);
    // A field keeps its text on one line, cut at its edge.
    CGRect textRect(at.origin.x, at.inner.midY() - ts.height / 2, ts.width + 1, ts.height);
    cairo_save(cr);
    rect(cr, f);
    // Text moved left to keep the caret in sight is cut at the field's edge.
    cairo_clip(cr);
    drawText(cr, {TextRun{shown, {}, {}}}, style, textRect, b.scheme);
    if (focused)
        platform::TextLayoutLines(at.layout.get(), value)
            .drawSelection(cr, state.selection, at.origin, 0, 0.48, 1);
    cairo_restore(cr);
}

void ViewRenderer::drawEditorText(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    const Node& n = *b.node;
    const CGRect& f = b.frame;
    const EditorText at = editorText(b, n.fieldText());
    // The band of the text the editor's frame shows, in the text's own coordinates.
    const double top = f.minY() - at.origin.y, bottom = f.maxY() - at.origin.y;
    cairo_save(cr);
    rect(cr, f);
    cairo_clip(cr);
    at.layout.draw(cr, at.origin, top, bottom);
    if (state.focusedPath == n.path)
        at.layout.drawSelection(cr, state.selection, at.origin, top, bottom, 0, 0.48, 1);
    cairo_restore(cr);
}

void ViewRenderer::drawToggle(cairo_t* cr, const LayoutBox& b) const {
    const Node& n = *b.node;
    const CGRect& f = b.frame;
    std::string title = n.textProp("title").value_or("");
    TextStyle style = b.style;
    CGSize ts = text_.measure({TextRun{title, {}, {}}}, style, std::nullopt);
    drawText(cr, {TextRun{title, {}, {}}}, style,
             CGRect(f.minX(), f.midY() - ts.height / 2, ts.width, ts.height), b.scheme);
    bool on = n.isOn && n.isOn();
    // The track is a 51×31 capsule (radius half its height) against the right edge.
    CGRect track(f.maxX() - 51, f.midY() - 15.5, 51, 31);
    roundedRect(cr, track, 15.5);
    setColor(cr, on ? Color::green() : Color{"track", 0.47, 0.47, 0.5, 0.16});
    cairo_fill(cr);
    // The knob, 13.5 in radius, is centred 15.5 in from the track's end, leaving 2 points round
    // it; a faint copy half a point lower is drawn first as its shadow.
    double knobX = on ? track.maxX() - 15.5 : track.minX() + 15.5;
    cairo_arc(cr, knobX, track.midY() + 0.5, 13.5, 0, 2 * std::numbers::pi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
    cairo_fill(cr);
    cairo_arc(cr, knobX, track.midY(), 13.5, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    // A disabled toggle gets a half-white wash over the track and the knob, which lies wholly
    // inside it; the title is not dimmed.
    if (!n.enabled) {
        roundedRect(cr, track, 15.5);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
        cairo_fill(cr);
    }
}

void ViewRenderer::drawStepper(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    const CGRect& f = b.frame;
    // The stepper's children (its label) are drawn first, then the 94×32 control against the right
    // edge.
    drawChildren(cr, b, state);
    CGRect control(f.maxX() - 94, f.midY() - 16, 94, 32);
    roundedRect(cr, control, 8);
    setColor(cr, kFill);
    cairo_fill(cr);
    setColor(cr, kSeparator);
    cairo_rectangle(cr, control.midX() - 0.5, control.minY() + 8, 1, 16);
    cairo_fill(cr);
    setColor(cr, b.node->enabled ? primaryOf(b.scheme) : Color::gray());
    cairo_set_line_width(cr, 2);
    double cy = control.midY();
    // Each half of the control is 47 wide, so its symbol is centred 23.5 from the end: a 14-point
    // minus on the left, a 14-point plus on the right.
    cairo_move_to(cr, control.minX() + 23.5 - 7, cy);
    cairo_line_to(cr, control.minX() + 23.5 + 7, cy);
    cairo_move_to(cr, control.maxX() - 23.5 - 7, cy);
    cairo_line_to(cr, control.maxX() - 23.5 + 7, cy);
    cairo_move_to(cr, control.maxX() - 23.5, cy - 7);
    cairo_line_to(cr, control.maxX() - 23.5, cy + 7);
    cairo_stroke(cr);
}

void ViewRenderer::drawPicker(cairo_t* cr, const LayoutBox& b) const {
    const Node& n = *b.node;
    const CGRect& f = b.frame;
    std::string value = n.getText ? n.getText() : "";
    TextStyle style = b.style;
    Color accent = n.enabled ? Color::blue() : Color::gray();
    CGSize vs = text_.measure({TextRun{value, {}, {}}}, style, std::nullopt);
    // In a List or Form the picker is a row: title at the left, the value in grey 16 points from
    // the right, and a chevron in the last 14 points.
    if (b.inList) {
        std::string title = n.textProp("title").value_or("");
        CGSize ts = text_.measure({TextRun{title, {}, {}}}, style, std::nullopt);
        drawText(cr, {TextRun{title, {}, {}}}, style,
                 CGRect(f.minX(), f.midY() - ts.height / 2, ts.width, ts.height), b.scheme);
        style.color = Color::gray();
        text_.draw(cr, {TextRun{value, {}, {}}}, style,
                   CGRect(f.maxX() - 16 - vs.width, f.midY() - vs.height / 2, vs.width, vs.height),
                   Color::gray());
        drawSymbol(cr, "chevron.right", CGRect(f.maxX() - 14, f.midY() - 7, 14, 14), Color::gray());
        return;
    }
    // Elsewhere it shows only the value in the accent colour, blue or grey when disabled, followed
    // 3 points later by a downward chevron.
    style.color = accent;
    text_.draw(cr, {TextRun{value, {}, {}}}, style,
               CGRect(f.minX(), f.midY() - vs.height / 2, vs.width, vs.height), accent);
    drawSymbol(cr, "chevron.down", CGRect(f.minX() + vs.width + 3, f.midY() - 6, 12, 12), accent);
}

void ViewRenderer::drawScrolled(cairo_t* cr, const LayoutBox& b, const DrawState& state) const {
    const CGRect& f = b.frame;
    const bool list = b.node->kind != ViewKind::scrollView, form = b.node->kind == ViewKind::form;
    // Contents are clipped to the frame; their frames already carry the scroll offset, so nothing
    // is moved here.
    cairo_save(cr);
    rect(cr, f);
    cairo_clip(cr);
    if (form) {
        setColor(cr, kGroupedBackground);
        rect(cr, f);
        cairo_fill(cr);
    }
    // In a List or Form each section gets the scheme's background behind its rows, rounded by 10
    // in a Form and square in a List, over the Form's grouped background.
    for (const LayoutBox& c : b.children) {
        if (list && c.isView(ViewKind::section)) {
            roundedRect(cr, c.frame, form ? 10 : 0);
            setColor(cr, resolve(Color::systemBackground(), b.scheme));
            cairo_fill(cr);
        }
    }
    drawChildren(cr, b, state);
    // Separators are drawn after the rows so they lie over them.
    if (list) {
        // Separators between the rows of each group.
        auto separators = [&](const std::vector<LayoutBox>& rows, double left, double right) {
            for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
                double y = (rows[i].frame.maxY() + rows[i + 1].frame.minY()) / 2;
                setColor(cr, kSeparator);
                // Each separator starts 16 points in, runs to the right edge, and sits midway
                // between two rows, snapped to the half point: a midpoint of 50.3 becomes
                // round(100.6) / 2 = 50.5.
                cairo_rectangle(cr, left, std::round(y * 2) / 2, right - left, 0.5);
                cairo_fill(cr);
            }
        };
        for (const LayoutBox& c : b.children)
            if (c.isView(ViewKind::section)) separators(c.children, c.frame.minX() + 16, c.frame.maxX());
        // The container's own children, sections included, are separated the same way.
        separators(b.children, f.minX() + 16, f.maxX());
    }
    cairo_restore(cr);
}

// The menu's rows are 44 high and at least 200 wide, kept 8 points inside the bounds across. They
// open 4 points below the picker, or, if that would run past 8 points above the bottom, 4 points
// above it, but never closer than 8 to the top. With bounds 800 high, a picker ending at 700 and 5
// options (220 high), 704 + 220 exceeds 792, so the menu goes above.
std::vector<CGRect> ViewRenderer::pickerOptionRects(const LayoutBox& picker, CGSize bounds) {
    const auto& options = picker.node->options;
    double rowH = 44, width = std::max(200.0, picker.frame.width());
    double height = rowH * static_cast<double>(options.size());
    double x = std::clamp(picker.frame.minX(), 8.0, std::max(8.0, bounds.width - width - 8));
    double y = picker.frame.maxY() + 4;
    if (y + height > bounds.height - 8) y = std::max(8.0, picker.frame.minY() - 4 - height);
    std::vector<CGRect> rects;
    for (std::size_t i = 0; i < options.size(); ++i)
        rects.emplace_back(x, y + rowH * static_cast<double>(i), width, rowH);
    return rects;
}

void ViewRenderer::drawPickerMenu(cairo_t* cr, const LayoutBox& picker, CGSize bounds) const {
    auto rects = pickerOptionRects(picker, bounds);
    if (rects.empty()) return;
    // One rectangle round all the rows: the panel's outline.
    CGRect all(rects.front().minX(), rects.front().minY(), rects.front().width(),
               rects.back().maxY() - rects.front().minY());
    // A panel grown by 1 and rounded by 13, at 12% black, behind the panel itself, makes a faint
    // rim; the menu keeps these light colours in either scheme.
    roundedRect(cr, insetRect(all, -1), 13);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
    cairo_fill(cr);
    roundedRect(cr, all, 12);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
    cairo_fill(cr);
    std::string chosen = picker.node->getText ? picker.node->getText() : "";
    TextStyle style = picker.style;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const std::string& option = picker.node->options[i];
        CGSize ts = text_.measure({TextRun{option, {}, {}}}, style, std::nullopt);
        text_.draw(cr, {TextRun{option, {}, {}}}, style,
                   CGRect(rects[i].minX() + 36, rects[i].midY() - ts.height / 2, ts.width, ts.height),
                   Color::black());
        // The chosen option, matched by its text, gets a check mark in the 36-point margin before
        // it.
        if (option == chosen) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, rects[i].minX() + 12, rects[i].midY());
            cairo_line_to(cr, rects[i].minX() + 17, rects[i].midY() + 5);
            cairo_line_to(cr, rects[i].minX() + 25, rects[i].midY() - 6);
            cairo_stroke(cr);
        }
        // Separators run between rows but not after the last.
        if (i + 1 < rects.size()) {
            setColor(cr, kSeparator);
            cairo_rectangle(cr, rects[i].minX(), rects[i].maxY() - 0.25, rects[i].width(), 0.5);
            cairo_fill(cr);
        }
    }
}

} // namespace platform::swiftui
