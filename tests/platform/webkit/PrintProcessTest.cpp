// Without a print program the document is drawn in this process; one that cannot be started is a
// failed print, never a document drawn here on the worker beside the window's use of the fonts. A
// print process that ends without a document is a failed print, never an empty file taken for one,
// unless it says there was nothing to draw.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/webkit/PrintProcess.h"
#include "platform/webkit/UIGraphicsPDF.h"
#include "tests/support/PlatformTest.h"

namespace {

using platform::PDFData;
using platform::PrintProcess;

class PrintProcessTest : public quillora::test::PlatformTest {
protected:
    void TearDown() override {
        PrintProcess::useProgram("");
        PlatformTest::TearDown();
    }

    // A stand-in for the program, run by /bin/sh.
    std::string script(const std::string& name, const std::string& body) {
        const auto path = home / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    }
};

TEST_F(PrintProcessTest, TheDocumentIsTheOneThePrintProcessGaveOrTheOneDrawnHereWhereThereIsNone) {
    const std::string input = "Flour, water and salt.\n";
    const auto drawnHere = [](const std::string& from) {
        auto pdf = std::make_shared<PDFData>();
        pdf->setData({from.begin(), from.end()});
        pdf->appendData({'!'});
        return pdf;
    };
    const struct {
        std::string program;
        std::optional<std::string> document; // none: no document
    } cases[] = {
        {"", input + "!"},                       // none given: drawn here
        {"/nonexistent/quillora", std::nullopt}, // cannot be started: not drawn here either
        {"/bin/false", std::nullopt},            // ended with a failure
        {"/bin/true", std::nullopt},             // ended well, but gave nothing
        // Told the kind and the process it serves, it gives back what it read.
        {script("echo", "[ \"$1 $2 $3\" = \"--print-pdf list $PPID\" ] || exit 1\ncat"), input},
        // Nothing to draw: a document of no pages, not a failure.
        {script("empty", "cat >/dev/null\nexit 3"), ""},
    };
    for (const auto& [program, document] : cases) {
        SCOPED_TRACE(program);
        PrintProcess::useProgram(program);
        const auto pdf = PrintProcess::draw("list", input, drawnHere);
        ASSERT_EQ(pdf != nullptr, document.has_value());
        if (pdf) {
            EXPECT_EQ(std::string(pdf->bytes().begin(), pdf->bytes().end()), *document);
        }
    }
}

} // namespace
