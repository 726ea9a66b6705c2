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
// This stands in for GLib's g_thread_new in the programs linked with it, and only for the three
// threads pango names; any other thread, or pango's under other names, starts as GLib starts it.
// Fontconfig's loading, which pango starts with its first font map, is the first work of the
// worker, made then; so a process that reaches its limit of threads later still has it. Where no
// thread can be had even then, nothing ends the program: the sorts run where the matches do, and
// the loading as soon as the map is made (pango starts it holding a lock the loading takes).
//
// Pango asks again for every new size of a face, and a screen sets a dozen sizes of one family.
// Fontconfig weighs sizes only for fonts that have one (bitmap strikes, a colour font's, a variable
// font's range), by how far the size asked lies from each; so the answers change only where the
// size asked meets one of those or passes halfway between two. The stand-ins for fontconfig's
// FcFontSetMatch and FcFontSetSort keep the fonts each answer named, under the pattern without its
// sizes and the stretch between those turns where they lie, and prepare a kept font for the size
// asked as fontconfig would. For other fonts than the answers were about, fontconfig is asked.

#include <cstddef>

namespace platform {

class FontLookups {
public:
    // Links the stand-in into any program that uses fonts. TextDrawing's maps call it once made:
    // fontconfig's loading runs there when no thread could be had for it.
    static void install();
    // Since the process started: matches run on the thread that asked, and sorts queued for the
    // worker.
    static std::size_t matchesInPlace();
    static std::size_t sortsQueued();
    // Sorts run on the thread that asked, as no worker could be had.
    static std::size_t sortsRunInPlace();
    // Matches and sorts answered from one already made at another size.
    static std::size_t answersReused();
};

} // namespace platform
