#pragma once
// The standard user-defaults store: small settings kept across launches in an XML property list
// (Library/Preferences/com.quillora.app.plist). Changes are written atomically once they have
// settled (one write per turn of the main run loop; a folder another program holds is waited for
// on the loop, never by blocking it), on synchronize() and at exit. A settled write is made on a
// worker, from a snapshot that shares the values with the store (a long transcript is neither
// copied nor serialised on the main thread) and is streamed to the file; synchronize() writes
// only what that left unwritten. The file is read and written by the property-list reader and
// writer the lists use. A file that cannot be
// read whole, or that holds what cannot be saved again, is kept aside, never overwritten, and the
// store starts on what could be recovered from it.
//
// The end of the program writes what changed, not the whole store: a settled write of the whole
// file still under way is given up at its next piece (the file stays as it was), and a store
// larger than kChangesAsideAbove writes only the keys changed since its file was last written,
// into a side file beside it (the file's path + ".changes", written atomically in the same
// format). The side file names the file it was written beside; a start reads the file, then folds
// in a side file written beside that very file, and the next whole-file write removes it once
// its own file is in place. A side file found beside another file (a crash between that write and
// the removal) is out of date and is dropped.
//
// The end never waits for a worker's write: one that does not let go at once (stuck on a busy or
// network disk before its next piece) is left to it, and the end writes every change since the
// file on disk into the side file itself, whatever the size of the store. The worker's write then
// never takes its place; one already taking it as the end writes holds a state the side file's
// changes are a later state of, and the side file names that file too.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"

namespace platform {

// Posted when the preferences could not be saved, once until a save works again (every change
// would fail the same way): user info "path" (the file) and "message" (which file and why, as
// a sentence). Posted on the main run loop, after the store is unlocked.
inline constexpr const char* NSUserDefaultsSaveFailedNotification = "NSUserDefaultsSaveFailedNotification";

// Posted when the preferences file was damaged and has been kept aside: user info "path" (the
// file), "aside" (where its bytes are now; empty when they could not be moved) and "message"
// (what happened and what was recovered, as sentences). Posted on the main run loop.
inline constexpr const char* NSUserDefaultsFileDamagedNotification = "NSUserDefaultsFileDamagedNotification";

class NSUserDefaults : public std::enable_shared_from_this<NSUserDefaults> {
public:
    static constexpr const char* kDomainName = "com.quillora.app";

    // The shared store, loaded on first use from the current sandbox.
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Writes the shared store's pending changes, when it has been loaded (the program's end).
    static bool synchronizeStandardUserDefaults();
    // Drops the shared store without writing (a fresh one is loaded on next use). Tests use it to
    // simulate a restart after synchronize() or a settled write.
    static void resetStandardUserDefaults();

    // Reads. Absent keys stay absent: there are no registered defaults.
    std::optional<PropertyValue> objectForKey(const std::string& key) const;
    // A number, a Boolean (0/1) or the leading integer of a string; 0 otherwise. Doubles truncate.
    NSInteger integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    // A number, a Boolean (0/1) or the leading number of a string; 0 otherwise.
    double doubleForKey(const std::string& key) const;
    // A Boolean, a non-zero number, or a string starting with Y, y, T, t or a digit 1-9.
    bool boolForKey(const std::string& key) const;
    // A string, or the decimal text of a number; none for arrays, dictionaries and absent keys.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // A string value as the store holds it, shared and never copied: a long transcript read on the
    // main thread costs nothing, and a later change replaces it without touching this one. None
    // when the key holds no string.
    std::shared_ptr<const std::string> sharedStringForKey(const std::string& key) const;
    std::optional<StringArray> arrayForKey(const std::string& key) const;
    std::optional<StringDictionary> dictionaryForKey(const std::string& key) const;

    // Writes. What a property list cannot carry (a NUL, control characters other than tab, line
    // feed and carriage return, bytes that are not UTF-8) is stored as U+FFFD, so that every value
    // set can be saved.
    void setInteger_forKey(NSInteger value, const std::string& key);
    void setDouble_forKey(double value, const std::string& key);
    void setBool_forKey(bool value, const std::string& key);
    void setObject_forKey(const std::string& value, const std::string& key);
    void setObject_forKey(const char* value, const std::string& key);
    void setObject_forKey(const StringArray& value, const std::string& key);
    void setObject_forKey(const StringDictionary& value, const std::string& key);
    void setObject_forKey(const PropertyValue& value, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Writes pending changes now. False when the file could not be written (or is held back
    // because an unreadable one could not be kept aside).
    bool synchronize();

    // The store above which the end writes only the changes, beside the file.
    static constexpr std::size_t kChangesAsideAbove = std::size_t(1) << 20;
    // How long the end lets a worker's write take to let go (it does at its next piece) before it
    // writes the changes beside it.
    static constexpr double kEndWaitForWorker = 0.5;
    // The program is ending: a settled write of the whole file under way is given up at its next
    // piece, and from now on a write of a store larger than kChangesAsideAbove writes only what
    // changed since the file was last written, into the side file.
    void beginEnd();
    // The end's write: beginEnd(), then what is not yet on disk.
    bool synchronizeAtEnd();
    // The same for the shared store, when it has been loaded (the termination's start).
    static void beginEndOfStandardUserDefaults();

    const std::string& filePath() const { return path_; }
    // Where the end writes the changes of a large store.
    std::string changesPath() const { return path_ + ".changes"; }

    // Test hooks, called on the writing thread: after each piece of a whole-file write is written,
    // and once such a write is bound to take its place (just before it does).
    void setPieceWrittenHook(std::function<void()> hook);
    void setPlacingHook(std::function<void()> hook);

    explicit NSUserDefaults(std::string path);
    ~NSUserDefaults();
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

private:
    void load();
    void loadFile();
    // Called with `mutex_` held.
    void changedLocked();
    void scheduleWrite();
    // The write of settled changes, on the main run loop; it never blocks the loop.
    void settledWrite();
    void finishSettledWrite();
    // A value of the store, shared with the snapshots being written: a change replaces it.
    struct Entry {
        std::string key;
        std::shared_ptr<const PlistValue> value;
        // The change that set it: later than `fileGeneration_` when the file does not hold it.
        std::uint64_t changed = 0;
    };
    // Folds in the side file written beside the file that was at the path as the store loaded
    // (`file`, as fileIdentity tells it); drops one written beside another.
    void foldChanges(const std::string& file);
    struct Snapshot;
    // Writes the keys changed since the file was written (`snapshot.since`) into the side file,
    // naming the file it is beside and, when not empty, the file a worker is putting in its place.
    std::optional<NSError> writeChanges(const Snapshot& snapshot, std::string& why, double folderWait,
                                        const std::string& nextFile = {});
    // Called with `mutex_` held.
    const Entry* find(const std::string& key) const;
    // Sets `key` to `node`, which holds `replaced` characters that could not be stored as given.
    void setNode(PlistValue node, std::size_t replaced, const std::string& key);
    // Writes the store when it has changes, waiting `folderWait` seconds at most for a folder
    // another program holds; a settled write is given up for a newer change or the end. False
    // when it could not be written, or was given up.
    bool write(double folderWait, bool settled = false);
    // The same in the write's turn.
    bool writeLocked(double folderWait, bool settled);
    // One write at a time: the turn, waited for `wait` seconds at most (as long as it takes when
    // none); false when the wait ran out.
    bool takeWriteTurn(std::optional<double> wait);
    void leaveWriteTurn();
    // The end's write beside a worker's write that keeps its turn: the changes, into the side
    // file.
    bool writeBesideWorker(double folderWait);
    // What a write writes: the store as it was taken, its values shared, not copied.
    struct Snapshot {
        std::vector<Entry> entries;
        // The keys removed since the file was written, for a write of the changes only.
        std::vector<std::string> removed;
        std::uint64_t generation = 0;
        // The change the file on disk holds the store as of.
        std::uint64_t since = 0;
        bool changesOnly = false;
        std::function<void()> pieceWritten;
        std::function<void()> placing;
    };
    // Takes what the store holds now; false when nothing is left to write. The whole file, unless
    // the program ends and that would take longer than what changed, or `changesOnly`. Called with
    // `mutex_` held.
    bool takeSnapshotLocked(Snapshot& snapshot, bool changesOnly = false);
    // Writes the whole file; a settled write is given up (`givenUp`) at its next piece once the
    // program ends, and any is before it takes its place once the end wrote beside it. Called in
    // the write's turn.
    std::optional<NSError> writeWhole(const Snapshot& snapshot, bool settled, double folderWait,
                                      std::string& why, bool& givenUp);
    // Keeps what the write of `snapshot` came to; false when it failed.
    bool recordWrite(const Snapshot& snapshot, const std::optional<NSError>& error, const std::string& why);
    // Waits until no settled write is still to be made on the worker.
    void awaitSettledWrites();
    // Posts the failure of the last write, when it is one to tell.
    void reportFailure();

    mutable std::mutex mutex_;
    // A write has the turn; a worker removes the side file after its whole file took its place
    // (so that the removal and the end's own side file come one after the other).
    bool writing_ = false;
    bool tidying_ = false;
    std::condition_variable turnLeft_;
    std::string path_;
    std::vector<Entry> entries_;
    bool dirty_ = false;
    // Settled writes handed to the worker and not yet made.
    int settledWrites_ = 0;
    std::condition_variable settledWritesDone_;
    // Counts the changes, so that a write knows whether it wrote the last of them.
    std::uint64_t generation_ = 0;
    // The change the file holds the store as of; the keys removed since it was written.
    std::uint64_t fileGeneration_ = 0;
    std::vector<std::pair<std::string, std::uint64_t>> removed_;
    bool ending_ = false;
    // The end wrote the changes beside a worker's write, which from then on never takes its place.
    bool endWroteBeside_ = false;
    // A worker's whole file is taking its place; what the file will then be, as fileIdentity tells.
    bool placing_ = false;
    std::string placingFile_;
    std::function<void()> pieceWritten_;
    std::function<void()> placingHook_;
    bool writeScheduled_ = false;
    bool persistenceBlocked_ = false;
    // The last write failed; and the failure not yet told.
    bool failing_ = false;
    std::optional<std::string> untold_;
};

using UserDefaults = NSUserDefaults;

} // namespace platform
