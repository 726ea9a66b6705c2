#pragma once
// The one lock under which fonts are used, on every thread.
//
// cairo (1.16, Debian's) keeps the glyphs of every font of the process in one cache. A thread
// adding glyphs holds its font's lock and then the cache's; when the cache is full it evicts
// glyphs of another font, taking that font's lock while it holds the cache's. Two threads each
// looking glyphs up in a font of their own can so wait for each other forever: with text of many
// distinct glyphs (ideographs, piles of marks) laid out on several threads it happens within
// seconds. pango reaches that cache whenever it measures or shapes, cairo whenever it shows glyphs
// or writes a page that holds them, and both when they let fonts go.
//
// So fonts have one user per process: the window's process uses them on its window thread only
// (GTK lays its own text out there, out of our sight), a script's on its main thread, and a long
// document is drawn by the print process, which uses them on one thread; one that cannot be
// started is a failed print, not a document drawn here. Where a process still has a second user (a
// process without a print program, a test for instance, drawing a document on a worker; a PDF
// opened on a worker and given up there), whatever lays text out, measures it, draws it, writes a page
// holding it, or releases fonts does so holding a FontLock::Guard, taken around that work alone: no thread
// waits for anything while it holds it, so none has to let it go around a wait.
//
// With QUILLORA_FONT_LOCK_STATS naming a file, the process keeps there the longest hold of the lock
// by a thread other than the window's, the longest wait of the window's thread for it, and how
// often it was taken.

#include <mutex>

namespace platform {

class FontLock {
public:
    class Guard {
    public:
        Guard();
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };

    // The calling thread runs the window: when it waits for the fonts, the others let it have them
    // first. A process without a window (a script, a print process) has no such thread, and its
    // workers take the fonts in turn.
    static void windowRunsOnThisThread();

    // Whether the calling thread holds the lock.
    static bool isHeld();
};

} // namespace platform
