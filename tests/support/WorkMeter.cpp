/*
 * Reads the kernel's own counters for the running process: processor time from the process CPU
 * clock, read bytes from /proc io files, and resident memory from /proc/self/status. WorkMeter
 * takes one reading of the clock and of both read counts when it is made, and each getter
 * subtracts that reading from a fresh one. childPeak forks, resets the child's peak, runs the work
 * there and sends the growth back through a pipe.
 */
#include "tests/support/WorkMeter.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include <fstream>
#include <string>

namespace quillora::test {

namespace {

double processorNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Whole seconds plus nanoseconds, e.g. 2 s and 500000000 ns give 2.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The kernel's count of bytes passed to read calls ("rchar") in a /proc io file.
std::uint64_t readCount(const char* file) {
    std::ifstream in(file);
    // The file holds "name: value" pairs, so each pass reads a name and then its number; 0 comes
    // back when the file cannot be opened or has no rchar line.
    for (std::string name; in >> name;) {
        std::uint64_t value = 0;
        in >> value;
        if (name == "rchar:") return value;
    }
    return 0;
}

std::size_t statusLine(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0) return std::stoul(line.substr(name.size())) * 1024;
    return 0;
}

} // namespace

std::size_t resident() {
    return statusLine("VmRSS:");
}

std::size_t peakResident() {
    return statusLine("VmHWM:");
}

bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 to clear_refs makes Linux restart VmHWM at the current resident size.
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

WorkMeter::WorkMeter()
    : processor_(processorNow()), thread_(readCount("/proc/thread-self/io")),
      process_(readCount("/proc/self/io")) {}

double WorkMeter::processorSeconds() const {
    return processorNow() - processor_;
}

std::uint64_t WorkMeter::bytesReadOnThisThread() const {
    return readCount("/proc/thread-self/io") - thread_;
}

std::uint64_t WorkMeter::bytesRead() const {
    return readCount("/proc/self/io") - process_;
}

std::size_t childPeak(const std::function<void()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return SIZE_MAX;
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        std::size_t grown = SIZE_MAX;
        if (resetPeakResident()) {
            const std::size_t before = resident();
            work();
            grown = peakResident() - before;
        }
        [[maybe_unused]] const auto n = ::write(fds[1], &grown, sizeof grown);
        // _exit ends the child without running exit handlers or the test framework's teardown a
        // second time.
        _exit(0);
    }
    ::close(fds[1]);
    std::size_t grown = SIZE_MAX;
    // A failed fork or a short read from a child that never wrote leaves SIZE_MAX.
    if (child < 0 || ::read(fds[0], &grown, sizeof grown) != sizeof grown) grown = SIZE_MAX;
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return grown;
}

} // namespace quillora::test
