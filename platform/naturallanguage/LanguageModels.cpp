/*
 * Turns lexical classes and marks into their string names, and hands out the lexical model and
 * lemmatizer for a language code. English gets a WordNet lemmatizer. It tries the tagged part of
 * speech first, then the closed-class rule, then every part of speech. Any other language gets a
 * Hunspell stemmer built from the first matching .aff/.dic pair under /usr/share/hunspell. Each
 * stemmer is made on its language's first request and kept in a map under a mutex, and a null
 * result is kept too. The Hunspell functions resolve through the lazily loaded library, so
 * makeHunspellLemmatizer loads it before calling any of them.
 */
#include <filesystem>
#include <map>
#include <mutex>

#include <hunspell/hunspell.h>

#include "platform/foundation/LazyLibrary.h"
#include "platform/naturallanguage/LexicalModel.h"
#include "platform/naturallanguage/WordNetLexicon.h"

// Through the C interface: its names are plain symbols, the same in every build of the library.
#define Hunspell_create QUILLORA_LAZY(QUILLORA_HUNSPELL_SONAME, Hunspell_create)
#define Hunspell_destroy QUILLORA_LAZY(QUILLORA_HUNSPELL_SONAME, Hunspell_destroy)
#define Hunspell_free_list QUILLORA_LAZY(QUILLORA_HUNSPELL_SONAME, Hunspell_free_list)
#define Hunspell_get_dic_encoding QUILLORA_LAZY(QUILLORA_HUNSPELL_SONAME, Hunspell_get_dic_encoding)
#define Hunspell_stem QUILLORA_LAZY(QUILLORA_HUNSPELL_SONAME, Hunspell_stem)

namespace platform::nl {

// LexicalClass::none, and any value outside the listed cases (the return after the switch), give
// an empty view.
std::string_view rawValue(LexicalClass c) {
    switch (c) {
    case LexicalClass::none:
        return {};
    case LexicalClass::noun:
        return "Noun";
    case LexicalClass::verb:
        return "Verb";
    case LexicalClass::adjective:
        return "Adjective";
    case LexicalClass::adverb:
        return "Adverb";
    case LexicalClass::pronoun:
        return "Pronoun";
    case LexicalClass::determiner:
        return "Determiner";
    case LexicalClass::particle:
        return "Particle";
    case LexicalClass::preposition:
        return "Preposition";
    case LexicalClass::number:
        return "Number";
    case LexicalClass::conjunction:
        return "Conjunction";
    case LexicalClass::interjection:
        return "Interjection";
    case LexicalClass::otherWord:
        return "OtherWord";
    }
    return {};
}

// As for classes: Mark::none and any value outside the cases give an empty view.
std::string_view rawValue(Mark m) {
    switch (m) {
    case Mark::none:
        return {};
    case Mark::whitespace:
        return "Whitespace";
    case Mark::paragraphBreak:
        return "ParagraphBreak";
    case Mark::sentenceTerminator:
        return "SentenceTerminator";
    case Mark::openQuote:
        return "OpenQuote";
    case Mark::closeQuote:
        return "CloseQuote";
    case Mark::openParenthesis:
        return "OpenParenthesis";
    case Mark::closeParenthesis:
        return "CloseParenthesis";
    case Mark::dash:
        return "Dash";
    case Mark::otherPunctuation:
        return "OtherPunctuation";
    }
    return {};
}

namespace {

// Only the four open classes have a WordNet part of speech; every other class gives nullopt, so
// lemma goes straight to its class switch.
std::optional<WordNetPos> posOf(LexicalClass c) {
    switch (c) {
    case LexicalClass::noun:
        return WordNetPos::noun;
    case LexicalClass::verb:
        return WordNetPos::verb;
    case LexicalClass::adjective:
        return WordNetPos::adjective;
    case LexicalClass::adverb:
        return WordNetPos::adverb;
    default:
        return std::nullopt;
    }
}

class WordNetLemmatizer final : public Lemmatizer {
public:
    // Lookup order: the first base form for the tagged part of speech. Failing that, number and
    // otherWord give nothing, and closed classes give their own key. Any other class, or an open
    // class with no base there, takes the first base found in verb, noun, adjective and adverb
    // order.
    std::optional<std::string> lemma(std::string_view word, LexicalClass cls) const override {
        const std::string key = wordKey(word);
        const auto& wordnet = WordNetLexicon::shared();
        if (auto pos = posOf(cls)) {
            auto bases = wordnet.baseForms(key, *pos);
            // Only the first base form is used, and baseForms puts exception entries first, then
            // suffix rules, then the word itself.
            if (!bases.empty()) return bases.front();
        }
        switch (cls) {
        case LexicalClass::number:
        case LexicalClass::otherWord:
            return std::nullopt;
        case LexicalClass::pronoun:
        case LexicalClass::determiner:
        case LexicalClass::particle:
        case LexicalClass::preposition:
        case LexicalClass::conjunction:
        case LexicalClass::interjection:
            // Closed-class words are their own dictionary form, except the auxiliaries that
            // WordNet lists as irregular verbs ("is" -> "be").
            if (auto bases = wordnet.baseForms(key, WordNetPos::verb); !bases.empty() && bases.front() != key)
                return std::nullopt;
            // Reached when the word has no verb reading, or its verb base is the word itself.
            return key;
        default:
            break;
        }
        // The tag was no help (a verb WordNet lists only as a noun, an unknown class): any use.
        for (auto pos : {WordNetPos::verb, WordNetPos::noun, WordNetPos::adjective, WordNetPos::adverb})
            if (auto bases = wordnet.baseForms(key, pos); !bases.empty()) return bases.front();
        return std::nullopt;
    }
};

// Calls Hunspell_destroy through the lazily resolved symbol, so the library must already be
// loaded; makeHunspellLemmatizer does that before any handle exists.
struct HunspellDeleter {
    void operator()(Hunhandle* dictionary) const { Hunspell_destroy(dictionary); }
};
using HunspellDictionary = std::unique_ptr<Hunhandle, HunspellDeleter>;

class HunspellLemmatizer final : public Lemmatizer {
public:
    explicit HunspellLemmatizer(HunspellDictionary dictionary) : dictionary_(std::move(dictionary)) {}

    // The class is ignored. The word is tried as given, then lowercased, so a capitalised word at
    // a sentence start can still stem.
    std::optional<std::string> lemma(std::string_view word, LexicalClass) const override {
        std::lock_guard lock(mutex_); // Hunspell keeps per-call state in the object
        auto stem = firstStem(std::string(word));
        if (!stem) stem = firstStem(lowercased(word));
        return stem;
    }

private:
    // The list Hunspell allocates is freed whether or not a stem is taken. A count of zero or
    // less, or a null first entry, gives nullopt.
    std::optional<std::string> firstStem(const std::string& word) const {
        char** stems = nullptr;
        const int count = Hunspell_stem(dictionary_.get(), &stems, word.c_str());
        std::optional<std::string> first;
        if (count > 0 && stems && stems[0]) first = stems[0];
        if (stems) Hunspell_free_list(dictionary_.get(), &stems, count);
        return first;
    }

    mutable std::mutex mutex_;
    HunspellDictionary dictionary_;
};

const char* const kHunspellFolder = "/usr/share/hunspell";

// "es" -> es_ES, else the first regional dictionary of the language, else a plain "es".
std::optional<std::pair<std::string, std::string>> findDictionary(const std::string& language) {
    namespace fs = std::filesystem;
    // For "pt" the candidates are pt_PT, then every pt_* stem in the folder, sorted, then plain
    // "pt". A name may appear twice, which only repeats a check. The first name with both files
    // regular wins.
    const fs::path folder(kHunspellFolder);
    std::string region = language;
    for (char& c : region)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> names{language + "_" + region};
    std::error_code ec;
    std::vector<std::string> others;
    // The error_code overload does not throw: a missing or unreadable folder gives no entries,
    // leaving only the two fixed names.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const auto name = entry.path().stem().string();
        if (entry.path().extension() == ".aff" && name.starts_with(language + "_")) others.push_back(name);
    }
    // Sorted so the choice does not depend on the order the directory lists its files.
    std::sort(others.begin(), others.end());
    names.insert(names.end(), others.begin(), others.end());
    names.push_back(language);
    for (const auto& name : names) {
        const auto aff = folder / (name + ".aff"), dic = folder / (name + ".dic");
        if (fs::is_regular_file(aff, ec) && fs::is_regular_file(dic, ec))
            return std::pair{aff.string(), dic.string()};
    }
    return std::nullopt;
}

// "pt-BR" and "pt_br" both give "pt"; an empty code gives an empty string.
std::string baseLanguage(std::string_view code) {
    std::string base(code.substr(0, code.find_first_of("-_")));
    return lowercased(base);
}

} // namespace

std::unique_ptr<Lemmatizer> makeWordNetLemmatizer() {
    return std::make_unique<WordNetLemmatizer>();
}

// Checks run cheapest first: the files exist, the library loads (load returns a reason only on
// failure), the dictionary opens, and its encoding is UTF-8. Any failure gives nullptr.
std::unique_ptr<Lemmatizer> makeHunspellLemmatizer(const std::string& affPath, const std::string& dicPath) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(affPath, ec) || !std::filesystem::is_regular_file(dicPath, ec))
        return nullptr;
    // Without the library there are no stems, as without a dictionary; the loader's reason is on
    // the console.
    if (LazyLibrary::load(QUILLORA_HUNSPELL_SONAME)) return nullptr;
    HunspellDictionary dictionary(Hunspell_create(affPath.c_str(), dicPath.c_str()));
    if (!dictionary) return nullptr;
    // Words reach us as UTF-8; a dictionary in another encoding would never match.
    const char* encoding = Hunspell_get_dic_encoding(dictionary.get());
    if (!encoding || std::string_view(encoding) != "UTF-8") return nullptr;
    return std::make_unique<HunspellLemmatizer>(std::move(dictionary));
}

// Both models are built once, on the first call, whatever language asks. Any base other than "en",
// including an empty one, gets the basic model.
const LexicalModel& lexicalModel(std::string_view languageCode) {
    static const auto english = makeEnglishLexicalModel();
    static const auto basic = makeBasicLexicalModel();
    return baseLanguage(languageCode) == "en" ? *english : *basic;
}

// English always gets the shared WordNet lemmatizer, and an empty base gets nullptr without
// touching the cache. The WordNet lemmatizer and the cache stay alive for the whole program, so
// the returned pointer never dangles.
const Lemmatizer* lemmatizer(std::string_view languageCode) {
    static const auto wordnet = makeWordNetLemmatizer();
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Lemmatizer>> stemmers;

    const std::string language = baseLanguage(languageCode);
    if (language == "en") return wordnet.get();
    if (language.empty()) return nullptr;
    // A dictionary is loaded once, the first time its language is asked for.
    std::lock_guard lock(mutex);
    auto it = stemmers.find(language);
    if (it == stemmers.end()) {
        std::unique_ptr<Lemmatizer> stemmer;
        if (auto files = findDictionary(language))
            stemmer = makeHunspellLemmatizer(files->first, files->second);
        // A null stemmer is stored as well, so a language without a usable dictionary is not
        // searched for again on each call.
        it = stemmers.emplace(language, std::move(stemmer)).first;
    }
    return it->second.get();
}

} // namespace platform::nl
