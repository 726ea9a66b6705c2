#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include <logmath.h>
#include <ngram_model.h>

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

        // A word none of the phrases holds is not in their model; after one, the unigrams hold
        // only a small share, so that the general model's context decides there ("buy milk", "by
        // milk").
        EXPECT_FALSE(arpa.grams.count({"<UNK>"}));
        double afterOther = 0;
        for (const auto& next : vocabulary)
            if (next != "<s>") afterOther += std::pow(10.0, arpa.grams.at({next}).first);
        EXPECT_NEAR(afterOther, PhraseModel::kAfterOtherWords, 1e-3 * PhraseModel::kAfterOtherWords);
    }
}

// As the speech library reads and scores it, within the recognizer's set of models (which maps each
// word to the phrases' own numbering by name, a word they lack to none): after a word of theirs or
// a sentence's start the phrases share out all of their mass, after any other word only the small
// share, however long the history the decoder gives; and a word they lack is never theirs to
// predict.
TEST(PhraseModelTest, TheLibraryScoresThePhrasesAfterTheirOwnWordsAndAfterOthers) {
    const auto path =
        std::filesystem::temp_directory_path() / ("quillora-phrases-" + std::to_string(::getpid()) + ".arpa");
    std::ofstream(path) << PhraseModel::arpa(PhraseModel::commandPhrases());
    logmath_t* lmath = logmath_init(1.0001, 0, 0);
    ngram_model_t* model = ngram_model_read(nullptr, path.c_str(), NGRAM_ARPA, lmath);
    std::filesystem::remove(path);
    ASSERT_TRUE(model);

    std::set<std::string> vocabulary{"</s>"};
    for (const auto& phrase : PhraseModel::commandPhrases()) {
        std::istringstream in(phrase);
        for (std::string w; in >> w;)
            vocabulary.insert(w);
    }
    // The probability of `word` after `history` (the latest word first).
    auto probability = [&](const std::string& word, const std::vector<std::string>& history) {
        std::vector<int32> ids;
        for (const auto& h : history)
            ids.push_back(ngram_wid(model, h.c_str()));
        int32 used = 0;
        return logmath_exp(lmath, ngram_ng_score(model, ngram_wid(model, word.c_str()), ids.data(),
                                                 static_cast<int32>(ids.size()), &used));
    };
    const struct {
        std::vector<std::string> history;
        double total;
    } cases[] = {
        {{"<s>"}, 1.0},
        {{"red"}, 1.0},
        {{"new", "<s>"}, 1.0},
        {{"circle", "buy"}, 1.0},
        {{"buy"}, PhraseModel::kAfterOtherWords},
        {{"the", "red"}, PhraseModel::kAfterOtherWords},
        {{"buy", "<s>"}, PhraseModel::kAfterOtherWords},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.history.front());
        double total = 0;
        for (const auto& word : vocabulary)
            total += probability(word, c.history);
        EXPECT_NEAR(total, c.total, 0.01 * c.total);
        EXPECT_LT(probability("buy", c.history), 1e-30);
    }
    ngram_model_free(model);
    logmath_free(lmath);
}
