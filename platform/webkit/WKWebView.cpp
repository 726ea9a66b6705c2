#include "platform/webkit/WKWebView.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Drawing.h"
#include "platform/uikit/TextDrawing.h"
#include "platform/webkit/HTMLDocument.h"
#include "platform/webkit/HTMLLongText.h"
#include "platform/webkit/PDFPagesView.h"
#include "platform/webkit/PrintProcess.h"
#include "platform/webkit/UIGraphicsPDF.h"

namespace platform {

namespace {

// A reference given as a file: URL or as a plain path, as a path; empty for other schemes.
std::filesystem::path asPath(const std::string& reference) {
    if (reference.empty()) return {};
    if (reference.rfind("file:", 0) == 0) return WKWebView::pathForFileURL(reference);
    auto colon = reference.find(':');
    if (colon != std::string::npos && reference.find('/') > colon) return {};
    return reference;
}

// A PDF by its name or by its first bytes.
bool looksLikePDF(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".pdf") return true;
    std::ifstream in(path, std::ios::binary);
    char head[5] = {};
    in.read(head, 5);
    return in.gcount() == 5 && std::string(head, 5) == "%PDF-";
}

} // namespace

std::string WKWebView::fileURLForPath(const std::filesystem::path& path, bool isDirectory) {
    return NSURL::fileURLWithPath(std::filesystem::absolute(path).lexically_normal().string(), isDirectory)
        .absoluteString();
}

std::filesystem::path WKWebView::pathForFileURL(const std::string& url) {
    auto parsed = NSURL::URLWithString(url);
    if (!parsed || !parsed->isFileURL()) return {};
    std::string out = parsed->path();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::shared_ptr<WKNavigation> WKWebView::begin() {
    loading_ = true;
    pageOffset_ = 0;
    return std::make_shared<WKNavigation>(++navigations_);
}

std::shared_ptr<WKNavigation> WKWebView::start(std::optional<std::string> error) {
    auto navigation = begin();
    // The outcome arrives on the run loop, after the call that started the load has returned.
    std::weak_ptr<WKWebView> weak = self<WKWebView>();
    RunLoop::main().schedule(0, [weak, navigation, error] {
        if (auto view = weak.lock()) view->finish(navigation, error);
    });
    return navigation;
}

void WKWebView::finish(const std::shared_ptr<WKNavigation>& navigation,
                       const std::optional<std::string>& error) {
    // A load replaced by a newer one reports nothing.
    if (navigations_ != navigation->number()) return;
    loading_ = false;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto keep = self<WKWebView>();
    if (error)
        delegate->webView_didFailNavigation_withError(*this, navigation, *error);
    else
        delegate->webView_didFinishNavigation(*this, navigation);
}

std::optional<std::string> WKWebView::showPDF(const std::filesystem::path& path,
                                              PDFPagesView::Opened opened) {
    auto pages = std::make_shared<PDFPagesView>();
    const bool tooLarge = opened.tooLarge, viewerMissing = opened.viewerMissing;
    if (auto reason = pages->show(path, std::move(opened))) {
        console().print("WKWebView: cannot show the PDF " + path.string() + ": " + *reason);
        // A file the viewer could not even look at is not said to be damaged.
        error_ = "The file \u201C" + path.filename().string() + "\u201D couldn\u2019t be opened because " +
                 (viewerMissing ? "PDF files cannot be shown here: " + *reason
                  : tooLarge    ? std::string("it is too large.")
                                : std::string("it isn\u2019t in the correct format."));
        return error_;
    }
    pdf_ = pages;
    pdf_->setFrame({0, 0, bounds().width(), bounds().height()});
    // Under whatever the screen has put on the page.
    insertSubview_atIndex(pdf_, 0);
    return std::nullopt;
}

std::shared_ptr<WKNavigation> WKWebView::openPDF(const std::filesystem::path& path) {
    std::error_code ec;
    const auto length = std::filesystem::file_size(path, ec);
    // One too large to be opened is refused at once, without waiting behind another file.
    if (!ec && (length <= kPDFOpenedAtOnce || length > PDFPagesView::kMaxFileLength))
        return start(showPDF(path, PDFPagesView::openFile(path)));
    // Seconds for a large or damaged file: the screen stays live meanwhile.
    auto navigation = begin();
    auto opened = std::make_shared<PDFPagesView::Opened>();
    std::weak_ptr<WKWebView> weak = self<WKWebView>();
    opening_.reset(g_cancellable_new(), g_object_unref);
    DispatchQueue::global(DispatchQoS::UserInitiated)
        .asyncThenMain(
            [opened, path, cancellable = opening_] {
                *opened = PDFPagesView::openFile(path, cancellable.get());
            },
            [weak, navigation, opened, path] {
                auto view = weak.lock();
                if (!view || view->navigations_ != navigation->number()) return;
                view->opening_.reset();
                view->finish(navigation, view->showPDF(path, std::move(*opened)));
            });
    return navigation;
}

std::shared_ptr<WKNavigation> WKWebView::loadHTMLString_baseURL(std::string html,
                                                                const std::string& baseURL) {
    html_ = std::make_shared<const std::string>(std::move(html));
    ++htmlLoads_;
    file_.reset();
    removePages();
    base_ = asPath(baseURL);
    url_ = base_.empty() ? std::optional<std::string>("about:blank") : fileURLForPath(base_, true);
    return start(std::nullopt);
}

std::shared_ptr<WKNavigation> WKWebView::loadFileURL_allowingReadAccessToURL(const std::string& url,
                                                                             const std::string&) {
    return loadRequest(url);
}

std::shared_ptr<WKNavigation> WKWebView::loadRequest(const std::string& url, double) {
    html_ = std::make_shared<const std::string>();
    ++htmlLoads_;
    base_.clear();
    removePages();
    std::filesystem::path path = asPath(url);
    file_ = path;
    url_ = path.empty() ? url : fileURLForPath(path);
    std::optional<std::string> error;
    if (path.empty()) {
        error = "The Internet connection appears to be offline.";
        file_.reset();
    } else if (std::ifstream in(path, std::ios::binary); !in || std::filesystem::is_directory(path)) {
        error = "The file \u201C" + path.filename().string() + "\u201D couldn\u2019t be opened.";
    } else if (looksLikePDF(path)) {
        return openPDF(path);
    }
    error_ = error;
    return start(error);
}

std::shared_ptr<UIViewPrintFormatter> WKWebView::viewPrintFormatter() const {
    if (file_) return std::make_shared<UIViewPrintFormatter>(std::string(), base_);
    return std::make_shared<UIViewPrintFormatter>(html_, base_);
}

std::string WKWebView::stateDescription() const {
    std::string out = url_ ? "url=" + quote(*url_) : std::string("empty");
    if (loading_) out += " loading";
    if (auto base = UIView::stateDescription(); !base.empty()) out += " " + base;
    return out;
}

struct WKWebView::DrawnPage {
    std::uint64_t load = 0; // htmlLoads_ when it was laid out
    double width = 0;
    std::unique_ptr<HTMLDocument> document;
};

WKWebView::~WKWebView() {
    if (opening_) g_cancellable_cancel(opening_.get());
}

void WKWebView::removePages() {
    if (opening_) g_cancellable_cancel(opening_.get());
    opening_.reset();
    error_.reset();
    if (!pdf_) return;
    pdf_->removeFromSuperview();
    pdf_.reset();
}

void WKWebView::layoutSubviews() {
    UIView::layoutSubviews();
    // Setting a frame puts the bounds back at the top: only a new size does.
    if (pdf_ && (pdf_->frame().width() != bounds().width() || pdf_->frame().height() != bounds().height()))
        pdf_->setFrame({0, 0, bounds().width(), bounds().height()});
}

void WKWebView::draw(cairo_t* cr) const {
    const CGRect b = bounds();
    if (error_ && file_) {
        // The error page: what went wrong, in grey on the page's white.
        Drawing::fillRoundedRectangle(cr, b, 0, UIColor::whiteColor());
        TextStyle title;
        title.font = UIFont::boldSystemFontOfSize(22);
        title.color = UIColor::colorWithWhite_alpha(0.33, 1);
        title.alignment = NSTextAlignment::Center;
        TextStyle detail;
        detail.font = UIFont::systemFontOfSize(15);
        detail.color = UIColor::systemGrayColor();
        detail.alignment = NSTextAlignment::Center;
        const CGRect inner{b.minX() + 32, b.minY(), std::max(0.0, b.width() - 64), b.height()};
        const double titleHeight = TextDrawing::measure("Cannot Open the File", title, inner.width()).height;
        const double detailHeight = TextDrawing::measure(*error_, detail, inner.width()).height;
        const double top = b.minY() + (b.height() - titleHeight - 12 - detailHeight) / 2;
        TextDrawing::draw(cr, "Cannot Open the File", {inner.minX(), top, inner.width(), titleHeight}, title);
        TextDrawing::draw(cr, *error_, {inner.minX(), top + titleHeight + 12, inner.width(), detailHeight},
                          detail);
        return;
    }
    if (pdf_) return;
    if (file_ && html_->empty()) {
        Drawing::fillRoundedRectangle(cr, b, 0, Drawing::chromeBackgroundColor());
        TextStyle style;
        style.color = UIColor::systemGrayColor();
        style.alignment = NSTextAlignment::Center;
        TextDrawing::drawCenteredVertically(cr, file_->filename().string(), b, style);
        return;
    }
    if (html_->empty()) return;
    // Known by its load and width: a frame neither copies nor compares the page's text.
    auto current = [&](const std::shared_ptr<DrawnPage>& page) {
        return page && page->load == htmlLoads_ && page->width == b.width();
    };
    if (!current(drawn_)) {
        if (html_->size() < kLongTextBytes) {
            auto page = std::make_shared<DrawnPage>(DrawnPage{htmlLoads_, b.width(), nullptr});
            page->document = std::make_unique<HTMLDocument>(*html_, base_);
            page->document->layout(b.width(), b.height());
            drawn_ = std::move(page);
        } else {
            // Minutes of work for a page of megabytes: the screen stays live meanwhile.
            if (!current(layingOut_)) {
                layingOut_ = std::make_shared<DrawnPage>(DrawnPage{htmlLoads_, b.width(), nullptr});
                layOutLongPage(self<WKWebView>(), layingOut_, html_, base_, b.height());
            }
            return;
        }
    }
    // The slice of the page from the scroll offset down, at the top of the view.
    const CGFloat top = std::clamp<CGFloat>(pageOffset_, 0, mostOffset(*drawn_->document));
    cairo_translate(cr, 0, b.minY());
    drawn_->document->drawSlice(cr, {top, top + b.height()});
}

namespace {

// The heights of a long page's pieces at a width, laid out by the print process from
// "WIDTH HEIGHT BASE-LENGTH\nBASE" and the page's HTML; they come back as the document's bytes.
std::string pageLayoutInput(double width, double height, const std::filesystem::path& base,
                            const std::string& html) {
    char head[96];
    std::snprintf(head, sizeof head, "%.17g %.17g %zu\n", width, height, base.string().size());
    std::string input = head + base.string();
    input.reserve(input.size() + html.size());
    return input + html;
}

std::shared_ptr<PDFData> layOutPageApart(const std::string& input) {
    const std::size_t newline = input.find('\n');
    double width = 0, height = 0;
    std::size_t baseLength = 0;
    char end = 0;
    if (newline == std::string::npos ||
        std::sscanf(input.substr(0, newline).c_str(), "%lg %lg %zu%c", &width, &height, &baseLength, &end) !=
            3 ||
        !(width > 0) || !(height > 0) || baseLength > input.size() - newline - 1)
        return nullptr;
    const std::filesystem::path base = input.substr(newline + 1, baseLength);
    HTMLDocument page(HTMLMarkup::read(input.substr(newline + 1 + baseLength), WKWebView::kShownPieceBytes),
                      base);
    page.layout(width, height);
    const std::string layout = page.longTextLayout();
    auto out = std::make_shared<PDFData>();
    out->setData({layout.begin(), layout.end()});
    return out;
}

const PrintProcess::Kind pageLayout("web-page-layout", layOutPageApart);

} // namespace

void WKWebView::layOutLongPage(std::weak_ptr<const WKWebView> view, std::shared_ptr<DrawnPage> page,
                               std::shared_ptr<const std::string> html, std::filesystem::path base,
                               double height) {
    // Laying out megabytes of text takes minutes of processor time, and fonts have one user in the
    // window's process, its window thread: the print process lays the page out and hands back the
    // heights of its texts' pieces. The worker only reads the markup and waits for it.
    struct Laid {
        std::shared_ptr<const HTMLMarkup> markup;
        std::shared_ptr<PDFData> layout;
    };
    auto laid = std::make_shared<Laid>();
    const double width = page->width;
    DispatchQueue::global(DispatchQoS::UserInitiated)
        .asyncThenMain(
            [laid, html, base, width, height] {
                laid->markup = HTMLMarkup::read(*html, kShownPieceBytes);
                laid->layout = PrintProcess::draw(pageLayout, pageLayoutInput(width, height, base, *html));
            },
            [view, page, laid, base, height] {
                auto shown = view.lock();
                if (!shown || shown->layingOut_ != page) return;
                page->document = std::make_unique<HTMLDocument>(laid->markup, base);
                if (laid->layout) {
                    const auto& bytes = laid->layout->bytes();
                    const std::string_view layout(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                    if (page->document->layoutWithLongTexts(page->width, height, layout)) {
                        shown->layingOut_.reset();
                        shown->drawn_ = page;
                        std::const_pointer_cast<WKWebView>(shown)->setNeedsDisplay();
                        return;
                    }
                }
                console().print("WKWebView: the print process did not lay the page out; it is laid out here");
                layOutLongPageHere(view, page, height);
            },
            // Nothing of it is saved: an end does not wait for it.
            false);
}

void WKWebView::layOutLongPageHere(std::weak_ptr<const WKWebView> view, std::shared_ptr<DrawnPage> page,
                                   double height) {
    // On the real clock each step waits a moment after the one before, so that the loop goes back
    // to the window in between; on a virtual clock they follow each other at once.
    constexpr double kStepSpacing = 0.002;
    auto& loop = RunLoop::main();
    loop.schedule(loop.isVirtual() ? 0 : kStepSpacing, [view, page, height] {
        auto shown = view.lock();
        if (!shown || shown->layingOut_ != page) return;
        if (!page->document->layoutStep(page->width, height)) return layOutLongPageHere(view, page, height);
        shown->layingOut_.reset();
        shown->drawn_ = page;
        std::const_pointer_cast<WKWebView>(shown)->setNeedsDisplay();
    });
}

const WKWebView::DrawnPage* WKWebView::shownPage() const {
    if (pdf_ || error_ || html_->empty() || !drawn_ || !drawn_->document) return nullptr;
    const bool current = drawn_->load == htmlLoads_ && drawn_->width == bounds().width();
    return current ? drawn_.get() : nullptr;
}

CGFloat WKWebView::clearanceBelowPage() const {
    const CGRect b = bounds();
    CGFloat clearance = 0;
    for (const auto& view : subviews()) {
        if (view == pdf_ || view->isHidden() || view->alpha() <= 0) continue;
        const CGFloat top = view->frame().minY() - b.minY();
        // Only what lies over the view hides any of the page.
        if (top >= b.height() || view->frame().maxY() - b.minY() <= 0) continue;
        clearance = std::max(clearance, b.height() - std::max<CGFloat>(0, top));
    }
    return clearance;
}

CGFloat WKWebView::mostOffset(const HTMLDocument& page) const {
    return std::max<CGFloat>(0, page.contentHeight() + clearanceBelowPage() - bounds().height());
}

bool WKWebView::scrollsOwnContent() const {
    const DrawnPage* page = shownPage();
    return page && mostOffset(*page->document) > 0;
}

bool WKWebView::scrollOwnContentBy(CGFloat dy) {
    const DrawnPage* page = shownPage();
    if (!page) return false;
    const CGFloat next = std::clamp<CGFloat>(pageOffset_ + dy, 0, mostOffset(*page->document));
    if (next == pageOffset_) return false;
    pageOffset_ = next;
    setNeedsDisplay();
    return true;
}

} // namespace platform
