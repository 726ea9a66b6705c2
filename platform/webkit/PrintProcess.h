#pragma once
// A document drawn by a process of the program's own, so that the process that asks for it never
// uses fonts for it.
//
// Writing a page full of distinct glyphs, and finishing a document that holds thousands of them
// (the fonts' subsets are made then, for the whole document at once), take cairo a tenth of a
// second to more than a second, and all of it under the font lock: no thread of the process may
// use a font meanwhile, the window's included, whose frames stop. Drawn in a process of its own,
// the document's fonts are that process's alone.
//
// The program started again as the print process is told what kind of document to draw, gets
// what it is drawn from on its standard input and gives the PDF on its standard output; it ends
// with the program that started it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class PDFData;

class PrintProcess {
public:
    // The first argument that makes the program the print process.
    static constexpr const char* kArgument = "--print-pdf";

    // A kind of document: what it is drawn from to the document. Null when drawing failed; a
    // document of no bytes when there was nothing to draw (an empty page).
    using Drawing = std::function<std::shared_ptr<PDFData>(const std::string& input)>;

    // From now on documents are drawn by `program` started with kArgument (the program itself:
    // "/proc/self/exe"), and where it cannot be started they are not drawn. Until then they are
    // drawn in this process, on the thread that asks.
    static void useProgram(std::string program);

    // drawing(input), in the print process where there is one, which draws it as the drawing it
    // serves under `kind`. Blocks until it is drawn: for a worker thread. Null when drawing failed,
    // the print process could not be started or it ended without a document.
    static std::shared_ptr<PDFData> draw(const std::string& kind, const std::string& input,
                                         const Drawing& drawing);

    // The print process's part: draws the kind its arguments name with its drawing in `drawings`,
    // from standard input to standard output; the exit status to end with. `args` are the
    // arguments after kArgument.
    static int serve(const std::vector<std::string>& args, const std::map<std::string, Drawing>& drawings);
};

} // namespace platform
