#include "platform/webkit/PrintProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/foundation/ChildEnvironment.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/webkit/UIGraphicsPDF.h"

namespace platform {

namespace {

std::mutex programMutex;
std::string printProgram;

// Every kind this program can be asked for, by name: filled before main by the kinds' definitions.
std::map<std::string, const PrintProcess::Kind*>& kinds() {
    static std::map<std::string, const PrintProcess::Kind*> known;
    return known;
}

// A file descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes, bool socket) {
    while (!bytes.empty()) {
        // A print process that ended early closes its end: told as a failed write, not as SIGPIPE.
        const ssize_t n = socket ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                 : write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

template <class Bytes> bool readAll(int fd, Bytes& into) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        into.insert(into.end(), buffer, buffer + n);
    }
}

// The environment the program was given, without what names files of this process's own
// measures: the print process would write its own over them.
std::vector<char*> printEnvironment() {
    return platform::ChildEnvironment::forSpawn({"QUILLORA_FRAME_TIMES"});
}

// The print process's exit status when there was nothing to draw.
constexpr int kNothingDrawn = 3;

// The print process's part: draws the kind `args` name (the arguments after kArgument) from
// standard input to standard output; the exit status to end with.
int serve(const std::vector<std::string>& args) {
    if (args.size() < 3) return 2;
    const auto kind = kinds().find(args[0]);
    if (kind == kinds().end()) return 2;
    // Ends with the program that started it, even one killed outright; one that is gone already
    // has no use for the document.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(getppid()) != args[1]) return 1;
    char* end = nullptr;
    const double wallTime = std::strtod(args[2].c_str(), &end);
    if (end == args[2].c_str()) return 2;
    RunLoop::main().useVirtualClock(wallTime);
    std::string input;
    if (!readAll(STDIN_FILENO, input)) return 1;
    const auto pdf = kind->second->drawing()(input);
    if (!pdf) return 1;
    const auto& bytes = pdf->bytes();
    if (bytes.empty()) return kNothingDrawn;
    return writeAll(STDOUT_FILENO, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, false) ? 0
                                                                                                       : 1;
}

} // namespace

PrintProcess::Kind::Kind(std::string name, Drawing drawing)
    : name_(std::move(name)), drawing_(std::move(drawing)) {
    // The print process could tell the two apart by nothing but their names.
    if (!kinds().emplace(name_, this).second) fatalError("two kinds of printed document named " + name_);
}

void PrintProcess::atEntry(int argc, char** argv) {
    // Nothing of the program runs in the print process: it draws and ends, without the static
    // destructors of a program it never was.
    if (argc > 1 && std::string_view(argv[1]) == kArgument) _exit(serve({argv + 2, argv + argc}));
    useProgram("/proc/self/exe");
}

void PrintProcess::useProgram(std::string program) {
    std::lock_guard lock(programMutex);
    printProgram = std::move(program);
}

std::shared_ptr<PDFData> PrintProcess::draw(const Kind& kind, const std::string& input) {
    std::string program;
    {
        std::lock_guard lock(programMutex);
        program = printProgram;
    }
    if (program.empty()) return kind.drawing()(input);

    int toPrint[2], output[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toPrint) != 0) return nullptr;
    Descriptor toChild(toPrint[0]), childInput(toPrint[1]);
    if (pipe2(output, O_CLOEXEC) != 0) return nullptr;
    Descriptor fromChild(output[0]), childOutput(output[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childInput.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childOutput.get(), STDOUT_FILENO);
    // The document is dated by this process's clock, which a script may have set.
    char wallTime[64];
    std::snprintf(wallTime, sizeof wallTime, "%.6f", RunLoop::main().wallTime());
    const std::string parent = std::to_string(getpid());
    std::vector<char*> argv{program.data(),
                            const_cast<char*>(kArgument),
                            const_cast<char*>(kind.name().c_str()),
                            const_cast<char*>(parent.c_str()),
                            wallTime,
                            nullptr};
    auto environment = printEnvironment();
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // Where the program cannot be started again the print fails, and the person is told: drawn
    // here, on the worker that waits for it, the document would be a second user of this process's
    // fonts beside the window's thread.
    if (spawned != 0) return nullptr;
    childInput.reset();
    childOutput.reset();

    // The print process reads all of its input before it writes anything.
    const bool sent = writeAll(toChild.get(), input, true);
    toChild.reset();
    std::vector<std::uint8_t> bytes;
    const bool received = readAll(fromChild.get(), bytes);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!sent || !received || !WIFEXITED(status)) return nullptr;
    if (WEXITSTATUS(status) == kNothingDrawn && bytes.empty()) return std::make_shared<PDFData>();
    if (WEXITSTATUS(status) != 0 || bytes.empty()) return nullptr;
    auto pdf = std::make_shared<PDFData>();
    pdf->setData(std::move(bytes));
    return pdf;
}

} // namespace platform
