#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/speech/PhraseModel.h"

using namespace platform;

namespace {

// The n-grams of an ARPA text, by order: words -> (log10 probability, log10 back-off or 0).
struct Arpa {
    std::map<int, std::size_t> declared;
    std::map<std::vector<std::string>, std::pair<double, double>> grams;
    bool ended = false;
};

Arpa parse(const std::string& text) {
    Arpa arpa;
    std::istringstream in(text);
    int order = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line == "\\data\\") continue;
        if (line == "\\end\\") {
            arpa.ended = true;
            break;
        }
        if (line.rfind("ngram ", 0) == 0) {
            const auto eq = line.find('=');
            arpa.declared[std::stoi(line.substr(6, eq - 6))] = std::stoul(line.substr(eq + 1));
            continue;
        }
        if (line.front() == '\\') {
            order = line[1] - '0';
            continue;
        }
        std::istringstream fields(line);
        double p = 0, backoff = 0;
        fields >> p;
        std::vector<std::string> words(static_cast<std::size_t>(order));
        for (auto& w : words)
            fields >> w;
        fields >> backoff;
        arpa.grams[words] = {p, backoff};
    }
    return arpa;
}

} // namespace

// The model the library reads is a proper one: the counts it declares are the n-grams it gives,
// every word of every phrase is in it, and after each word the next word's probabilities (seen
// bigrams, then the back-off share of the unigrams not seen after it) add up to one, so that no
// phrase is made likelier or unlikelier than its counts say.
TEST(PhraseModelTest, TheArpaModelOfThePhrasesIsWellFormedAndSumsToOne) {
    const std::vector<std::vector<std::string>> tables{
        PhraseModel::commandPhrases(), {"red circle", "red circle", "blue circle", "comma"}, {"memo"}};
    for (const auto& phrases : tables) {
        SCOPED_TRACE(phrases.front());
        const Arpa arpa = parse(PhraseModel::arpa(phrases));
        ASSERT_TRUE(arpa.ended);
        std::map<int, std::size_t> counted;
        for (const auto& [words, _] : arpa.grams)
            ++counted[static_cast<int>(words.size())];
        EXPECT_EQ(counted, arpa.declared);

        std::set<std::string> vocabulary;
        for (const auto& [words, _] : arpa.grams)
            if (words.size() == 1) vocabulary.insert(words[0]);
        for (const auto& phrase : phrases) {
            std::istringstream in(phrase);
            for (std::string w; in >> w;)
                EXPECT_TRUE(vocabulary.count(w)) << w;
        }

        for (const auto& history : vocabulary) {
            if (history == "</s>" || history == "<UNK>") continue;
            double seen = 0, unseen = 0;
            for (const auto& next : vocabulary) {
                if (next == "<s>") continue;
                const double unigram = std::pow(10.0, arpa.grams.at({next}).first);
                if (auto bigram = arpa.grams.find({history, next}); bigram != arpa.grams.end())
                    seen += std::pow(10.0, bigram->second.first);
                else
                    unseen += unigram;
            }
            const double backoff = std::pow(10.0, arpa.grams.at({history}).second);
            // A history followed by every word has nothing to back off to.
            const double total = seen + (unseen > 0 ? backoff * unseen : 0.0);
            EXPECT_NEAR(total, unseen > 0 ? 1.0 : seen, 1e-3) << history;
            EXPECT_GT(seen, 0.0) << history;
        }

        // A word none of the phrases holds is never predicted by them, and after it they keep only
        // a small share, so that the general model's context decides there ("buy milk", "by milk").
        ASSERT_TRUE(arpa.grams.count({"<UNK>"}));
        EXPECT_LT(arpa.grams.at({"<UNK>"}).first, -90.0);
        double afterOther = 0;
        for (const auto& next : vocabulary)
            if (next != "<s>")
                afterOther += std::pow(10.0, arpa.grams.at({next}).first + arpa.grams.at({"<UNK>"}).second);
        EXPECT_NEAR(afterOther, PhraseModel::kAfterOtherWords, 1e-3 * PhraseModel::kAfterOtherWords);
    }
}
