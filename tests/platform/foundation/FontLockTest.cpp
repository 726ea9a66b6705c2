// The main thread holds the fonts while it draws (in the window, whenever it works): each way it
// waits for a worker must let them go, or a worker that needs them to finish never does.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FontLock.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class FontLockTest : public quillora::test::PlatformTest {};

TEST_F(FontLockTest, EveryWaitOfTheRunLoopLetsAWorkerThatNeedsTheFontsFinish) {
    bool finished = false;
    const std::pair<const char*, std::function<bool()>> waits[] = {
        {"settling outside work", [] { return RunLoop::main().settleExternalWork(30); }},
        {"moving the clock on",
         [&] {
             RunLoop::main().advance(1);
             return finished;
         }},
        {"running until it is done", [&] { return RunLoop::main().runUntil([&] { return finished; }, 1); }},
    };
    for (const auto& [how, wait] : waits) {
        SCOPED_TRACE(how);
        finished = false;
        FontLock::Guard held;
        {
            FontLock::Guard again;
            DispatchQueue::global().asyncThenMain([] { FontLock::Guard fonts; }, [&] { finished = true; });
            EXPECT_TRUE(wait());
            EXPECT_TRUE(finished);
        }
        EXPECT_TRUE(FontLock::isHeld()) << "the fonts are held again as deeply as before the wait";
    }
    EXPECT_FALSE(FontLock::isHeld());
}

// A worker writing a file holds it as long as it writes, and may need the fonts to finish; the
// window's thread, holding them, takes other files at once and is told the file is being written
// rather than waiting for it, and a second worker that holds them waits for the file letting them
// go.
TEST_F(FontLockTest, AWaitForAFileBeingWrittenLetsTheThreadWritingItHaveTheFonts) {
    std::filesystem::create_directories(home / "one");
    std::filesystem::create_directories(home / "other");
    const std::string written = (home / "one" / "file").string();
    auto& files = NSFileManager::defaultManager();
    std::promise<void> holding;
    std::atomic<bool> finished = false;
    std::thread writer([&] {
        auto folder = files.lockFolderOf(written, 0);
        holding.set_value();
        // Long enough for the second worker to be waiting for the file by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FontLock::Guard fonts;
        finished = true;
    });
    // Were the fonts kept through the wait, neither worker would ever go on.
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (finished) return;
        std::fprintf(stderr, "a thread kept the fonts while it waited for a file being written\n");
        std::abort();
    });
    holding.get_future().wait();
    {
        FontLock::Guard held;
        for (const auto& other : {home / "other" / "file", home / "one" / "other file"}) {
            auto folder = files.lockFolderOf(other.string(), 0);
            EXPECT_TRUE(folder.held()) << other << ": " << folder.failure;
        }
        auto same = files.lockFolderOf(written, 0);
        EXPECT_TRUE(same.busy && same.heldHere && !same.held()) << "the window's thread waited for a worker";
        EXPECT_FALSE(finished);
    }
    std::thread second([&] {
        FontLock::Guard held;
        auto folder = files.lockFolderOf(written, 0);
        EXPECT_TRUE(folder.held()) << folder.failure;
        EXPECT_TRUE(finished) << "two threads held the file at once";
        EXPECT_TRUE(FontLock::isHeld()) << "the fonts are held again after the wait";
    });
    second.join();
    writer.join();
    watchdog.join();
}

} // namespace
