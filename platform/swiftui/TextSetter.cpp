/*
 * Turns runs of text into pango layouts for measuring and drawing, and keeps editor texts as block
 * layouts. Each run's text is appended to one string, with colour and font attributes covering
 * that run's byte range; the style's font becomes the layout's base font. A width turns on
 * word-then-character wrapping and, with a line limit, ellipsizing at the end. measure and draw
 * both go through cached, which keys a layout on the bytes of every input, so a text at the same
 * width is shaped once and both calls read the same lines. editorText keeps one Editor per tree
 * path, and gives it a new revision whenever its text changes.
 */
#include "platform/swiftui/TextSetter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "platform/uikit/TextDrawing.h"

namespace platform::swiftui {

namespace {

// The font as the platform's font names spell it, so that declarative texts take the same faces
// as every other text on screen.
UIFont uiFontOf(const Font& font) {
    // A name listed here is a text style and takes the system face with the weight appended; any
    // other name is a family. Examples: {"body", 0, "bold"} gives {".SFUI-Bold", 17}, {"Menlo",
    // 12, "regular"} gives {"Menlo", 12}, and {"Menlo", 12, "bold"} gives {"Menlo-Bold", 12}.
    static const char* const styles[] = {"system", "footnote", "body",    "headline",  "subheadline",
                                         "title",  "caption",  "callout", "largeTitle"};
    // A size of zero or less stands for 17 points.
    double size = font.size > 0 ? font.size : 17;
    bool isStyle = std::find(std::begin(styles), std::end(styles), font.name) != std::end(styles);
    std::string weight = font.weight;
    // Only the first letter is raised: "semibold" becomes "Semibold".
    if (!weight.empty()) weight[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(weight[0])));
    if (isStyle) return {".SFUI-" + weight, size};
    return {font.weight == "regular" ? font.name : font.name + "-" + weight, size};
}

// The font is taken by value so that its size can be scaled without touching the caller's: a size
// of 0 at scale 2 becomes 34. The description is released from its owner, so every caller here
// frees it with pango_font_description_free.
PangoFontDescription* describe(Font font, double scale) {
    font.size = (font.size > 0 ? font.size : 17) * scale;
    return TextDrawing::fontDescription(uiFontOf(font)).release();
}

// Maps a 0–1 component onto pango's 16-bit channel: 0.5 gives lround(32767.5) = 32768, and
// anything outside the range is clamped to 0 or 65535.
guint16 channel(double v) {
    return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

void addColor(PangoAttrList* list, const Color& c, guint start, guint end) {
    PangoAttribute* fg = pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b));
    fg->start_index = start;
    fg->end_index = end;
    pango_attr_list_insert(list, fg);
    // Opaque is pango's default, so the alpha attribute is added only for a translucent colour.
    if (c.a < 1) {
        PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(c.a));
        alpha->start_index = start;
        alpha->end_index = end;
        pango_attr_list_insert(list, alpha);
    }
}

// Pango breaks a line inside a word by shaping again what is left of the word's item, once for
// each line: a word of 70,000 letters set in a narrow frame cost the square of its length. An item
// ends where an attribute does, so every stretch without a blank longer than kPieceBytes is cut
// into pieces of about that length, at grapheme boundaries, by an attribute that changes nothing
// drawn (font fallback, which is on anyway); no line then shapes more than a piece again.
constexpr std::size_t kPieceBytes = 256;

// Only these four bytes end a stretch; any other space character stays inside one.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void cutIntoPieces(const char* stretch, std::size_t length, std::size_t offset, PangoAttrList* list) {
    // Log attributes need valid UTF-8, so a stretch that is not valid is left uncut.
    if (!g_utf8_validate(stretch, static_cast<gssize>(length), nullptr)) return;
    const auto chars = static_cast<std::size_t>(g_utf8_strlen(stretch, static_cast<gssize>(length)));
    // One entry per character plus one for the position after the last.
    std::vector<PangoLogAttr> attrs(chars + 1);
    pango_get_log_attrs(stretch, static_cast<int>(length), -1, nullptr, attrs.data(),
                        static_cast<int>(attrs.size()));
    std::size_t start = 0, at = 0;
    auto cut = [&](std::size_t end) {
        PangoAttribute* piece = pango_attr_fallback_new(TRUE);
        piece->start_index = static_cast<guint>(offset + start);
        piece->end_index = static_cast<guint>(offset + end);
        pango_attr_list_insert(list, piece);
        start = end;
    };
    for (std::size_t i = 0; i < chars; ++i) {
        // `at` becomes the byte offset after character i, and attrs[i + 1] describes that
        // position. A cut waits until the piece reaches kPieceBytes and lands on a cursor
        // position, which is a grapheme boundary. The end of the stretch is never cut here,
        // because the final cut closes it. For a 600-byte ASCII stretch the pieces are [0,256),
        // [256,512) and [512,600).
        at = static_cast<std::size_t>(g_utf8_next_char(stretch + at) - stretch);
        if (at - start >= kPieceBytes && attrs[i + 1].is_cursor_position && at < length) cut(at);
    }
    cut(length);
}

void cutLongStretches(const std::string& text, PangoAttrList* list) {
    std::size_t begin = 0;
    // i runs up to text.size() inclusive so that the last stretch is closed at the end of the
    // text. Only a stretch strictly longer than kPieceBytes is cut, and `offset` turns its offsets
    // into offsets in the whole text.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBlank(text[i])) continue;
        if (i - begin > kPieceBytes) cutIntoPieces(text.data() + begin, i - begin, begin, list);
        begin = i + 1;
    }
}

} // namespace

void TextSetter::LayoutDeleter::operator()(PangoLayout* layout) const {
    g_object_unref(layout);
}

TextSetter::TextSetter() {
    context_ = pango_font_map_create_context(TextDrawing::fontMap());
    // A resolution of 72 makes a point one user-space unit. Unhinted metrics keep advances the
    // same at every scale, and unrounded glyph positions keep measured widths from snapping to
    // whole units.
    pango_cairo_context_set_resolution(context_, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
}

TextSetter::~TextSetter() {
    // Cached layouts are destroyed after this body runs, but each holds its own reference to the
    // context.
    g_object_unref(context_);
}

std::unique_ptr<PangoLayout, TextSetter::LayoutDeleter> TextSetter::layout(const std::vector<TextRun>& runs,
                                                                           const TextStyle& style,
                                                                           std::optional<double> width,
                                                                           const Color& fallback) const {
    std::unique_ptr<PangoLayout, LayoutDeleter> layout(pango_layout_new(context_));
    std::string text;
    PangoAttrList* attrs = pango_attr_list_new();
    for (const TextRun& run : runs) {
        // start and end are byte offsets into the joined text, which is what pango's attribute
        // indices count.
        auto start = static_cast<guint>(text.size());
        text += run.text;
        auto end = static_cast<guint>(text.size());
        // Every run gets a colour, chosen in this order: its own, then the style's, then
        // `fallback`.
        addColor(attrs, run.color.value_or(style.color.value_or(fallback)), start, end);
        if (run.font) {
            PangoFontDescription* d = describe(*run.font, style.scale);
            PangoAttribute* a = pango_attr_font_desc_new(d);
            pango_font_description_free(d);
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(attrs, a);
        }
    }
    // Pieces only matter when lines wrap; without a width a line never breaks inside a word.
    if (width) cutLongStretches(text, attrs);
    PangoFontDescription* base = describe(style.font, style.scale);
    pango_layout_set_font_description(layout.get(), base);
    pango_font_description_free(base);
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout.get(), attrs);
    // The layout holds its own reference to the list.
    pango_attr_list_unref(attrs);
    if (width) {
        // The width is at least one point. The text wraps at word boundaries and falls back to
        // character boundaries for a word wider than the line.
        pango_layout_set_width(layout.get(), static_cast<int>(std::max(1.0, *width) * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        if (style.lineLimit > 0) {
            // A negative height is a line count for pango: a lineLimit of 2 gives -2, and the last
            // line shown ends in an ellipsis.
            pango_layout_set_height(layout.get(), -style.lineLimit);
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        }
    }
    // Any alignment other than "center" or "trailing", including an empty one, sets lines flush
    // left.
    PangoAlignment align = style.alignment == "center"     ? PANGO_ALIGN_CENTER
                           : style.alignment == "trailing" ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout.get(), align);
    return layout;
}

PangoLayout* TextSetter::cached(const std::vector<TextRun>& runs, const TextStyle& style,
                                std::optional<double> width, const Color& fallback) const {
    // The key holds the numbers' bytes as they are: formatting them as decimals took a tenth of a
    // short script's processor time, looked up for every text of every layout.
    std::string k;
    auto number = [&](auto v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto text = [&](const std::string& t) {
        // Each string is preceded by its length so that neighbours cannot run together: runs
        // "ab"+"c" and "a"+"bc" make different keys. The 'c'/'f'/'-' marks tell an absent colour
        // or font from a present one.
        number(t.size());
        k += t;
    };
    auto color = [&](const Color& c) {
        for (double v : {c.r, c.g, c.b, c.a})
            number(v);
    };
    auto font = [&](const Font& f) {
        text(f.name);
        number(f.size);
        text(f.weight);
    };
    for (const TextRun& r : runs) {
        text(r.text);
        k += r.color ? 'c' : '-';
        if (r.color) color(*r.color);
        k += r.font ? 'f' : '-';
        if (r.font) font(*r.font);
    }
    font(style.font);
    k += style.color ? 'c' : '-';
    if (style.color) color(*style.color);
    color(fallback);
    number(style.lineLimit);
    text(style.alignment);
    number(style.scale);
    // A missing width is written as -1, which no clamped width can be.
    number(width ? *width : -1.0);
    if (auto it = layouts_.find(k); it != layouts_.end()) return it->second.get();
    // Kept for a few frames' worth of texts, then started afresh.
    if (layouts_.size() > 1024) layouts_.clear();
    // The returned layout belongs to the map and stays valid until a later call clears it, so
    // callers use it at once.
    return layouts_.emplace(std::move(k), layout(runs, style, width, fallback)).first->second.get();
}

CGSize TextSetter::measure(const std::vector<TextRun>& runs, const TextStyle& style,
                           std::optional<double> width) const {
    // The colour does not change the size, so black serves as the fallback here.
    PangoLayout* l = cached(runs, style, width, Color::black());
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    // Extents are in pango units; rounding up keeps the frame from clipping. 51,200 units give 50
    // points, while 51,201 units give 51.
    return {std::ceil(static_cast<double>(logical.width) / PANGO_SCALE),
            std::ceil(static_cast<double>(logical.height) / PANGO_SCALE)};
}

platform::TextLayout TextSetter::plainLayout(const std::string& text, const TextStyle& style,
                                             std::optional<double> width) const {
    // Not cached: the caller owns this layout through the TextLayout, with one run that has no
    // colour or font of its own.
    return platform::TextLayout(layout({TextRun{text, {}, {}}}, style, width, Color::black()).release());
}

const platform::TextBlockLayout& TextSetter::editorText(const std::string& path, const std::string& text,
                                                        const TextStyle& style, double width,
                                                        const Color& color) const {
    // operator[] creates the slot first, so the size check counts it. Clearing destroys the slot
    // that `editor` refers to, so the call starts over in the emptied map, where it will hold a
    // single entry.
    auto& editor = editors_[path];
    if (!editor) {
        // A screen has an editor or two; paths of trees long gone are forgotten.
        if (editors_.size() > 8) {
            editors_.clear();
            return editorText(path, text, style, width, color);
        }
        editor = std::make_unique<Editor>();
    }
    // The revision moves only when the text does, so an unchanged text reaches the block layout
    // with the same number as before.
    if (editor->text != text) {
        editor->text = text;
        ++editor->revision;
    }
    platform::TextStyle set;
    set.font = uiFontOf(
        Font{style.font.name, (style.font.size > 0 ? style.font.size : 17) * style.scale, style.font.weight});
    set.color = platform::UIColor::colorWithRed_green_blue_alpha(color.r, color.g, color.b, color.a);
    set.alignment = style.alignment == "center"     ? NSTextAlignment::Center
                    : style.alignment == "trailing" ? NSTextAlignment::Right
                                                    : NSTextAlignment::Left;
    editor->layout.update(editor->text, editor->revision, set, std::max(1.0, width));
    return editor->layout;
}

double TextSetter::editorTextHeight(const std::string& path, const std::string& text, const TextStyle& style,
                                    double width) const {
    // This reads the same kept layout that editorText draws from, so the measured height and the
    // drawn lines come from one layout.
    return editorText(path, text, style, width).height();
}

void TextSetter::draw(cairo_t* cr, const std::vector<TextRun>& runs, const TextStyle& style,
                      const CGRect& rect, const Color& fallback) const {
    // Wrapping uses the rect's width, so a measure taken at that width finds the same cached
    // layout.
    PangoLayout* l = cached(runs, style, rect.width(), fallback);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    cairo_save(cr);
    // A text shorter than its frame (a single line that was measured without a width) stands where
    // its alignment puts it; the lines themselves are aligned by pango within the frame's width.
    cairo_move_to(cr, rect.minX(), rect.minY() + (rect.height() - logical.height / double(PANGO_SCALE)) / 2);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
}

} // namespace platform::swiftui
