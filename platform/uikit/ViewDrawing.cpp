// How each kind of view paints its content from its state, and how the views that take touches
// themselves (pickers, tables, text views, search bars) answer them.

#include <algorithm>
#include <cmath>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Drawing.h"
#include "platform/uikit/ScreenRenderer.h"
#include "platform/uikit/TextBlockLayout.h"
#include "platform/uikit/TextDrawing.h"
#include "platform/uikit/TextLayoutLines.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"

namespace platform {

namespace {
// Natural alignment is drawn as Left and every other alignment passes through unchanged; labels,
// text fields and table cells all map their alignment through this before drawing.
NSTextAlignment resolved(NSTextAlignment alignment) {
    return alignment == NSTextAlignment::Natural ? NSTextAlignment::Left : alignment;
}

// Each side moves in by dx horizontally and by dy vertically, so the width shrinks by 2·dx and the
// height by 2·dy, never below zero. For example, a 20-point-wide rect with dx 7 becomes 6 wide at
// minX + 7, and a 10-point-wide rect becomes 0 wide.
CGRect inset(const CGRect& r, CGFloat dx, CGFloat dy) {
    return {r.minX() + dx, r.minY() + dy, std::max<CGFloat>(0, r.width() - 2 * dx),
            std::max<CGFloat>(0, r.height() - 2 * dy)};
}

// This is the grey at 30% opacity that an empty text field draws its placeholder in.
UIColor placeholderColor() {
    return UIColor::colorWithRed_green_blue_alpha(0.24, 0.24, 0.26, 0.3);
}

// A laid-out single line and the point its layout is drawn from. Drawing and hit testing both
// build one through oneLine with the same inputs, so a tap maps to the same letters that were
// painted.
struct OneLine {
    TextLayout layout;
    CGPoint origin;
};

// The style's line limit is cleared and the text is laid out once. Then a horizontal start is
// chosen: alignment applies while the text fits, otherwise the line scrolls so the caret stays in
// view.
OneLine oneLine(const std::string& text, const TextStyle& style, const CGRect& area, std::size_t caret) {
    TextStyle plain = style;
    plain.numberOfLines = 0;
    OneLine line{TextDrawing::layout(text, plain, 0), {}};
    int w = 0, h = 0;
    // Pango reports sizes in its own units, so dividing by PANGO_SCALE turns them into points.
    pango_layout_get_size(line.layout.get(), &w, &h);
    const CGFloat width = static_cast<CGFloat>(w) / PANGO_SCALE,
                  height = static_cast<CGFloat>(h) / PANGO_SCALE;
    CGFloat x = area.minX();
    // Two points of the width are kept free for the caret. Left alignment keeps x at area.minX,
    // and Center and Right move the line only while it fits.
    if (width <= area.width() - 2) {
        if (style.alignment == NSTextAlignment::Center) x = area.midX() - width / 2;
        if (style.alignment == NSTextAlignment::Right) x = area.maxX() - 2 - width;
    } else {
        // When the line is too wide, it scrolls left just enough for the caret's right edge to
        // land two points inside the area's right edge. With area width 100 and caret maxX 150, x
        // = minX − 52. With caret maxX 50, nothing moves (max(0, 50 − 98) = 0). Centre and right
        // alignment are ignored in this case.
        const CGFloat caretX = TextLayoutLines(line.layout.get(), text).caretRect(caret).maxX();
        x = area.minX() - std::max<CGFloat>(0, caretX - (area.width() - 2));
    }
    // The line is centred vertically on the area, whatever the band it is later clipped to.
    line.origin = {x, area.midY() - height / 2};
    return line;
}

// Draws a one-line text being typed into and its caret or selection (in the view's tint), clipped to
// `area` widened by a point each side, over the height of `band`.
void drawEditingLine(cairo_t* cr, const OneLine& line, const std::string& text, const TextStyle& style,
                     const CGRect& area, const CGRect& band, NSRange range, const UIColor& tint) {
    cairo_save(cr);
    cairo_rectangle(cr, area.minX() - 1, band.minY(), area.width() + 2, band.height());
    cairo_clip(cr);
    // Empty text paints no glyphs, but the selection call below still runs, so a focused empty
    // field shows its caret.
    if (!text.empty()) {
        TextDrawing::setColor(cr, style.color);
        cairo_move_to(cr, line.origin.x, line.origin.y);
        pango_cairo_show_layout(cr, line.layout.get());
    }
    TextLayoutLines(line.layout.get(), text)
        .drawSelection(cr, range, line.origin, tint.red, tint.green, tint.blue);
    cairo_restore(cr);
}

// The caret offset in a one-line text for a point of its view.
std::size_t offsetInLine(const OneLine& line, const std::string& text, CGPoint point) {
    // The point is moved into the layout's own coordinates by subtracting the same origin the line
    // was drawn at.
    return TextLayoutLines(line.layout.get(), text)
        .offsetAt({point.x - line.origin.x, point.y - line.origin.y});
}

// A magnifying glass of the search field, `size` points, centred at `c`.
void drawMagnifier(cairo_t* cr, CGPoint c, CGFloat size, const UIColor& color) {
    // The line width is 13% of size, so a 15-point glass from the search bar strokes at about 1.95
    // points.
    Drawing::setColor(cr, color);
    cairo_set_line_width(cr, size * 0.13);
    const CGFloat r = size * 0.3;
    cairo_new_path(cr);
    // The lens circle has radius 0.3·size and is centred up and left of c by 8% of size, which
    // leaves room for the handle below right.
    cairo_arc(cr, c.x - size * 0.08, c.y - size * 0.08, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    // Round caps are set only after the lens is stroked, so they affect only the handle. Neither
    // this nor the line width is restored on cr afterwards.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The handle runs diagonally down and right, from 0.62 of the lens radius past c out to
    // 0.42·size past c.
    cairo_move_to(cr, c.x + r * 0.62, c.y + r * 0.62);
    cairo_line_to(cr, c.x + size * 0.42, c.y + size * 0.42);
    cairo_stroke(cr);
}
} // namespace

// MARK: labels and images

void UILabel::draw(cairo_t* cr) const {
    // An empty label paints nothing at all, not even for measuring.
    if (text_.empty()) return;
    TextStyle style;
    style.font = font_;
    style.color = textColor_;
    style.alignment = resolved(textAlignment_);
    style.numberOfLines = numberOfLines_;
    style.lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    const CGRect b = bounds();
    // The loop shrinks the font in 0.5-point steps while the measured width exceeds the bounds,
    // and never goes to or below half the set size. For example, a 17-point font stops at 9 points
    // at the smallest (the step from 9 would reach 8.5 = half, which the condition forbids).
    if (adjustsFontSize_) {
        // Shrinks to fit the width, down to half the size, as the platform's minimum scale does.
        while (style.font.pointSize > font_.pointSize / 2 &&
               TextDrawing::measure(text_, style).width > b.width())
            style.font.pointSize -= 0.5;
    }
    // Only what fits in the bounds is drawn, as on the phone.
    TextDrawing::drawCenteredVertically(cr, text_, b, style, true);
}

void UIImageView::draw(cairo_t* cr) const {
    // With no image the view paints nothing; any background comes from elsewhere.
    if (image_) Drawing::drawImage(cr, *image_, bounds(), contentMode());
}

bool UIImageView::drawFaded(cairo_t* cr, CGFloat alpha) const {
    // The alpha is handed to the image drawing itself. True is returned whether or not an image
    // exists.
    if (image_) Drawing::drawImage(cr, *image_, bounds(), contentMode(), alpha);
    return true;
}

void UIActivityIndicatorView::draw(cairo_t* cr) const {
    const CGRect b = bounds();
    const bool large = style_ == Style::Large;
    // The large style uses spokes from radius 9 to 18, 3.5 points wide. The default style uses 5
    // to 10, 2.2 wide.
    const CGFloat outer = large ? 18 : 10, innerR = large ? 9 : 5, width = large ? 3.5 : 2.2;
    const int spokes = 8;
    // While animating, the lead spoke advances kStepsPerSecond times a second, taken from the main
    // run loop's clock modulo 8. A stopped indicator always draws spoke 0 as the lead.
    const int lead =
        animating_ ? static_cast<int>(std::fmod(RunLoop::main().now() * kStepsPerSecond, spokes)) : 0;
    cairo_save(cr);
    cairo_translate(cr, b.midX(), b.midY());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width);
    for (int i = 0; i < spokes; ++i) {
        // Spoke 0 points straight up. Later spokes go clockwise in 45° steps, since y grows
        // downward.
        const double angle = -M_PI / 2 + i * 2 * M_PI / spokes;
        // Age counts how many steps a spoke trails the lead, and opacity falls 0.1 per step. With
        // lead 2, spoke 2 is opaque and spoke 3 has age 7, so alpha 0.3: the spoke just past the
        // lead is the faintest.
        const int age = (lead - i + spokes) % spokes;
        Drawing::setColor(cr, UIColor::systemGrayColor(), 1.0 - age * 0.1);
        cairo_move_to(cr, std::cos(angle) * innerR, std::sin(angle) * innerR);
        cairo_line_to(cr, std::cos(angle) * outer, std::sin(angle) * outer);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// MARK: buttons

void UIButton::draw(cairo_t* cr) const {
    // Highlighted and Disabled are bits of the combined state. Both can be set at once, and each
    // is tested separately.
    const UIControlState s = state();
    const bool pressed = (s & UIControlStates::Highlighted) != 0;
    const bool disabled = (s & UIControlStates::Disabled) != 0;
    const CGRect b = bounds();
    const UIEdgeInsets in = contentEdgeInsets_;
    // This is the area left inside contentEdgeInsets_, clamped so that insets wider than the
    // button give a zero-size area rather than a negative one.
    const CGRect content{b.minX() + in.left, b.minY() + in.top,
                         std::max<CGFloat>(0, b.width() - in.left - in.right),
                         std::max<CGFloat>(0, b.height() - in.top - in.bottom)};
    const bool system = type_ == UIButtonType::System;
    // A system button fades while pressed; a custom one darkens its pictures.
    double alpha = system && pressed ? 0.25 : 1;
    // A disabled system button keeps alpha 1 for its pictures; its title turns grey below instead
    // of fading.
    if (disabled && !system) alpha = 0.45;

    // The background image spans the whole bounds and ignores the content insets. It shares the
    // image's alpha.
    if (auto background = backgroundImageForState(s)) Drawing::drawImage(cr, *background, b, alpha);

    auto image = imageForState(s);
    auto title = titleForState(s);
    TextStyle style;
    // The title font comes from the title label when one exists; otherwise it is the system font
    // at 15 points for system buttons and 18 for custom ones.
    style.font = titleLabel_ ? titleLabel_->font() : UIFont::systemFontOfSize(system ? 15 : 18);
    style.numberOfLines = 1;
    style.lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    // A title given for the disabled state says why the button is disabled: it is drawn to be
    // read (grey, not faded), unless a colour was given for it too; a custom button's white would
    // vanish on a light screen.
    const bool reason = disabled && titles_.count(UIControlStates::Disabled) &&
                        !titleColors_.count(UIControlStates::Disabled);
    // Colour priority: a disabled-state "reason" title is grey; then an explicit colour for the
    // current state; then a system button's tint (grey when disabled); finally white for custom
    // buttons.
    if (reason)
        style.color = UIColor::systemGrayColor();
    else if (auto color = titleColorForState(s))
        style.color = *color;
    else if (system)
        style.color = disabled ? UIColor::systemGrayColor() : tintColor();
    else
        style.color = UIColor::whiteColor();

    CGSize imageSize;
    if (image) {
        imageSize = image->size();
        // Too big a picture shrinks to fit the content, keeping its shape.
        if (imageSize.width > content.width() || imageSize.height > content.height()) {
            // The scale is the smaller of the width and height ratios, so the picture keeps its
            // aspect. For example, 40×40 into a 20×30 content area gives f = min(0.5, 0.75) = 0.5,
            // or 20×20. The max with 1 avoids dividing by zero for an empty image.
            const CGFloat f = std::min(content.width() / std::max<CGFloat>(1, imageSize.width),
                                       content.height() / std::max<CGFloat>(1, imageSize.height));
            imageSize = {imageSize.width * f, imageSize.height * f};
        }
    }
    CGSize titleSize;
    const bool hasTitle = title && !title->empty();
    if (hasTitle) {
        titleSize = TextDrawing::measure(*title, style);
        // The title gets only the width the picture leaves, and is truncated at its tail past
        // that.
        titleSize.width = std::min(titleSize.width, std::max<CGFloat>(0, content.width() - imageSize.width));
    }
    const CGFloat total = imageSize.width + titleSize.width;
    // The picture and title are centred horizontally as one group: the picture first, then the
    // title starting where the picture ends.
    CGFloat x = content.midX() - total / 2;
    if (image && imageSize.width > 0) {
        const CGRect r{x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height};
        Drawing::drawImage(cr, *image, r, alpha);
        if (pressed && !system) {
            // The platform darkens a pressed picture where it has paint.
            cairo_save(cr);
            // Black at 35% is painted through the image's own alpha mask, clipped to the picture's
            // rectangle, so transparent parts of the picture stay untouched.
            cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            cairo_clip(cr);
            // Without a cairo surface for the image, the pressed picture is drawn but not
            // darkened.
            cairo_surface_t* surface = image->surface();
            if (surface) {
                cairo_translate(cr, r.minX(), r.minY());
                // The scale maps the surface's pixel size onto the drawn rectangle, so the mask
                // lines up with the image just drawn, including after shrinking.
                cairo_scale(cr, r.width() / cairo_image_surface_get_width(surface),
                            r.height() / cairo_image_surface_get_height(surface));
                cairo_mask_surface(cr, surface, 0, 0);
            }
            cairo_restore(cr);
        }
        x += imageSize.width;
    }
    if (hasTitle) {
        // A pressed custom button's title halves its colour's alpha, on top of any group fade
        // below.
        if (pressed && !system) style.color = style.color.colorWithAlphaComponent(style.color.alpha * 0.5);
        // One extra point of width keeps the measured title from being truncated by rounding.
        const CGRect titleRect{x, content.minY(), titleSize.width + 1, content.height()};
        // The title's alpha is 1 for a reason title. For a system button it is the image's alpha:
        // 0.25 pressed, else 1. For a custom button it is 0.45 when disabled, else 1.
        const double titleAlpha = reason ? 1 : system ? alpha : (disabled ? 0.45 : 1);
        cairo_save(cr);
        if (titleAlpha < 1) {
            // The title fades as one piece, where its letters overlap too. The layer is no larger
            // than the title with room for its letters' ascenders and descenders: a layer the size
            // of the whole clip costs as much as the screen.
            const CGFloat room = style.font.pointSize;
            cairo_rectangle(cr, titleRect.minX() - room, titleRect.minY() - room,
                            titleRect.width() + 2 * room, titleRect.height() + 2 * room);
            cairo_clip(cr);
            cairo_push_group(cr);
        }
        TextDrawing::drawCenteredVertically(cr, *title, titleRect, style);
        if (titleAlpha < 1) {
            cairo_pop_group_to_source(cr);
            // The group holds the title drawn opaque; painting it back at titleAlpha fades the
            // title uniformly.
            cairo_paint_with_alpha(cr, titleAlpha);
        }
        cairo_restore(cr);
    }
}

// MARK: text

void UITextView::draw(cairo_t* cr) const {
    // Lines are drawn from the top-left insets, in the text view's coordinates.
    const CGPoint origin{inset_.left, inset_.top};
    const TextBlockLayout& layout = textLayout();
    // Only the lines in sight are laid out and drawn, above the foot band.
    const CGRect b = bounds();
    // The visible vertical range of the bounds, shifted by the top inset into the layout's
    // coordinates, with the foot band cut from the bottom. Only lines within top…bottom are drawn.
    const CGFloat top = b.minY() - inset_.top, bottom = b.maxY() - footBand_ - inset_.top;
    if (footBand_ > 0) {
        // The clip is applied only when there is a foot band and is not restored, so it stays on
        // cr for whatever this call draws after.
        cairo_rectangle(cr, b.minX(), b.minY(), b.width(), std::max<CGFloat>(0, b.height() - footBand_));
        cairo_clip(cr);
    }
    layout.draw(cr, origin, top, bottom);
    // Caret and selection show only while the text view is focused.
    if (isFirstResponder()) {
        const UIColor tint = tintColor();
        layout.drawSelection(cr, editing_.selectedRange(), origin, top, bottom, tint.red, tint.green,
                             tint.blue);
    }
}

CGSize UITextView::contentSize() const {
    // The content is as wide as the view and as tall as the laid-out text plus the top and bottom
    // insets, which is the height used for scrolling.
    return {bounds().width(), textLayout().height() + inset_.top + inset_.bottom};
}

void UITextView::touchesBegan(const UITouch& touch) {
    // Reset on every new touch, so a drag flag from an earlier touch never carries over.
    selecting_ = false;
    // Text that is unfocused, or neither selectable nor editable, hands the touch to the plain
    // view handling.
    if (!isFirstResponder() || (!selectable_ && !editable_)) return UIView::touchesBegan(touch);
    // On the focused text a press places the caret (Shift is not known to a finger), a second
    // quick press on the same place selects the word there, and a drag from it selects.
    const CGPoint p = touch.locationInView(this);
    const std::size_t offset = offsetAtPoint(p);
    selecting_ = true;
    pressText(offset, touch.locationInWindow, touch.timestamp);
}

void UITextView::touchesMoved(const UITouch& touch) {
    // Without a press on focused text, movement goes to the plain view handling. Otherwise the
    // caret end follows the finger, with placeCaret's second argument true.
    if (!selecting_) return UIView::touchesMoved(touch);
    placeCaret(offsetAtPoint(touch.locationInView(this)), true);
}

void UITextView::touchesEnded(const UITouch& touch) {
    // A press already handled in touchesBegan ends here without moving the caret again.
    if (selecting_) {
        selecting_ = false;
        return;
    }
    if (!selectable_ && !editable_) return UIView::touchesEnded(touch);
    // A touch that moved past the slop distance is a drag, not a tap, and places nothing.
    if (touch.movedPastSlop) return;
    // Holds a strong reference to this view for the rest of the call, since focusing and selection
    // changes can run other code.
    auto keep = self<UITextView>();
    // The caret goes where the finger lifted, taken before the focus: the keyboard coming up
    // scrolls the text to its caret, which must already be that place, not where it stood before.
    const std::size_t offset = offsetAtPoint(touch.locationInView(this));
    // The tap position is written into the selection before focusing. If focus is refused, the
    // previous selection is put back, so a refused tap changes nothing.
    if (editable_ && !isFirstResponder()) {
        const NSRange before = editing_.selectedRange();
        editing_.setSelectedRange({offset, 0});
        if (!becomeFirstResponder()) {
            editing_.setSelectedRange(before);
            return;
        }
    }
    // The tap is counted by place and time, the same information pressText receives in
    // touchesBegan.
    countPress(touch.locationInWindow, touch.timestamp);
    setSelectedRange({offset, 0});
    // Scrolling follows the new caret, and the redraw shows the caret at its new place.
    scrollCaretToVisible();
    setNeedsDisplay();
}

namespace {
// Used by both draw and offsetAtPoint, so measuring for hit tests matches what is painted. An
// unset font means the 17-point system font.
TextStyle fieldStyle(const std::optional<UIFont>& font, NSTextAlignment alignment) {
    TextStyle style;
    style.font = font.value_or(UIFont::systemFontOfSize(17));
    style.alignment = resolved(alignment);
    style.numberOfLines = 1;
    return style;
}
} // namespace

void UITextField::draw(cairo_t* cr) const {
    const CGRect b = bounds();
    if (borderStyle_ == UITextBorderStyle::RoundedRect) {
        // The white fill is drawn only when no background colour is set; a set colour is left to
        // show through.
        if (!backgroundColor()) Drawing::fillRoundedRectangle(cr, b, 5, UIColor::whiteColor());
        // Insetting by a quarter point keeps the half-point border stroke inside the bounds.
        Drawing::roundedRectangle(cr, inset(b, 0.25, 0.25), 5);
        Drawing::setColor(cr, Drawing::separatorColor());
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
    } else if (borderStyle_ == UITextBorderStyle::Line || borderStyle_ == UITextBorderStyle::Bezel) {
        // The half-point offset places the one-point line on whole pixels inside the edge. Bezel
        // fields draw the same plain black frame as Line fields.
        cairo_rectangle(cr, b.minX() + 0.5, b.minY() + 0.5, b.width() - 1, b.height() - 1);
        Drawing::setColor(cr, UIColor::blackColor());
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    const std::string& text = editing_.text();
    TextStyle style = fieldStyle(font_, textAlignment_);
    // Empty text switches to the placeholder colour; otherwise the set text colour is used, or
    // black.
    style.color = text.empty() ? placeholderColor() : textColor_.value_or(UIColor::blackColor());
    // Text runs seven points in from each side of the field.
    const CGRect area = inset(b, 7, 0);
    // Unfocused fields draw their text or placeholder statically and stop. A focused empty field
    // draws its placeholder and then continues, so the caret draws over it.
    if (!isFirstResponder() || text.empty()) {
        TextDrawing::drawCenteredVertically(cr, text.empty() ? placeholder_ : text, area, style);
        if (!isFirstResponder()) return;
    }
    drawEditingLine(cr, oneLine(text, style, area, editing_.caret()), text, style, area, b,
                    editing_.selectedRange(), tintColor());
}

std::size_t UITextField::offsetAtPoint(CGPoint point) const {
    // The line is rebuilt with the same style, area and caret as draw, so the scroll position used
    // for the hit test is the one on screen.
    const OneLine line =
        oneLine(editing_.text(), fieldStyle(font_, textAlignment_), inset(bounds(), 7, 0), editing_.caret());
    return offsetInLine(line, editing_.text(), point);
}

void UITextField::touchesBegan(const UITouch& touch) {
    selecting_ = false;
    // Control tracking always runs first. Text selection starts only on a focused, enabled field.
    UIControl::touchesBegan(touch);
    if (!isFirstResponder() || !isEnabled()) return;
    const std::size_t offset = offsetAtPoint(touch.locationInView(this));
    selecting_ = true;
    pressText(offset, touch.locationInWindow, touch.timestamp);
}

void UITextField::touchesMoved(const UITouch& touch) {
    UIControl::touchesMoved(touch);
    if (selecting_) placeCaret(offsetAtPoint(touch.locationInView(this)), true);
}

void UITextField::touchesEnded(const UITouch& touch) {
    // A disabled field only gets the control's own end handling.
    if (!isEnabled()) return UIControl::touchesEnded(touch);
    auto keep = self<UITextField>();
    // The control's end handling, which can send actions, runs before any caret change.
    UIControl::touchesEnded(touch);
    if (selecting_) {
        selecting_ = false;
        return;
    }
    if (touch.movedPastSlop) return;
    // A tap on an unfocused field focuses it first. If focus is refused, the caret stays where it
    // was.
    if (!isFirstResponder() && !becomeFirstResponder()) return;
    countPress(touch.locationInWindow, touch.timestamp);
    placeCaret(offsetAtPoint(touch.locationInView(this)), false);
}

// MARK: pickers

namespace {
struct PickerGeometry {
    // Components is never negative, and each component's column has the same width.
    long components = 0;
    CGFloat componentWidth = 0;
};

PickerGeometry pickerGeometry(UIPickerView& picker) {
    PickerGeometry g;
    // A negative count from the data source is treated as no components.
    g.components = std::max(0L, picker.numberOfComponents());
    // Columns split the width equally. With zero components the width stays 0, and the division is
    // skipped.
    g.componentWidth = g.components > 0 ? picker.bounds().width() / static_cast<CGFloat>(g.components) : 0;
    return g;
}

CGFloat pickerRowHeight(UIPickerView& picker, long component) {
    auto d = picker.delegate();
    // The delegate's height for the component is used; with no delegate, or a zero or negative
    // answer, the height is 32 points.
    const CGFloat h = d ? d->pickerView_rowHeightForComponent(picker, component) : 32;
    return h > 0 ? h : 32;
}
} // namespace

void UIPickerView::draw(cairo_t* cr) const {
    // Asking the data source and delegate changes nothing, but their interfaces take the picker
    // as it is given to the screen: mutable.
    auto& self = const_cast<UIPickerView&>(*this);
    const CGRect b = bounds();
    const PickerGeometry g = pickerGeometry(self);
    UIColor textColor = UIColor::labelColor();
    // A "textColor" value set by key path overrides the label colour. any_cast on a pointer yields
    // null when the stored value is not a UIColor.
    if (const KeyValue* value = valueForKeyPath("textColor"))
        if (auto color = std::any_cast<UIColor>(value)) textColor = *color;
    auto d = delegate();
    for (long component = 0; component < g.components; ++component) {
        const CGFloat rowHeight = pickerRowHeight(self, component);
        const CGRect column{b.minX() + g.componentWidth * static_cast<CGFloat>(component), b.minY(),
                            g.componentWidth, b.height()};
        const CGFloat centre = column.midY();
        // The band that marks the chosen row.
        Drawing::fillRoundedRectangle(
            cr, {column.minX() + 8, centre - rowHeight / 2, column.width() - 16, rowHeight}, 7,
            UIColor::colorWithRed_green_blue_alpha(0.46, 0.46, 0.5, 0.12));
        const long rows = self.numberOfRowsInComponent(component);
        const long selected = self.selectedRowInComponent(component);
        // With no rows or no chosen row, only the selection band is drawn for this column.
        if (rows <= 0 || selected < 0) continue;
        // Rows are drawn on each side of the chosen one: enough to cover half the column, plus
        // one. For example, a 216-point column with 32-point rows gives ceil(3.375) + 1 = 5, so
        // rows selected−5 … selected+5, clamped to the data.
        const long reach = static_cast<long>(std::ceil(column.height() / 2 / rowHeight)) + 1;
        for (long row = std::max(0L, selected - reach); row <= std::min(rows - 1, selected + reach); ++row) {
            const long distance = row - selected;
            const CGRect rowRect{column.minX() + 8,
                                 centre - rowHeight / 2 + static_cast<CGFloat>(distance) * rowHeight,
                                 column.width() - 16, rowHeight};
            // The wheel turns away from the eye: rows further from the centre are fainter.
            const double fade = std::max(0.25, 1.0 - 0.35 * std::abs(static_cast<double>(distance)));
            if (d) {
                // A delegate's row view takes precedence over titles. It is asked for on each draw
                // with no view to reuse, sized to the row, and drawn without the fade.
                if (auto view =
                        d->pickerView_viewForRow_forComponent_reusingView(self, row, component, nullptr)) {
                    cairo_save(cr);
                    cairo_translate(cr, rowRect.minX(), rowRect.minY());
                    view->setFrame({0, 0, rowRect.width(), rowRect.height()});
                    ScreenRenderer::drawView(cr, *view);
                    cairo_restore(cr);
                    continue;
                }
            }
            TextStyle style;
            style.font = UIFont::systemFontOfSize(21);
            style.color = textColor;
            style.alignment = NSTextAlignment::Center;
            style.numberOfLines = 1;
            std::string title;
            if (d) {
                // A plain title wins over an attributed one. An attributed title's colour and font
                // replace the defaults when present.
                if (auto plain = d->pickerView_titleForRow_forComponent(self, row, component)) {
                    title = *plain;
                } else if (auto attributed =
                               d->pickerView_attributedTitleForRow_forComponent(self, row, component)) {
                    title = attributed->string;
                    if (attributed->foregroundColor) style.color = *attributed->foregroundColor;
                    if (attributed->font) style.font = *attributed->font;
                }
            }
            // Rows with no title, or an empty one, show a question mark.
            if (title.empty()) title = "?";
            style.color = style.color.colorWithAlphaComponent(style.color.alpha * fade);
            TextDrawing::drawCenteredVertically(cr, title, rowRect, style);
        }
    }
}

std::optional<std::pair<long, long>> UIPickerView::rowAtPoint(CGPoint point) {
    const PickerGeometry g = pickerGeometry(*this);
    const CGRect b = bounds();
    // A picker with no components, or a point outside it, hits nothing.
    if (g.components <= 0 || !pointInside(point)) return std::nullopt;
    const long component =
        std::clamp(static_cast<long>((point.x - b.minX()) / g.componentWidth), 0L, g.components - 1);
    const CGFloat rowHeight = pickerRowHeight(*this, component);
    const long selected = selectedRowInComponent(component);
    if (selected < 0) return std::nullopt;
    // The offset from the centre is rounded to whole rows. With 32-point rows, 40 points below
    // centre gives floor(1.25 + 0.5) = 1, which is the row after the chosen one; 10 points above
    // gives floor(0.1875) = 0, which is the chosen row.
    const long distance = static_cast<long>(std::floor((point.y - b.midY()) / rowHeight + 0.5));
    const long row = selected + distance;
    // Positions past either end of the component's rows hit nothing.
    if (row < 0 || row >= numberOfRowsInComponent(component)) return std::nullopt;
    return std::make_pair(row, component);
}

void UIPickerView::touchesEnded(const UITouch& touch) {
    // Holds a strong reference to the picker while the selection callbacks run.
    auto keep = self<UIPickerView>();
    // Only taps choose a row; drags past the slop distance are ignored.
    if (touch.movedPastSlop) return;
    auto hit = rowAtPoint(touch.locationInView(this));
    // A click on the chosen row leaves it chosen and tells nobody, as on the device.
    if (!hit || hit->first == selectedRowInComponent(hit->second)) return;
    userSelectRow(hit->first, hit->second);
    setNeedsDisplay();
}

// MARK: search bars

namespace {
struct SearchBarGeometry {
    CGRect field;
    CGRect cancel;
};

SearchBarGeometry searchBarGeometry(const UISearchBar& bar) {
    const CGRect b = bar.bounds();
    SearchBarGeometry g;
    // The Cancel button takes 70 points only while it is shown.
    const CGFloat cancelWidth = bar.showsCancelButton() ? 70 : 0;
    // The field is at most 36 points tall and leaves 8 points above and below, never negative.
    const CGFloat fieldHeight = std::min<CGFloat>(36, std::max<CGFloat>(0, b.height() - 16));
    // The field starts 8 points in and ends 8 points before Cancel. The Cancel rect then runs from
    // the field's end to the bar's right edge: for a 375×56 bar, the field is 8,10 to 297 wide by
    // 36, and Cancel spans x 297–375 over the full height.
    g.field = {b.minX() + 8, b.midY() - fieldHeight / 2, std::max<CGFloat>(0, b.width() - 16 - cancelWidth),
               fieldHeight};
    g.cancel = {g.field.maxX(), b.minY(), cancelWidth + 8, b.height()};
    return g;
}
} // namespace

namespace {
TextStyle searchStyle() {
    TextStyle style;
    style.font = UIFont::systemFontOfSize(17);
    style.numberOfLines = 1;
    return style;
}

CGRect searchTextArea(const SearchBarGeometry& g) {
    // Text starts 30 points into the field, past the magnifier, and stops 6 points before its
    // right end.
    return {g.field.minX() + 30, g.field.minY(), std::max<CGFloat>(0, g.field.width() - 36),
            g.field.height()};
}
} // namespace

void UISearchBar::draw(cairo_t* cr) const {
    const CGRect b = bounds();
    // Without a set background colour, the bar fills with the chrome colour.
    if (!backgroundColor()) {
        cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
        Drawing::setColor(cr, Drawing::chromeBackgroundColor());
        cairo_fill(cr);
    }
    const SearchBarGeometry g = searchBarGeometry(*this);
    Drawing::fillRoundedRectangle(cr, g.field, 10,
                                  UIColor::colorWithRed_green_blue_alpha(0.46, 0.46, 0.5, 0.12));
    const UIColor grey = UIColor::colorWithRed_green_blue_alpha(0.24, 0.24, 0.26, 0.6);
    // The 15-point magnifier sits 16 points into the field, centred vertically, inside the 30
    // points the text area leaves free.
    drawMagnifier(cr, {g.field.minX() + 16, g.field.midY()}, 15, grey);
    TextStyle style = searchStyle();
    const std::string& text = editing_.text();
    style.color = text.empty() ? grey : UIColor::labelColor();
    const CGRect area = searchTextArea(g);
    if (!isFirstResponder() || text.empty())
        TextDrawing::drawCenteredVertically(
            cr, text.empty() ? (placeholder_.empty() ? "Search" : placeholder_) : text, area, style);
    if (isFirstResponder()) {
        // When focused, the caret band is the field's height, not the whole bar's.
        drawEditingLine(cr, oneLine(text, style, area, editing_.caret()), text, style, area, g.field,
                        editing_.selectedRange(), tintColor());
    }
    if (showsCancelButton_) {
        TextStyle cancel;
        cancel.font = UIFont::systemFontOfSize(17);
        cancel.color = tintColor();
        cancel.alignment = NSTextAlignment::Center;
        cancel.numberOfLines = 1;
        // Cancel is drawn in the tint colour, centred in its rect, which spans the bar's full
        // height.
        TextDrawing::drawCenteredVertically(cr, "Cancel", g.cancel, cancel);
    }
}

std::size_t UISearchBar::offsetAtPoint(CGPoint point) const {
    // The text area is rebuilt from the same geometry as draw, so taps land on the letters as
    // painted.
    const OneLine line =
        oneLine(editing_.text(), searchStyle(), searchTextArea(searchBarGeometry(*this)), editing_.caret());
    return offsetInLine(line, editing_.text(), point);
}

void UISearchBar::touchesBegan(const UITouch& touch) {
    selecting_ = false;
    const CGPoint p = touch.locationInView(this);
    // Presses on an unfocused bar, or on the Cancel area (judged by x alone), start no selection.
    if (!isFirstResponder() || (showsCancelButton_ && p.x >= searchBarGeometry(*this).cancel.minX())) return;
    const std::size_t offset = offsetAtPoint(p);
    selecting_ = true;
    pressText(offset, touch.locationInWindow, touch.timestamp);
}

void UISearchBar::touchesMoved(const UITouch& touch) {
    if (selecting_) placeCaret(offsetAtPoint(touch.locationInView(this)), true);
}

void UISearchBar::touchesEnded(const UITouch& touch) {
    auto keep = self<UISearchBar>();
    const SearchBarGeometry g = searchBarGeometry(*this);
    const CGPoint p = touch.locationInView(this);
    if (selecting_) {
        selecting_ = false;
    } else if (showsCancelButton_ && p.x >= g.cancel.minX()) {
        pressCancelButton();
    } else if (isFirstResponder() || becomeFirstResponder()) {
        countPress(touch.locationInWindow, touch.timestamp);
        placeCaret(offsetAtPoint(p), false);
    }
    // The bar redraws after every touch end, whichever branch ran.
    setNeedsDisplay();
}

// MARK: tables

void UITableViewCell::drawCell(cairo_t* cr, CGFloat revealed, CGFloat indent) const {
    const CGRect b = bounds();
    cairo_save(cr);
    // A swiped row draws shifted left by the total width of its revealed actions.
    cairo_translate(cr, -revealed, 0);
    UIColor background = backgroundColor().value_or(UIColor::whiteColor());
    // A missing or fully transparent background is drawn white, so the row is always opaque.
    if (background.alpha <= 0) background = UIColor::whiteColor();
    Drawing::fillRoundedRectangle(cr, b, 0, background);
    // Highlighted and selected rows share one grey drawn over the background.
    if (highlighted_ || selected_)
        Drawing::fillRoundedRectangle(cr, b, 0, UIColor::colorWithRed_green_blue_alpha(0.82, 0.82, 0.84, 1));
    // In editing mode the content moves right of the row's editing control.
    cairo_translate(cr, indent, 0);
    // What the screen put into the content view, laid out to the width left of the cell beside
    // the control.
    if (contentView_) {
        // The content view is re-sized and laid out on every draw, to the cell's width minus the
        // editing indent.
        contentView_->setFrame({0, 0, std::max<CGFloat>(0, b.width() - indent), b.height()});
        contentView_->layoutIfNeeded();
        ScreenRenderer::drawView(cr, *contentView_);
    }
    CGFloat x = 16;
    if (imageView_ && imageView_->image()) {
        // The image is a square of at most 36 points, with 4 points of margin top and bottom. A
        // 44-point row gets 36 and a 40-point row gets 32. Text then starts 12 points after it.
        const CGFloat side = std::min<CGFloat>(b.height() - 8, 36);
        Drawing::drawImage(cr, *imageView_->image(), {x, b.midY() - side / 2, side, side},
                           UIViewContentMode::ScaleAspectFit);
        x += side + 12;
    }
    // The text width leaves 16 points on the right. For a 375-point cell with no image or indent,
    // it is 375 − 16 − 16 = 343.
    const CGFloat width = std::max<CGFloat>(0, b.width() - indent - x - 16);
    auto styleOf = [](const UILabel& label) {
        TextStyle s;
        s.font = label.font();
        s.color = label.textColor();
        s.alignment = resolved(label.textAlignment());
        s.numberOfLines = label.numberOfLines();
        s.lineBreakMode = NSLineBreakMode::ByTruncatingTail;
        return s;
    };
    const bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
    // In Subtitle style with a detail, the two texts stack with a 2-point gap and are centred as
    // one block, never starting above y = 2. With heights 20 and 16 in a 44-point row, the block
    // starts at 22 − 19 = 3.
    if (style_ == UITableViewCellStyle::Subtitle && hasDetail) {
        const TextStyle title = styleOf(*textLabel_), detail = styleOf(*detailTextLabel_);
        const CGFloat h1 = TextDrawing::measure(textLabel_->text(), title, width).height;
        const CGFloat h2 = TextDrawing::measure(detailTextLabel_->text(), detail, width).height;
        const CGFloat top = std::max<CGFloat>(2, b.midY() - (h1 + h2 + 2) / 2);
        TextDrawing::draw(cr, textLabel_->text(), {x, top, width, h1}, title);
        TextDrawing::draw(cr, detailTextLabel_->text(), {x, top + h1 + 2, width, h2}, detail);
    } else {
        TextDrawing::drawCenteredVertically(cr, textLabel_->text(), {x, b.minY(), width, b.height()},
                                            styleOf(*textLabel_));
        // Only Value1 draws a detail in this branch, right-aligned over the same rect as the
        // title.
        if (hasDetail && style_ == UITableViewCellStyle::Value1) {
            TextStyle detail = styleOf(*detailTextLabel_);
            detail.alignment = NSTextAlignment::Right;
            TextDrawing::drawCenteredVertically(cr, detailTextLabel_->text(),
                                                {x, b.minY(), width, b.height()}, detail);
        }
    }
    cairo_restore(cr);
}

void UITableView::layoutSubviews() {
    UIView::layoutSubviews();
    // Cells are brought up to date after every layout, so drawing and hit tests see the visible
    // rows for the current size.
    ensureVisibleCells();
}

std::vector<CGRect> UITableView::swipeActionRects() const {
    std::vector<CGRect> rects;
    // With no open swipe, or a swiped row that is not visible, there are no action rects.
    if (!swipe_ || !swipedRow_) return rects;
    const UITableViewCell* cell = nullptr;
    for (const auto& [path, c] : visible_)
        if (path == *swipedRow_) cell = c.get();
    if (!cell) return rects;
    const CGRect row = cell->frame();
    TextStyle style;
    style.font = UIFont::systemFontOfSize(15);
    CGFloat right = bounds().width();
    // The first action sits at the right edge, the others to its left.
    for (const auto& action : swipe_->actions()) {
        // Each action is at least 74 points wide, or its title's width plus 30. The rects are in
        // content coordinates, at the swiped row's height.
        const CGFloat w =
            std::max<CGFloat>(74, TextDrawing::measure(action->title().value_or(""), style).width + 30);
        rects.push_back({right - w, row.minY(), w, row.height()});
        right -= w;
    }
    return rects;
}

void UITableView::draw(cairo_t* cr) const {
    const CGRect b = bounds();
    if (!backgroundColor()) {
        cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
        // Without a set colour, plain tables fill white and other styles use the chrome colour.
        Drawing::setColor(cr, style_ == UITableViewStyle::Plain ? UIColor::whiteColor()
                                                                : Drawing::chromeBackgroundColor());
        cairo_fill(cr);
    }
    // Rows sit in content coordinates, moved by the scroll offset.
    cairo_save(cr);
    // After this translation, cell frames (content coordinates) draw at their place on screen.
    cairo_translate(cr, 0, b.minY() - contentOffsetY_);
    const std::vector<CGRect> actions = swipeActionRects();
    // The total action width is how far the swiped row, its delete control and its separator slide
    // left.
    CGFloat revealed = 0;
    for (const auto& r : actions)
        revealed += r.width();
    const CGFloat hairline = Drawing::hairline(cr);
    for (const auto& [path, cell] : visible_) {
        const CGRect f = cell->frame();
        const bool swiped = swipedRow_ && *swipedRow_ == path;
        cairo_save(cr);
        cairo_translate(cr, f.minX(), f.minY());
        cairo_rectangle(cr, 0, 0, f.width(), f.height());
        // Clipping to the cell keeps its shifted or overflowing content inside its own row.
        cairo_clip(cr);
        const auto control = editingControlRect(path);
        // The editing indent is applied only to rows that have an editing control.
        cell->drawCell(cr, swiped ? revealed : 0, control ? kEditingIndent : 0);
        if (control) {
            // The red round delete control; it slides away with the row while the row asks to
            // confirm with its Delete button.
            const CGRect c{control->minX() - (swiped ? revealed : 0), control->minY() - f.minY(),
                           control->width(), control->height()};
            Drawing::fillRoundedRectangle(cr, c, c.width() / 2, UIColor::systemRedColor());
            Drawing::fillRoundedRectangle(cr, {c.midX() - 6.5, c.midY() - 1.25, 13, 2.5}, 1.25,
                                          UIColor::whiteColor());
        }
        cairo_restore(cr);
        // The separator under the row, from the text's edge (moved right of an editing control).
        const CGFloat inset =
            (cell->imageView() && cell->imageView()->image() ? 64 : 16) + (control ? kEditingIndent : 0);
        cairo_rectangle(cr, inset - (swiped ? revealed : 0), f.maxY() - hairline, f.width() - inset,
                        hairline);
        Drawing::setColor(cr, Drawing::separatorColor());
        cairo_fill(cr);
    }
    // Actions draw after all rows, so they sit in the space the swiped row slides away from.
    if (swipe_) {
        for (std::size_t i = 0; i < actions.size(); ++i) {
            const auto& action = swipe_->actions()[i];
            // Without an explicit colour, destructive actions are red and others grey.
            const UIColor colour = action->backgroundColor.value_or(
                action->style() == UIContextualActionStyle::Destructive ? UIColor::systemRedColor()
                                                                        : UIColor::systemGrayColor());
            const CGRect r = actions[i];
            Drawing::fillRoundedRectangle(cr, r, 0, colour);
            TextStyle style;
            style.font = UIFont::systemFontOfSize(15);
            style.color = UIColor::whiteColor();
            style.alignment = NSTextAlignment::Center;
            style.numberOfLines = 1;
            if (action->image) {
                // With an image, the 24-point image sits above the middle and the title in a
                // 20-point band just below it.
                Drawing::drawImage(cr, *action->image, {r.midX() - 12, r.midY() - 20, 24, 24},
                                   UIViewContentMode::ScaleAspectFit);
                TextDrawing::drawCenteredVertically(cr, action->title().value_or(""),
                                                    {r.minX(), r.midY() + 4, r.width(), 20}, style);
            } else {
                TextDrawing::drawCenteredVertically(cr, action->title().value_or(""), r, style);
            }
        }
    }
    cairo_restore(cr);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    // Visible cells are refreshed first, so the hit test uses current frames.
    ensureVisibleCells();
    // The point is turned into content coordinates. With bounds minY 0 and offset 200, a tap at y
    // 30 tests content y 230. Only visible cells can be hit.
    const CGFloat y = point.y - bounds().minY() + contentOffsetY_;
    for (const auto& [path, cell] : visible_)
        if (y >= cell->frame().minY() && y < cell->frame().maxY()) return path;
    return std::nullopt;
}

void UITableView::closeSwipe() {
    swipe_.reset();
    swipedRow_.reset();
    setNeedsDisplay();
}

void UITableView::touchesBegan(const UITouch& touch) {
    touchedRow_.reset();
    // While swipe actions are open, the touch is decided entirely at its end.
    if (swipe_) return;
    if (editing_ && !allowsSelectionDuringEditing) {
        // In editing mode without selection, the touched row is remembered (for the delete
        // control) but not highlighted.
        touchedRow_ = indexPathForRowAtPoint(touch.locationInView(this));
        return;
    }
    const CGPoint p = touch.locationInView(this);
    touchedRow_ = indexPathForRowAtPoint(p);
    if (!touchedRow_) return;
    if (auto cell = cellForRowAtIndexPath(*touchedRow_)) {
        auto d = delegate();
        // The row highlights unless a delegate says not to; with no delegate it always highlights.
        if (!d || d->tableView_shouldHighlightRowAtIndexPath(*this, *touchedRow_))
            cell->setHighlighted_animated(true, false);
    }
    setNeedsDisplay();
}

void UITableView::touchesEnded(const UITouch& touch) {
    auto keep = self<UITableView>();
    const CGPoint p = touch.locationInView(this);
    if (swipe_) {
        // Action rects are in content coordinates, so only y is converted, while x is compared in
        // view coordinates. A hit presses that action; any other touch closes the swipe.
        const auto rects = swipeActionRects();
        const CGFloat y = p.y - bounds().minY() + contentOffsetY_;
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (p.x >= rects[i].minX() && p.x < rects[i].maxX() && y >= rects[i].minY() &&
                y < rects[i].maxY()) {
                userPressSwipeAction(i);
                setNeedsDisplay();
                return;
            }
        closeSwipe();
        return;
    }
    // The started row is taken and cleared, so a later touch never reuses it.
    auto began = touchedRow_;
    touchedRow_.reset();
    if (editing_ && !allowsSelectionDuringEditing) {
        // Only a row's delete control takes a touch: it asks to confirm with a Delete button.
        const CGFloat y = p.y - bounds().minY() + contentOffsetY_;
        const auto row = indexPathForRowAtPoint(p);
        // The touch must begin and end on the same row without dragging. It then counts within 12
        // points around the row's control.
        if (began && row && *row == *began && !touch.movedPastSlop)
            if (auto control = editingControlRect(*row))
                if (p.x >= control->minX() - 12 && p.x < control->maxX() + 12 && y >= control->minY() - 12 &&
                    y < control->maxY() + 12)
                    openDeleteConfirmation(*row);
        setNeedsDisplay();
        return;
    }
    // The highlight set in touchesBegan is removed whether or not the touch becomes a tap.
    if (began)
        if (auto cell = cellForRowAtIndexPath(*began)) cell->setHighlighted_animated(false, false);
    const auto row = indexPathForRowAtPoint(p);
    // A tap counts only when the touch began and ended on the same row and never moved past the
    // slop distance.
    if (began && row && *row == *began && !touch.movedPastSlop) userTapRow(*row);
    setNeedsDisplay();
}

void UITableView::touchesCancelled(const UITouch&) {
    // A cancelled touch removes the highlight from the row it began on and forgets that row, so no
    // tap follows.
    if (touchedRow_)
        if (auto cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted_animated(false, false);
    touchedRow_.reset();
    setNeedsDisplay();
}

} // namespace platform
