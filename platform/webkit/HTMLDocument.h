#pragma once
// An HTML page laid out by our engine (litehtml drawn with pango on cairo), for printing: laid
// out at the width of a page's printable area, then cut into pages so that no line of text is
// split between two pages and none is lost.
//
// Units: the page is laid out in CSS pixels (96 per inch) and drawn in points (72 per inch), as a
// browser prints; everything this interface takes or returns is in points.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "platform/foundation/Geometry.h"
#include "platform/webkit/HTMLLongText.h"

namespace platform {

// A4 paper, in points.
inline constexpr CGSize kA4PaperSize{595.2, 841.8};

// One page's share of the laid-out column: [top, bottom) in points from the top of the content,
// drawn `pageTop` points below the top of its page (the page's top margin, and the room for
// `above`). Where the cut runs through the marks of lines that reach into each other, the page's
// first line still has its marks: they reach `above` points above `top`, and the last line's
// `below` points below `bottom`, and the page keeps room for them.
struct HTMLPageSlice {
    double top = 0;
    double bottom = 0;
    double pageTop = 0;
    double above = 0;
    double below = 0;
    bool operator==(const HTMLPageSlice&) const = default;
};

// The vertical extent of one drawn word or image, in points.
struct HTMLBox {
    double top = 0;
    double bottom = 0;
    bool isText = true;
};

// A page's markup as read without fonts, so that any thread may read it before the one that lays
// the page out gets it: the long runs of text in it, each cut into pieces.
struct HTMLMarkup {
    std::string html; // with its empty lines held
    std::vector<HTMLLongTextRun> runs;
    std::vector<std::vector<std::string_view>> pieces; // of each run, into `html`
    std::string styles;                                // the text of its <style> elements
    bool rightToLeft = false;                          // whether its lines may need turning

    // Reads `html`, cutting its long texts into pieces of about `pieceBytes`.
    static std::shared_ptr<const HTMLMarkup> read(std::string html,
                                                  std::size_t pieceBytes = kLongTextPieceBytes);
};

class HTMLDocument {
public:
    static constexpr double kPointsPerPixel = 0.75;

    // Parses `html`. Relative references (images, <link rel=stylesheet>) are read from
    // `baseFolder` and never from outside it; absolute file paths are read as they stand; nothing
    // is fetched over a network. With no base folder relative references are not loaded.
    explicit HTMLDocument(const std::string& html, std::filesystem::path baseFolder = {});
    // With the fonts of any thread a document may be laid out on one thread and then drawn on
    // another (one at a time); with this thread's, it keeps to the thread that made it.
    enum class Fonts { ThisThread, AnyThread };
    HTMLDocument(const std::string& html, std::filesystem::path baseFolder, Fonts fonts);
    // From markup read already (on another thread, for instance).
    HTMLDocument(std::shared_ptr<const HTMLMarkup> markup, std::filesystem::path baseFolder = {});
    ~HTMLDocument();
    HTMLDocument(const HTMLDocument&) = delete;
    HTMLDocument& operator=(const HTMLDocument&) = delete;

    // Lays the page out for a column `width` points wide (the page being `pageHeight` tall for
    // media queries) and returns the height of the content in points.
    double layout(double width, double pageHeight = kA4PaperSize.height);
    // The same a step at a time, for a thread that has other work between steps (a window's
    // frames): each call lays out one piece of the page's long texts, the last the page around
    // them. False while steps remain; true once the page is laid out as layout leaves it.
    bool layoutStep(double width, double pageHeight = kA4PaperSize.height);
    // What laying out the page's long texts came to (the heights of their pieces), to hand to a
    // document of the same markup at the same width elsewhere (another process): there
    // layoutWithLongTexts makes it ready to draw without laying them out; only the pieces drawn
    // are, when they are. Empty until the page is laid out.
    std::string longTextLayout() const;
    // False (and nothing laid out) when `longTextLayout` does not fit this page: another page's,
    // another cut into pieces, or damaged.
    bool layoutWithLongTexts(double width, double pageHeight, std::string_view longTextLayout);
    double contentHeight() const;
    double layoutWidth() const;

    // The page cuts for pages `pageHeight` points tall: consecutive slices that cover the content
    // down to its last word or picture (what lies below is padding and starts no page). Each page
    // keeps the top and bottom margins of the page's @page rules (`@page :first` for the first).
    // A cut that would cross a line of text, an image or a block kept whole (page-break-inside:
    // avoid; a block with page-break-after: avoid and the line after it; a band with a background
    // of its own) no taller than a page moves up above it. An empty document still has one
    // (blank) page.
    std::vector<HTMLPageSlice> paginate(double pageHeight) const;

    // Draws `slice` onto a page whose top-left corner is the origin of `cr` (in points): the slice
    // `pageTop` below it. With a `pageHeight` the page's own background (the root's, or the body's
    // when the root has none) covers the whole page, margins included, as paper does, and the
    // slice's lines are drawn whole, none of the lines of the pages around it; without one the
    // slice is drawn at the origin alone, cut at its edges.
    void drawSlice(cairo_t* cr, const HTMLPageSlice& slice, double pageHeight = 0) const;

    // The words and images of the last layout, top to bottom.
    const std::vector<HTMLBox>& boxes() const;
    // References the page made that could not be read (as written in the page).
    std::set<std::string> missingResources() const;

    // The bytes of markup this process has parsed into documents so far, a page's long texts' pieces
    // included: the measure of the layout work done here.
    static std::uint64_t bytesParsed();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The outcome of writing a PDF: how many pages, or why nothing (or not all) was written.
struct HTMLPrintResult {
    bool ok = false;
    int pageCount = 0;
    std::string error;
};

// Lays `html` out on pages of `paper` size, inset by `margins`, and writes them to a PDF file
// (atomically: a failed write leaves an existing file as it was).
HTMLPrintResult renderHTMLToPDF(const std::string& html, const std::filesystem::path& baseFolder,
                                const std::filesystem::path& pdfPath, CGSize paper = kA4PaperSize,
                                UIEdgeInsets margins = {});

} // namespace platform
