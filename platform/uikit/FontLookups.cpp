#include "platform/uikit/FontLookups.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>

#include "platform/foundation/Console.h"
#include "platform/foundation/ThreadStart.h"

namespace platform {

namespace {

std::atomic<std::size_t> matches{0};
std::atomic<std::size_t> sorts{0};
std::atomic<std::size_t> reused{0};
std::atomic<std::size_t> sortsInPlace{0};

constexpr const char* kMatchThread = "[pango] FcFontSetMatch";
constexpr const char* kSortThread = "[pango] FcFontSetSort";
constexpr const char* kInitThread = "[pango] FcInit";

// The one thread of pango's font work that may be waited for later rather than at once:
// fontconfig's loading, started with the first font map, and after it the sorts. It is made for
// the loading, at the start, when a thread can still be had, and stays for the life of the
// process, so that a process that later reaches its limit of threads still sorts elsewhere.
class FontWorker {
public:
    // Queues `run(data)` for the worker, making it first if need be; false, the failure told once,
    // when there is none and none can be made.
    bool queue(GThreadFunc run, gpointer data) {
        std::lock_guard lock(mutex_);
        if (!started_ && !start()) return false;
        jobs_.push_back({run, data});
        wake_.notify_one();
        return true;
    }

private:
    struct Job {
        GThreadFunc run;
        gpointer data;
    };

    bool start() {
        std::string why;
        auto made = ThreadStart::start([this] { work(); }, &why);
        if (!made) {
            if (!failureTold_)
                console().print("Fonts are looked up on the thread that needs them: " +
                                ThreadStart::failure(why));
            failureTold_ = true;
            return false;
        }
        made->detach();
        started_ = true;
        return true;
    }

    // Waits for work for as long as the process lives: it is not waited for by anyone at the end.
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !jobs_.empty(); });
            const Job job = jobs_.front();
            jobs_.pop_front();
            lock.unlock();
            job.run(job.data);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool started_ = false;
    bool failureTold_ = false;
};

FontWorker& worker() {
    // Never destroyed: its thread may be sorting while the process ends.
    static auto* const kept = new FontWorker;
    return *kept;
}

// Fontconfig's loading, when no thread could be had for it. Pango starts it holding the lock the
// loading takes to say it is done, and waits for that before its first lookup: it is run as soon
// as the font map being made is handed back (`FontLookups::install`), outside that lock.
std::mutex loadingMutex;
std::optional<std::pair<GThreadFunc, gpointer>> loadingLeft;

GThread* newThread(const gchar* name, GThreadFunc func, gpointer data) {
    // What the caller is given back it only lets go of: pango never joins these threads.
    if (name && std::strcmp(name, kMatchThread) == 0) {
        ++matches;
        func(data);
        return g_thread_ref(g_thread_self());
    }
    if (name && std::strcmp(name, kSortThread) == 0) {
        if (worker().queue(func, data)) {
            ++sorts;
        } else {
            // As a match is run: pango holds no lock of its own while it starts either.
            ++sortsInPlace;
            func(data);
        }
        return g_thread_ref(g_thread_self());
    }
    if (name && std::strcmp(name, kInitThread) == 0) {
        if (!worker().queue(func, data)) {
            std::lock_guard lock(loadingMutex);
            loadingLeft.emplace(func, data);
        }
        return g_thread_ref(g_thread_self());
    }
    // As GLib's own: a thread that cannot be started ends the program.
    GError* error = nullptr;
    GThread* thread = g_thread_try_new(name, func, data, &error);
    if (!thread) g_error("creating thread '%s': %s", name ? name : "", error ? error->message : "");
    return thread;
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;
struct CharSetDeleter {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
using CharSet = std::unique_ptr<FcCharSet, CharSetDeleter>;

// The fonts of `set`, each held once more, in a set of their own: what is handed out is let go of
// by its taker.
FcFontSet* sharing(const FcFontSet* set) {
    FcFontSet* copy = FcFontSetCreate();
    for (int i = 0; i < set->nfont; ++i) {
        FcPatternReference(set->fonts[i]);
        FcFontSetAdd(copy, set->fonts[i]);
    }
    return copy;
}

// The font of `sets` that fontconfig's answer was prepared from: the prepared pattern names its
// file and face, which no two fonts share.
FcPattern* fontAnswered(FcFontSet** sets, int nsets, const FcPattern* answer) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(answer, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetInteger(answer, FC_INDEX, 0, &index) != FcResultMatch)
        return nullptr;
    for (int s = 0; s < nsets; ++s) {
        for (int i = 0; sets[s] && i < sets[s]->nfont; ++i) {
            FcChar8* fontFile = nullptr;
            int fontIndex = 0;
            if (FcPatternGetString(sets[s]->fonts[i], FC_FILE, 0, &fontFile) == FcResultMatch &&
                FcPatternGetInteger(sets[s]->fonts[i], FC_INDEX, 0, &fontIndex) == FcResultMatch &&
                fontIndex == index && FcStrCmp(fontFile, file) == 0)
                return sets[s]->fonts[i];
        }
    }
    return nullptr;
}

// Where fontconfig's answers can change with the size asked. It weighs the size only of fonts that
// have one (a bitmap font's, a colour font's strike, a variable font's range), by the distance
// from the size asked: a font's place among the others changes only where the size asked meets
// one of those sizes or passes halfway between two. Sizes asked between two such turns, or at
// the same turn, have the same answers.
class SizeTurns {
public:
    // From the sizes the fonts have of `object`; none beyond `kMostSizes` distinct.
    bool take(FcFontSet** sets, int nsets, const char* object) {
        std::vector<double> sizes;
        for (int s = 0; s < nsets; ++s) {
            for (int i = 0; sets[s] && i < sets[s]->nfont; ++i) {
                FcValue value;
                for (int n = 0; FcPatternGet(sets[s]->fonts[i], object, n, &value) == FcResultMatch; ++n) {
                    double begin = 0, end = 0;
                    if (value.type == FcTypeDouble) {
                        begin = end = value.u.d;
                    } else if (value.type == FcTypeInteger) {
                        begin = end = value.u.i;
                    } else if (value.type != FcTypeRange || !FcRangeGetDouble(value.u.r, &begin, &end)) {
                        return false;
                    }
                    sizes.push_back(begin);
                    sizes.push_back(end);
                }
            }
        }
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        if (sizes.size() > kMostSizes) return false;
        turns_ = sizes;
        for (std::size_t a = 0; a < sizes.size(); ++a)
            for (std::size_t b = a + 1; b < sizes.size(); ++b)
                turns_.push_back((sizes[a] + sizes[b]) / 2);
        std::sort(turns_.begin(), turns_.end());
        turns_.erase(std::unique(turns_.begin(), turns_.end()), turns_.end());
        return true;
    }

    // Which stretch between turns, or which turn, the size `pattern` asks for lies at; -1 when
    // it asks for none, nothing when it asks for a range.
    std::optional<int> stretchOf(const FcPattern* pattern, const char* object) const {
        FcValue value;
        if (FcPatternGet(pattern, object, 0, &value) != FcResultMatch) return -1;
        double size = 0;
        if (value.type == FcTypeDouble)
            size = value.u.d;
        else if (value.type == FcTypeInteger)
            size = value.u.i;
        else
            return std::nullopt;
        const auto at = std::lower_bound(turns_.begin(), turns_.end(), size);
        const auto index = static_cast<int>(at - turns_.begin());
        return at != turns_.end() && *at == size ? 2 * index + 1 : 2 * index;
    }

private:
    // Bitmap fonts come in a dozen sizes or so; turns grow as the square of their number.
    static constexpr std::size_t kMostSizes = 64;
    std::vector<double> turns_;
};

// Answers kept under their patterns without sizes, for one configuration's fonts.
class AnswersAcrossSizes {
public:
    // What an answer is kept under: the pattern without its sizes, where its sizes lie among the
    // turns, for the fonts of one moment.
    struct Key {
        Pattern pattern;
        int pointsStretch, pixelsStretch;
        std::uint64_t fonts;

        bool operator==(const Key& other) const {
            return pointsStretch == other.pointsStretch && pixelsStretch == other.pixelsStretch &&
                   FcPatternEqual(pattern.get(), other.pattern.get());
        }
        FcChar32 hash() const {
            return FcPatternHash(pattern.get()) ^ static_cast<FcChar32>(pointsStretch * 31 + pixelsStretch);
        }
    };

    // The key for an answer about `pattern`, or none when it cannot be told where its sizes lie.
    // Fonts other than those of the kept answers have those forgotten.
    std::optional<Key> keyFor(FcConfig* config, FcFontSet** sets, int nsets, const FcPattern* pattern) {
        std::lock_guard lock(mutex_);
        if (!sameFonts(config, sets, nsets)) takeFonts(config, sets, nsets);
        if (!sizesKnown_) return std::nullopt;
        const auto points = pointTurns_.stretchOf(pattern, FC_SIZE);
        const auto pixels = pixelTurns_.stretchOf(pattern, FC_PIXEL_SIZE);
        if (!points || !pixels) return std::nullopt;
        Pattern sizeless(FcPatternDuplicate(pattern));
        FcPatternDel(sizeless.get(), FC_SIZE);
        FcPatternDel(sizeless.get(), FC_PIXEL_SIZE);
        return Key{std::move(sizeless), *points, *pixels, fontsSeen_};
    }

    // The font kept for `key`, held once more for the caller, or null.
    FcPattern* font(const Key& key) {
        std::lock_guard lock(mutex_);
        if (key.fonts != fontsSeen_) return nullptr;
        for (auto [at, end] = matches_.equal_range(key.hash()); at != end; ++at)
            if (at->second.first == key) {
                FcPatternReference(at->second.second.get());
                return at->second.second.get();
            }
        return nullptr;
    }

    void keepFont(Key key, FcPattern* font) {
        std::lock_guard lock(mutex_);
        // Made for fonts that have changed since.
        if (key.fonts != fontsSeen_) return;
        makeRoom();
        FcPatternReference(font);
        const FcChar32 hash = key.hash();
        matches_.emplace(hash, std::make_pair(std::move(key), Pattern(font)));
    }

    // The sort kept for `key` with `trim`, its fonts in a set of the caller's and its coverage
    // when `coverage` asks for it; or null.
    FcFontSet* sorted(const Key& key, bool trim, FcCharSet** coverage) {
        std::lock_guard lock(mutex_);
        if (key.fonts != fontsSeen_) return nullptr;
        for (auto [at, end] = sorts_.equal_range(key.hash()); at != end; ++at) {
            const SortEntry& entry = at->second;
            if (entry.trim != trim || (coverage && !entry.coverage) || !(entry.key == key)) continue;
            if (coverage) *coverage = FcCharSetCopy(entry.coverage.get());
            return sharing(entry.fonts.get());
        }
        return nullptr;
    }

    void keepSorted(Key key, bool trim, const FcFontSet* fonts, FcCharSet* coverage) {
        std::lock_guard lock(mutex_);
        if (key.fonts != fontsSeen_) return;
        makeRoom();
        const FcChar32 hash = key.hash();
        sorts_.emplace(hash, SortEntry{std::move(key), trim, FontSet(sharing(fonts)),
                                       CharSet(coverage ? FcCharSetCopy(coverage) : nullptr)});
    }

private:
    struct SortEntry {
        Key key;
        bool trim;
        FontSet fonts;
        CharSet coverage; // when it was asked for
    };
    // A process meets a few dozen patterns; one that keeps meeting new ones starts afresh.
    static constexpr std::size_t kKept = 256;

    // Pango hands over a set of its own for every question, of the same fonts.
    bool sameFonts(FcConfig* config, FcFontSet** sets, int nsets) const {
        if (config != config_) return false;
        std::size_t at = 0;
        for (int s = 0; s < nsets; ++s) {
            const std::size_t count = sets[s] ? static_cast<std::size_t>(sets[s]->nfont) : 0;
            if (at + count > fonts_.size() ||
                (count &&
                 !std::equal(sets[s]->fonts, sets[s]->fonts + count, fonts_.begin() + at,
                             [](const FcPattern* font, const Pattern& held) { return font == held.get(); })))
                return false;
            at += count;
        }
        return at == fonts_.size();
    }
    void takeFonts(FcConfig* config, FcFontSet** sets, int nsets) {
        forgetAnswers();
        fonts_.clear();
        ++fontsSeen_;
        config_ = config;
        for (int s = 0; s < nsets; ++s) {
            for (int i = 0; sets[s] && i < sets[s]->nfont; ++i) {
                FcPatternReference(sets[s]->fonts[i]);
                fonts_.emplace_back(sets[s]->fonts[i]);
            }
        }
        sizesKnown_ = pointTurns_.take(sets, nsets, FC_SIZE) && pixelTurns_.take(sets, nsets, FC_PIXEL_SIZE);
    }
    void makeRoom() {
        if (matches_.size() + sorts_.size() >= kKept) forgetAnswers();
    }
    void forgetAnswers() {
        matches_.clear();
        sorts_.clear();
    }

    std::mutex mutex_;
    FcConfig* config_ = nullptr;
    // The fonts the answers are about, held so that no other font takes the place of one.
    std::vector<Pattern> fonts_;
    std::uint64_t fontsSeen_ = 0;
    bool sizesKnown_ = false;
    SizeTurns pointTurns_, pixelTurns_;
    std::unordered_multimap<FcChar32, std::pair<Key, Pattern>> matches_;
    std::unordered_multimap<FcChar32, SortEntry> sorts_;
};

AnswersAcrossSizes& answers() {
    // Never destroyed: fonts may be asked for while the process ends.
    static auto* const kept = new AnswersAcrossSizes;
    return *kept;
}

// Fontconfig's own function of that name, which the stand-ins below hide from every caller.
template <class Function> Function fontconfigOwn(const char* name) {
    auto function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    if (!function) g_error("fontconfig's %s is not to be found: %s", name, dlerror());
    return function;
}

FcPattern* matchFont(FcConfig* config, FcFontSet** sets, int nsets, FcPattern* pattern, FcResult* result) {
    using Match = FcPattern* (*)(FcConfig*, FcFontSet**, int, FcPattern*, FcResult*);
    static const Match fontconfigMatch = fontconfigOwn<Match>("FcFontSetMatch");
    if (!config) config = FcConfigGetCurrent();
    auto key = answers().keyFor(config, sets, nsets, pattern);
    if (key) {
        if (FcPattern* font = answers().font(*key)) {
            ++reused;
            *result = FcResultMatch;
            // As fontconfig prepares the font it chose for the pattern asked.
            FcPattern* prepared = FcFontRenderPrepare(config, pattern, font);
            FcPatternDestroy(font);
            return prepared;
        }
    }
    FcPattern* answer = fontconfigMatch(config, sets, nsets, pattern, result);
    if (key && answer)
        if (FcPattern* font = fontAnswered(sets, nsets, answer)) answers().keepFont(std::move(*key), font);
    return answer;
}

FcFontSet* sortFonts(FcConfig* config, FcFontSet** sets, int nsets, FcPattern* pattern, FcBool trim,
                     FcCharSet** coverage, FcResult* result) {
    using Sort = FcFontSet* (*)(FcConfig*, FcFontSet**, int, FcPattern*, FcBool, FcCharSet**, FcResult*);
    static const Sort fontconfigSort = fontconfigOwn<Sort>("FcFontSetSort");
    if (!config) config = FcConfigGetCurrent();
    auto key = answers().keyFor(config, sets, nsets, pattern);
    if (key) {
        if (FcFontSet* fonts = answers().sorted(*key, trim, coverage)) {
            ++reused;
            *result = FcResultMatch;
            return fonts;
        }
    }
    FcFontSet* fonts = fontconfigSort(config, sets, nsets, pattern, trim, coverage, result);
    if (key && fonts && fonts->nfont > 0)
        answers().keepSorted(std::move(*key), trim, fonts, coverage ? *coverage : nullptr);
    return fonts;
}

} // namespace

void FontLookups::install() {
    std::optional<std::pair<GThreadFunc, gpointer>> loading;
    {
        std::lock_guard lock(loadingMutex);
        loading.swap(loadingLeft);
    }
    if (loading) loading->first(loading->second);
}

std::size_t FontLookups::matchesInPlace() {
    return matches;
}

std::size_t FontLookups::sortsQueued() {
    return sorts;
}

std::size_t FontLookups::sortsRunInPlace() {
    return sortsInPlace;
}

std::size_t FontLookups::answersReused() {
    return reused;
}

} // namespace platform

extern "C" GThread* g_thread_new(const gchar* name, GThreadFunc func, gpointer data) {
    return platform::newThread(name, func, data);
}

extern "C" FcPattern* FcFontSetMatch(FcConfig* config, FcFontSet** sets, int nsets, FcPattern* pattern,
                                     FcResult* result) {
    return platform::matchFont(config, sets, nsets, pattern, result);
}

extern "C" FcFontSet* FcFontSetSort(FcConfig* config, FcFontSet** sets, int nsets, FcPattern* pattern,
                                    FcBool trim, FcCharSet** coverage, FcResult* result) {
    return platform::sortFonts(config, sets, nsets, pattern, trim, coverage, result);
}
