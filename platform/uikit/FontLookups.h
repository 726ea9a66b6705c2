#pragma once
// How pango's answers about fonts are worked out in this process.
//
// For each font pattern it has not met (a family list at a weight, style, size and language), pango
// starts two threads: one matches the pattern to the font to use, and the caller waits for it at
// once; the other sorts every installed font into the fallbacks, waited for only when a character
// is missing from that font. A screen or a page meets a few dozen patterns, and waiting for a new
// thread to be given a processor cost more than the match it runs (milliseconds each on a busy
// machine, where every processor has work queued). So the match runs on the thread that asks, and
// the sorts are queued for one worker that stays.
//
// This stands in for GLib's g_thread_new in the programs linked with it, and only for the two
// threads pango names; any other thread, or pango's under other names, starts as GLib starts it.

#include <cstddef>

namespace platform {

class FontLookups {
public:
    // Links the stand-in into any program that uses fonts (TextDrawing's maps call it).
    static void install();
    // Since the process started: matches run on the thread that asked, and sorts queued for the
    // worker.
    static std::size_t matchesInPlace();
    static std::size_t sortsQueued();
};

} // namespace platform
