#pragma once
// A document drawn by a process of the program's own, so that the process that asks for it never
// uses fonts for it.
//
// Fonts have one user per process. cairo (1.16, Debian's) keeps the glyphs of every font of the
// process in one cache: a thread adding glyphs holds its font's lock and then the cache's, and
// when the cache is full it evicts glyphs of another font, taking that font's lock while it holds
// the cache's. Two threads each laying out, drawing or letting go of a font of their own can so
// wait for each other forever; with text of many distinct glyphs (ideographs, piles of marks) it
// happens within seconds. So the window's process uses fonts on its window thread alone, a
// script's on its main thread, and a document asked for by a worker is drawn by the print
// process, on its one thread. Writing a page full of distinct glyphs, and finishing a document
// that holds thousands of them, also take cairo a tenth of a second to more than a second, which
// the window's frames never wait for there.
//
// The program started again as the print process is told what kind of document to draw, gets
// what it is drawn from on its standard input and gives the PDF on its standard output; it ends
// with the program that started it. While it draws it tells the process that asked that it goes
// on (a piece laid out, a page begun): one that makes no progress for a while (stopped, stuck) is
// ended and its print failed, as when it is killed, while a long one that goes on runs to its end.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class PDFData;

class PrintProcess {
public:
    // The first argument that makes the program the print process.
    static constexpr const char* kArgument = "--print-pdf";

    // What a kind of document is drawn from to the document. Null when drawing failed; a document
    // of no bytes when there was nothing to draw (an empty page).
    using Drawing = std::function<std::shared_ptr<PDFData>(const std::string& input)>;

    // A kind of document the print process draws. Defined at namespace scope in the file that asks
    // for it, so that every program that can ask for a kind can also serve it.
    class Kind {
    public:
        Kind(std::string name, Drawing drawing);
        Kind(const Kind&) = delete;
        Kind& operator=(const Kind&) = delete;
        const std::string& name() const { return name_; }
        const Drawing& drawing() const { return drawing_; }

    private:
        std::string name_;
        Drawing drawing_;
    };

    // At a program's entry, with its arguments: started as the print process, it serves the kind
    // they name and ends; otherwise documents are drawn from now on by this program started again
    // as the print process. A program whose workers ask for documents while its main thread uses
    // fonts calls this first.
    static void atEntry(int argc, char** argv);

    // From now on documents are drawn by `program` started with kArgument, and where it cannot be
    // started they are not drawn. Until then they are drawn in this process, on the thread that
    // asks, which must then be the process's only user of fonts.
    static void useProgram(std::string program);

    // The document of `kind` drawn from `input`, in the print process where there is one. Blocks
    // until it is drawn: for a worker thread. Null when drawing failed, the print process could
    // not be started or it ended without a document.
    // Ended, and null, when the print process makes no progress for silenceLimit().
    static std::shared_ptr<PDFData> draw(const Kind& kind, const std::string& input);

    // In the print process, tells the process that asked that the drawing goes on; elsewhere it
    // does nothing. Called between small steps (a word measured or drawn, a page begun), however
    // long the document: cheap, and told a few times a second at most. The print process's one
    // thread calls it.
    static void progressed();

    // How long a print process may go without progress (its input read, its output written or
    // progressed()) before it is given up: kSilenceLimit, shorter in tests. Read again as a print
    // waits, so a shorter one set meanwhile applies to the prints under way too.
    static constexpr double kSilenceLimit = 30;
    static void setSilenceLimit(double seconds);
    static double silenceLimit();
};

} // namespace platform
