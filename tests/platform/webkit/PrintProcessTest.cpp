// Without a print program the document is drawn in this process; one that cannot be started is a
// failed print, never a document drawn here on the worker beside the window's use of the fonts. A
// print process that ends without a document is a failed print, never an empty file taken for one,
// unless it says there was nothing to draw. A test program, like the program, is its own print
// program, and draws there each kind it can ask for.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/webkit/PrintProcess.h"
#include "platform/webkit/UIGraphicsPDF.h"
#include "tests/support/PlatformTest.h"

namespace {

using platform::PDFData;
using platform::PrintProcess;

std::atomic<int> drawnHere{0};

// What it is drawn from, and whether a print process drew it.
std::shared_ptr<PDFData> echoed(const std::string& from) {
    ++drawnHere;
    if (from == "fail") return nullptr;
    auto pdf = std::make_shared<PDFData>();
    if (from == "nothing") return pdf;
    std::ifstream arguments("/proc/self/cmdline");
    const std::string command((std::istreambuf_iterator<char>(arguments)), std::istreambuf_iterator<char>());
    const bool apart = command.find(PrintProcess::kArgument) != std::string::npos;
    const std::string drawn = from + (apart ? " apart" : " here");
    pdf->setData({drawn.begin(), drawn.end()});
    return pdf;
}

const PrintProcess::Kind echo("echo", echoed);

class PrintProcessTest : public quillora::test::PlatformTest {
protected:
    void TearDown() override {
        PrintProcess::useProgram("/proc/self/exe");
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
    const std::string input = "Flour, water and salt.";
    // This program, asked for a kind it does not draw, or by a process it does not serve.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct {
        std::string program;
        std::string input;
        std::optional<std::string> document; // none: no document
    } cases[] = {
        {"", input, input + " here"},                   // none given: drawn here
        {"/nonexistent/quillora", input, std::nullopt}, // cannot be started: not drawn here either
        {"/bin/false", input, std::nullopt},            // ended with a failure
        {"/bin/true", input, std::nullopt},             // ended well, but gave nothing
        // Told the kind and the process it serves, it gives back what it read.
        {script("cat", "[ \"$1 $2 $3\" = \"--print-pdf echo $PPID\" ] || exit 1\ncat"), input, input},
        // Nothing to draw: a document of no pages, not a failure.
        {script("empty", "cat >/dev/null\nexit 3"), input, ""},
        // This program drawing in a process of its own, each way its drawing can end.
        {"/proc/self/exe", input, input + " apart"},
        {"/proc/self/exe", "nothing", ""},
        {"/proc/self/exe", "fail", std::nullopt},
        {script("unknown", "exec '" + self + "' --print-pdf unknown \"$3\" \"$4\""), input, std::nullopt},
        {script("orphan", "exec '" + self + "' --print-pdf echo 1 \"$4\""), input, std::nullopt},
    };
    for (const auto& [program, from, document] : cases) {
        SCOPED_TRACE(program + " " + from);
        PrintProcess::useProgram(program);
        drawnHere = 0;
        const auto pdf = PrintProcess::draw(echo, from);
        EXPECT_EQ(drawnHere > 0, program.empty()) << "drawn in the process that asked";
        ASSERT_EQ(pdf != nullptr, document.has_value());
        if (pdf) {
            EXPECT_EQ(std::string(pdf->bytes().begin(), pdf->bytes().end()), *document);
        }
    }
}

} // namespace
