#include "platform/uikit/FontLookups.h"

#include <atomic>
#include <cstring>

#include <glib.h>

namespace platform {

namespace {

std::atomic<std::size_t> matches{0};
std::atomic<std::size_t> sorts{0};

constexpr const char* kMatchThread = "[pango] FcFontSetMatch";
constexpr const char* kSortThread = "[pango] FcFontSetSort";

struct Job {
    GThreadFunc run;
    gpointer data;
};

void runJob(gpointer job, gpointer) {
    auto* work = static_cast<Job*>(job);
    work->run(work->data);
    delete work;
}

// One worker of its own, started with the first sort: sorts wait their turn, and a caller that
// needs one (for a missing character) waits for it as it would for its own thread.
bool queueSort(GThreadFunc run, gpointer data) {
    static GThreadPool* const worker = g_thread_pool_new(runJob, nullptr, 1, TRUE, nullptr);
    if (!worker) return false;
    auto* job = new Job{run, data};
    if (!g_thread_pool_push(worker, job, nullptr)) {
        delete job;
        return false;
    }
    ++sorts;
    return true;
}

GThread* newThread(const gchar* name, GThreadFunc func, gpointer data) {
    // What the caller is given back it only lets go of: pango never joins these threads.
    if (name && std::strcmp(name, kMatchThread) == 0) {
        ++matches;
        func(data);
        return g_thread_ref(g_thread_self());
    }
    if (name && std::strcmp(name, kSortThread) == 0 && queueSort(func, data))
        return g_thread_ref(g_thread_self());
    // As GLib's own: a thread that cannot be started ends the program.
    GError* error = nullptr;
    GThread* thread = g_thread_try_new(name, func, data, &error);
    if (!thread) g_error("creating thread '%s': %s", name ? name : "", error ? error->message : "");
    return thread;
}

} // namespace

void FontLookups::install() {}

std::size_t FontLookups::matchesInPlace() {
    return matches;
}

std::size_t FontLookups::sortsQueued() {
    return sorts;
}

} // namespace platform

extern "C" GThread* g_thread_new(const gchar* name, GThreadFunc func, gpointer data) {
    return platform::newThread(name, func, data);
}
