#include "platform/speech/PhraseModel.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <utility>

namespace platform {

const std::vector<std::string>& PhraseModel::commandPhrases() {
    // Never destroyed: a decoder may be loading on a worker while the program exits.
    static const auto& phrases = *new const std::vector<std::string>{
        // The main and notes screens' office symbols.
        "round pushpin", "pushpin", "paperclip", "memo", "book mark", "bookmark", "pencil", "balloon",
        "textbook", "clipboard", "checkmark", "check mark", "ballot box", "radio button", "red circle",
        "blue circle", "black circle",
        // The recipe screen's food names and marks.
        "apple", "banana", "bread", "sandwich", "egg", "pizza", "french fries", "beer", "chocolate",
        "next item", "lemon", "watermelon", "grapes", "strawberry", "strawberries", "smiling face", "bullet",
        "add right", "cherries", "coconut", "peach", "pineapple", "tomato", "eggplant", "avocado", "broccoli",
        "cucumber", "pepper", "corn", "potato", "croissant", "cooking", "pancakes", "bacon", "steak", "meat",
        "hot dog", "hamburger", "rice", "ice cream", "birthday cake", "doughnut", "milk", "cookie",
        // Spoken punctuation and layout, on every screen.
        "new paragraph", "new line", "full stop", "question mark", "exclamation mark", "exclamation point",
        "hashtag sign", "centre dot", "center dot", "comma", "period", "colon", "semicolon"};
    return phrases;
}

const std::vector<std::pair<std::string, std::string>>& PhraseModel::extraWords() {
    // Never destroyed, as the phrases.
    static const auto& words = *new const std::vector<std::pair<std::string, std::string>>{
        {"pushpin", "P UH SH P IH N"},
        {"paperclip", "P EY P ER K L IH P"},
        {"checkmark", "CH EH K M AA R K"},
        {"semicolon", "S EH M IY K OW L AH N"},
    };
    return words;
}

namespace {

std::vector<std::string> wordsOf(const std::string& phrase) {
    std::vector<std::string> words;
    std::istringstream in(phrase);
    for (std::string w; in >> w;)
        words.push_back(std::move(w));
    return words;
}

// A log10 as the ARPA text writes it.
std::string logText(double log10) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", log10);
    return buf;
}

} // namespace

std::string PhraseModel::arpa(const std::vector<std::string>& phrases) {
    constexpr double kDiscount = 0.5;
    std::map<std::string, int> unigrams;
    std::map<std::string, std::map<std::string, int>> bigrams; // by history
    for (const auto& phrase : phrases) {
        auto words = wordsOf(phrase);
        if (words.empty()) continue;
        words.insert(words.begin(), "<s>");
        words.emplace_back("</s>");
        for (std::size_t i = 0; i < words.size(); ++i) {
            ++unigrams[words[i]];
            if (i > 0) ++bigrams[words[i - 1]][words[i]];
        }
    }
    // A sentence start is never predicted: its count weighs nothing in the unigrams.
    double total = 0;
    for (const auto& [word, count] : unigrams)
        if (word != "<s>") total += count;
    auto unigramP = [&](const std::string& word) { return unigrams.at(word) / total; };

    // After a word the phrases lack, the library reads the history as none: the unigrams decide.
    // Those are scaled by the share kept after such a word, and each history of the phrases'
    // gives it back in its back-off, so that after their own words the phrases are as their counts
    // say. A word they lack has no place in them at all: the library then scores it as impossible
    // at once instead of searching them for an unknown word, on every word the decoder weighs.
    const double scaledDown = std::log10(kAfterOtherWords);
    std::size_t bigramCount = 0;
    std::map<std::string, double> backoff; // log10
    for (const auto& [history, next] : bigrams) {
        double seen = 0, count = 0;
        for (const auto& [word, c] : next) {
            seen += unigramP(word);
            count += c;
        }
        bigramCount += next.size();
        const double heldBack = kDiscount * static_cast<double>(next.size()) / count;
        // Every word seen after this history: nothing is left to back off to.
        backoff[history] = (seen < 1.0 - 1e-9 ? std::log10(heldBack / (1.0 - seen)) : 0.0) - scaledDown;
    }

    std::ostringstream out;
    out << "\\data\\\nngram 1=" << unigrams.size() << "\nngram 2=" << bigramCount << "\n\n\\1-grams:\n";
    for (const auto& [word, count] : unigrams) {
        out << (word == "<s>" ? std::string("-99") : logText(std::log10(unigramP(word)) + scaledDown)) << ' '
            << word;
        if (auto b = backoff.find(word); b != backoff.end()) out << ' ' << logText(b->second);
        out << '\n';
    }
    out << "\n\\2-grams:\n";
    for (const auto& [history, next] : bigrams) {
        double count = 0;
        for (const auto& [word, c] : next)
            count += c;
        for (const auto& [word, c] : next)
            out << logText(std::log10((c - kDiscount) / count)) << ' ' << history << ' ' << word << '\n';
    }
    out << "\n\\end\\\n";
    return out.str();
}

} // namespace platform
