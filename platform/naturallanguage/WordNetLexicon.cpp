/*
 * Reads a WordNet database folder to find the base forms of inflected words and how often each
 * lemma is tagged. The four index files and cntlist.rev are memory-mapped as sorted lines and
 * searched by bisection. The exception files are read into maps. baseForms gathers candidates from
 * the exception list, from suffix rules and from the word itself, keeping only those the part's
 * index lists. Missing files leave their part empty, so lookups there find nothing. shared()
 * builds one instance from the folder found through the environment.
 */
#include "platform/naturallanguage/WordNetLexicon.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform::nl {

namespace {

// A WordNetPos cast to an index selects the entry here, in detachments() and in each per-part
// array, so all of them share this order.
constexpr std::array<const char*, 4> kPosFileNames{"noun", "verb", "adj", "adv"};

// The suffix is replaced by the ending: with "ches" -> "ch", "benches" gives "bench".
struct Detachment {
    std::string_view suffix;
    std::string_view ending;
};

// Regular inflections, per part of speech, in the order WordNet's morphology tries them.
const std::array<std::vector<Detachment>, 4>& detachments() {
    // Indexed like kPosFileNames. Adverbs have no rules, so they reach a base only through
    // exceptions or the word itself.
    static const std::array<std::vector<Detachment>, 4> rules{{
        {{"s", ""},
         {"ses", "s"},
         {"xes", "x"},
         {"zes", "z"},
         {"ches", "ch"},
         {"shes", "sh"},
         {"men", "man"},
         {"ies", "y"}},
        {{"s", ""},
         {"ies", "y"},
         {"es", "e"},
         {"es", ""},
         {"ed", "e"},
         {"ed", ""},
         {"ing", "e"},
         {"ing", ""}},
        {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
        {},
    }};
    return rules;
}

std::string databaseFolder() {
    // Where WordNet's own tools look, without loading its library for three lines: $WNSEARCHDIR,
    // else the dict folder of $WNHOME, else the folder the package installs. An empty variable
    // names no folder.
    if (const char* dir = std::getenv("WNSEARCHDIR"); dir && *dir) return dir;
    if (const char* home = std::getenv("WNHOME"); home && *home) return std::string(home) + "/dict";
    return "/usr/share/wordnet";
}

// A linear search keeps the first occurrence and its order; the lists here hold a few entries.
void addUnique(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

} // namespace

// Built on first use, with the thread-safe initialisation of a function-local static; empty()
// tells whether any index was found.
const WordNetLexicon& WordNetLexicon::shared() {
    static const WordNetLexicon lexicon(databaseFolder());
    return lexicon;
}

// Each .exc line is an inflected form followed by its bases. The line "x y y" maps "x" to {"y"}. A
// line without a space is skipped, and repeated spaces make no empty base.
WordNetLexicon::WordNetLexicon(const std::string& folder) {
    std::string line;
    for (std::size_t pos = 0; pos < 4; ++pos) {
        indexes_[pos].map(folder + "/index." + kPosFileNames[pos]);
        std::ifstream exc(folder + "/" + kPosFileNames[pos] + ".exc");
        while (std::getline(exc, line)) {
            const auto space = line.find(' ');
            if (space == std::string::npos) continue;
            auto& bases = exceptions_[pos][line.substr(0, space)];
            std::size_t start = space + 1;
            while (start < line.size()) {
                auto next = line.find(' ', start);
                if (next == std::string::npos) next = line.size();
                if (next > start) addUnique(bases, line.substr(start, next - start));
                start = next + 1;
            }
        }
    }
    // Mapped for count(); when the file is absent, every count is 0.
    counts_.map(folder + "/cntlist.rev");
}

WordNetLexicon::SortedLines::~SortedLines() {
    if (data_) munmap(const_cast<char*>(data_), size_);
}

// A missing or empty file, or a failed mmap, leaves data_ null and size_ 0, so every lookup
// misses. The descriptor can be closed because the mapping stays valid without it.
void WordNetLexicon::SortedLines::map(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        void* mapped = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            data_ = static_cast<const char*>(mapped);
            size_ = static_cast<std::size_t>(info.st_size);
        }
    }
    close(fd);
    // Lines starting with a space, and empty lines, are skipped, so the bisection starts at the
    // first sorted entry.
    while (begin_ < size_ && (data_[begin_] == ' ' || data_[begin_] == '\n'))
        begin_ = next(begin_);
}

std::string_view WordNetLexicon::SortedLines::line(std::size_t at) const {
    const std::string_view rest(data_ + at, size_ - at);
    return rest.substr(0, rest.find('\n'));
}

// The offset just past the next newline, or size_ when the last line has no newline.
std::size_t WordNetLexicon::SortedLines::next(std::size_t at) const {
    const auto* newline = static_cast<const char*>(std::memchr(data_ + at, '\n', size_ - at));
    return newline ? static_cast<std::size_t>(newline - data_) + 1 : size_;
}

std::string_view WordNetLexicon::SortedLines::field(std::size_t at, char delimiter) const {
    // Searched many times per word: the rest of the line is not looked at.
    std::size_t end = at;
    // The field ends at the delimiter, at the line's end, or at the end of the mapping.
    while (end < size_ && data_[end] != delimiter && data_[end] != '\n')
        ++end;
    return {data_ + at, end - at};
}

// Returns the start of the first line whose field is not less than the key, or size_. Fields are
// compared byte by byte, so the file must be sorted that way. Each pass moves low past a line or
// pulls high back to a line start, so the loop always ends.
std::size_t WordNetLexicon::SortedLines::lowerBound(std::string_view key, char delimiter) const {
    // Lines before `low` are ordered before the key, lines from `high` on are not.
    std::size_t low = begin_, high = size_;
    while (low < high) {
        std::size_t at = low + (high - low) / 2;
        // Backs up to the start of the midpoint's line; low is always a line start, so at never
        // passes below it.
        while (at > low && data_[at - 1] != '\n')
            --at;
        if (field(at, delimiter) < key)
            low = next(at);
        else
            high = at;
    }
    return low;
}

bool WordNetLexicon::SortedLines::lists(std::string_view key) const {
    const std::size_t at = lowerBound(key, ' ');
    return at < size_ && field(at, ' ') == key;
}

// True only when all four index files failed to map; exceptions and counts do not count.
bool WordNetLexicon::empty() const {
    return std::all_of(indexes_.begin(), indexes_.end(), [](const SortedLines& i) { return i.empty(); });
}

bool WordNetLexicon::listed(std::string_view word, std::size_t pos) const {
    // Collocations never come out of the word breaker as one token.
    return !word.empty() && word.find_first_of(" \n_-") == std::string_view::npos &&
           indexes_[pos].lists(word);
}

// Bit p is set for each part whose index lists the word: a word listed as noun and verb gives
// 0b11, which is 3.
unsigned WordNetLexicon::mask(std::string_view word) const {
    unsigned found = 0;
    for (std::size_t pos = 0; pos < 4; ++pos)
        if (listed(word, pos)) found |= 1u << pos;
    return found;
}

bool WordNetLexicon::isBaseForm(std::string_view word, WordNetPos pos) const {
    return listed(word, static_cast<std::size_t>(pos));
}

// Sums the last field of each cntlist.rev line whose key before '%' is the lemma and whose ss_type
// matches pos. Satellites (5) count as adjectives. The made-up line "run%2:38:00:: 1 20" adds 20
// to the verb count.
unsigned WordNetLexicon::count(std::string_view lemma, WordNetPos pos) const {
    // Counted for the lemmas the indexes list, in any part of speech.
    if (!listed(lemma, 0) && !listed(lemma, 1) && !listed(lemma, 2) && !listed(lemma, 3)) return 0;
    std::uint32_t total = 0;
    // Lines with one key are consecutive after the lower bound; the first line with another key
    // stops the walk.
    for (std::size_t at = counts_.lowerBound(lemma, '%'); at < counts_.end(); at = counts_.next(at)) {
        const std::string_view line = counts_.line(at);
        if (counts_.field(at, '%') != lemma) break;
        const auto lastSpace = line.rfind(' ');
        if (line.size() <= lemma.size() + 1 || lastSpace == std::string_view::npos) continue;
        // ss_type 1 noun, 2 verb, 3 adjective, 4 adverb, 5 adjective satellite.
        const int type = line[lemma.size() + 1] - '0';
        if (type < 1 || type > 5) continue;
        if (static_cast<int>(pos) != (type == 5 ? 2 : type - 1)) continue;
        unsigned long tagged = 0;
        // A field that fails to parse leaves tagged at 0 and adds nothing.
        std::from_chars(line.data() + lastSpace + 1, line.data() + line.size(), tagged);
        total += static_cast<std::uint32_t>(tagged);
    }
    return total;
}

// Order: exception bases the index lists, then suffix rules in rule order, then the word itself if
// listed. Nouns longer than two letters ending in "ss" skip the rules, so their final "s" is never
// taken as a plural ending.
std::vector<std::string> WordNetLexicon::baseForms(std::string_view word, WordNetPos pos) const {
    std::vector<std::string> bases;
    const auto p = static_cast<std::size_t>(pos);
    if (auto it = exceptions_[p].find(word); it != exceptions_[p].end())
        for (const auto& base : it->second)
            if (isBaseForm(base, pos)) addUnique(bases, base);
    const bool endsInSs = word.size() > 2 && word.ends_with("ss");
    if (!(pos == WordNetPos::noun && endsInSs)) {
        for (const auto& rule : detachments()[p]) {
            // The suffix must be shorter than the word, so no rule reduces a word to an empty
            // stem.
            if (word.size() <= rule.suffix.size() || !word.ends_with(rule.suffix)) continue;
            std::string candidate(word.substr(0, word.size() - rule.suffix.size()));
            candidate += rule.ending;
            if (candidate != word && isBaseForm(candidate, pos)) addUnique(bases, std::move(candidate));
        }
    }
    if (isBaseForm(word, pos)) addUnique(bases, std::string(word));
    return bases;
}

// Adds to mask() each part where the word only inflects a listed base, so an inflected form gets
// the bits of its bases' parts.
unsigned WordNetLexicon::classes(std::string_view word) const {
    unsigned found = mask(word);
    for (unsigned p = 0; p < 4; ++p) {
        if (found & (1u << p)) continue;
        if (!baseForms(word, static_cast<WordNetPos>(p)).empty()) found |= 1u << p;
    }
    return found;
}

} // namespace platform::nl
