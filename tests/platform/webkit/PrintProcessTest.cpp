// Without a print program the document is drawn in this process; one that cannot be started is a
// failed print, never a document drawn here on the worker beside the window's use of the fonts. A
// print process that ends without a document is a failed print, never an empty file taken for one,
// unless it says there was nothing to draw. A test program, like the program, is its own print
// program, and draws there each kind it can ask for. One that makes no progress for a while is
// given up; one that goes on is waited for however long it takes.
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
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

// Drawing at the pace a long document is drawn: a step a tenth of a second, `from` seconds long.
std::shared_ptr<PDFData> drawnSlowly(const std::string& from) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::stod(from));
    while (std::chrono::steady_clock::now() < end) {
        PrintProcess::progressed();
        const timespec step{0, 100'000'000};
        nanosleep(&step, nullptr);
    }
    auto pdf = std::make_shared<PDFData>();
    pdf->setData({'d', 'o', 'n', 'e'});
    return pdf;
}

// A print process that goes some way, then stops answering as SIGSTOP leaves it, or is killed.
std::shared_ptr<PDFData> drawnUntilSignalled(const std::string& signal) {
    for (int page = 0; page < 3; ++page)
        PrintProcess::progressed();
    raise(signal == "stop" ? SIGSTOP : SIGKILL);
    return nullptr;
}

const PrintProcess::Kind slow("slow", drawnSlowly);
const PrintProcess::Kind signalled("signalled", drawnUntilSignalled);

class PrintProcessTest : public quillora::test::PlatformTest {
protected:
    void TearDown() override {
        PrintProcess::useProgram("/proc/self/exe");
        PrintProcess::setSilenceLimit(PrintProcess::kSilenceLimit);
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

TEST_F(PrintProcessTest, OneThatMakesNoProgressForTheLimitIsGivenUpAndOneThatGoesOnIsWaitedFor) {
    using Clock = std::chrono::steady_clock;
    const double limit = 1.5;
    PrintProcess::setSilenceLimit(limit);
    const struct {
        const PrintProcess::Kind& kind;
        std::string input;
        bool document;
        double atLeast; // seconds before it is given up or done
    } cases[] = {
        {signalled, "stop", false, limit}, // stopped after a few pages: silent from then on
        {signalled, "kill", false, 0},     // killed: told at once
        {slow, "3.5", true, 3.5},          // more than twice the limit, but never silent that long
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.name() + " " + c.input);
        const auto start = Clock::now();
        auto drawn = std::async(std::launch::async, [&] { return PrintProcess::draw(c.kind, c.input); });
        // Never given up, the wait would last for ever: this bounds the test instead.
        if (drawn.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the print is still waited for after 60 s";
            std::abort();
        }
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        const auto pdf = drawn.get();
        EXPECT_EQ(pdf != nullptr, c.document);
        EXPECT_GE(took, c.atLeast);
    }
}

} // namespace
