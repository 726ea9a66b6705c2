#include "platform/webkit/PrintProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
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

// Documents drawn in this process, without a print process, have one user of fonts at a time
// however many prints are under way.
std::mutex drawnHereMutex;

std::atomic<double> silenceSeconds{PrintProcess::kSilenceLimit};

// Where the print process tells its progress: the write end of a pipe the process that asked reads.
constexpr int kProgressDescriptor = 3;
// In the print process, kProgressDescriptor once it is known to be that pipe; elsewhere -1.
std::atomic<int> progressOut{-1};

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

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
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
    // Started by hand, or by an older program, it has no one to tell its progress to.
    struct stat progress {};
    if (fstat(kProgressDescriptor, &progress) == 0 && S_ISFIFO(progress.st_mode)) {
        // A full pipe holds progress enough that the asker has yet to read: drawing never waits.
        fcntl(kProgressDescriptor, F_SETFL, fcntl(kProgressDescriptor, F_GETFL) | O_NONBLOCK);
        progressOut = kProgressDescriptor;
    }
    std::string input;
    if (!readAll(STDIN_FILENO, input)) return 1;
    const auto pdf = kind->second->drawing()(input);
    if (!pdf) return 1;
    const auto& bytes = pdf->bytes();
    if (bytes.empty()) return kNothingDrawn;
    return writeAll(STDOUT_FILENO, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}) ? 0 : 1;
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

void PrintProcess::progressed() {
    const int fd = progressOut.load(std::memory_order_relaxed);
    if (fd < 0) return;
    // Called for every word: told a few times a second at most.
    static std::chrono::steady_clock::time_point told;
    const auto now = std::chrono::steady_clock::now();
    if (now - told < std::chrono::milliseconds(100)) return;
    told = now;
    const char step = '.';
    while (write(fd, &step, 1) < 0 && errno == EINTR) {
    }
}

void PrintProcess::setSilenceLimit(double seconds) {
    silenceSeconds = seconds;
}

double PrintProcess::silenceLimit() {
    return silenceSeconds;
}

namespace {

// What became of a print process that was given its input.
struct Exchange {
    bool sent = false;
    bool received = false;
    // It made no progress within the limit, and was ended.
    bool silent = false;
    int status = 0;
};

// Feeds the print process its input and reads its document, as long as it goes on: input taken,
// output given, progress told. One that goes silent for the limit is killed (a stopped process
// too) and reaped.
Exchange exchange(pid_t child, Descriptor& toChild, Descriptor& fromChild, Descriptor& progress,
                  std::string_view input, std::vector<std::uint8_t>& bytes) {
    using Clock = std::chrono::steady_clock;
    Exchange result;
    // Its end is watched too, so that one that closed its output but never ends is not waited for.
    Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
    auto heard = Clock::now();
    bool outputOpen = true;
    result.sent = input.empty();
    if (result.sent) toChild.reset();
    bool exited = false;
    while (!exited && !result.silent) {
        pollfd watched[4];
        nfds_t count = 0;
        const auto watch = [&](const Descriptor& fd, short events) {
            if (fd.get() >= 0) watched[count++] = {fd.get(), events, 0};
        };
        watch(toChild, POLLOUT);
        if (outputOpen) watch(fromChild, POLLIN);
        watch(progress, POLLIN);
        if (!outputOpen) {
            if (ended.get() < 0) break; // no way to watch its end: waited for below
            watch(ended, POLLIN);
        }
        const auto limit = heard + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(PrintProcess::silenceLimit()));
        const auto now = Clock::now();
        if (now >= limit) {
            result.silent = true;
            break;
        }
        // A limit shortened meanwhile is seen within a quarter of a second.
        const auto wait = std::min<Clock::duration>(limit - now, std::chrono::milliseconds(250));
        const int ready =
            poll(watched, count,
                 static_cast<int>(std::ceil(std::chrono::duration<double, std::milli>(wait).count())));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (nfds_t i = 0; i < count; ++i) {
            const auto& w = watched[i];
            if (w.revents == 0) continue;
            if (w.fd == toChild.get()) {
                // A print process that ended early closes its end: told as a failed send, not as
                // SIGPIPE.
                const ssize_t n = send(w.fd, input.data(), std::min<std::size_t>(input.size(), 1 << 16),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    heard = Clock::now();
                    input.remove_prefix(static_cast<std::size_t>(n));
                    result.sent = input.empty();
                }
                if (result.sent || (n < 0 && errno != EINTR && errno != EAGAIN)) toChild.reset();
            } else if (w.fd == fromChild.get()) {
                char buffer[1 << 16];
                const ssize_t n = read(w.fd, buffer, sizeof buffer);
                if (n > 0) {
                    heard = Clock::now();
                    bytes.insert(bytes.end(), buffer, buffer + n);
                } else if (n == 0 || errno != EINTR) {
                    result.received = n == 0;
                    outputOpen = false;
                }
            } else if (w.fd == progress.get()) {
                char buffer[256];
                const ssize_t n = read(w.fd, buffer, sizeof buffer);
                if (n > 0) heard = Clock::now();
                if (n == 0 || (n < 0 && errno != EINTR)) progress.reset();
            } else if (w.fd == ended.get()) {
                exited = true;
            }
        }
    }
    toChild.reset();
    // Given up, or its output lost: it is ended, stopped or not, so that it is reaped now.
    if (result.silent || !result.received) kill(child, SIGKILL);
    while (waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

} // namespace

std::shared_ptr<PDFData> PrintProcess::draw(const Kind& kind, const std::string& input) {
    std::string program;
    {
        std::lock_guard lock(programMutex);
        program = printProgram;
    }
    if (program.empty()) {
        std::lock_guard lock(drawnHereMutex);
        return kind.drawing()(input);
    }

    int toPrint[2], output[2], told[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toPrint) != 0) return nullptr;
    Descriptor toChild(toPrint[0]), childInput(toPrint[1]);
    if (pipe2(output, O_CLOEXEC) != 0) return nullptr;
    Descriptor fromChild(output[0]), childOutput(output[1]);
    if (pipe2(told, O_CLOEXEC) != 0) return nullptr;
    Descriptor progress(told[0]), childProgress(told[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childInput.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childOutput.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childProgress.get(), kProgressDescriptor);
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
    childProgress.reset();

    std::vector<std::uint8_t> bytes;
    const Exchange done = exchange(child, toChild, fromChild, progress, input, bytes);
    if (done.silent || !done.sent || !done.received || !WIFEXITED(done.status)) return nullptr;
    if (WEXITSTATUS(done.status) == kNothingDrawn && bytes.empty()) return std::make_shared<PDFData>();
    if (WEXITSTATUS(done.status) != 0 || bytes.empty()) return nullptr;
    auto pdf = std::make_shared<PDFData>();
    pdf->setData(std::move(bytes));
    return pdf;
}

} // namespace platform
