/*
 * Tests the linguistic tagger's lemma and language schemes: English and Spanish dictionary forms,
 * language detection with a locale fallback for short texts, what still works when an analysis
 * library is refused, orthography scripts, and stopping an enumeration early. The helpers build a
 * tagger for both schemes, can pin one language over the whole text, and collect each word token
 * with its tag. The fixture fixes the locale variables so that the fallback is predictable. A test
 * that needs another locale adds its own ScopedEnv, which is undone at the end of that test.
 */
#include <cstdlib>
#include <map>

#include "platform/foundation/LazyLibrary.h"
#include "platform/foundation/Sandbox.h"
#include "platform/naturallanguage/LexicalModel.h"
#include "platform/naturallanguage/NSLinguisticTagger.h"
#include "tests/support/PlatformTest.h"

namespace {

using platform::NSLinguisticTagger;
using platform::NSLinguisticTagSchemeLanguage;
using platform::NSLinguisticTagSchemeLemma;
using platform::NSOrthography;
using platform::TextRange;

// Only word tokens reach the block; "Dogs barked. Cats slept." gives four tokens, with the periods
// and spaces left out.
constexpr auto kWordsOnly =
    platform::NSLinguisticTaggerOmitPunctuation | platform::NSLinguisticTaggerOmitWhitespace;

// Each word of the text with its tag in `scheme` ("-" when untagged).
std::vector<std::pair<std::string, std::string>> tagsOf(const std::string& text,
                                                        const platform::NSLinguisticTagScheme& scheme,
                                                        std::optional<std::string> language = std::nullopt) {
    // Both schemes are enabled so that callers can enumerate either one; a tagger made without a
    // scheme yields untagged tokens for it, as the last test shows.
    NSLinguisticTagger tagger({NSLinguisticTagSchemeLemma, NSLinguisticTagSchemeLanguage},
                              platform::NSLinguisticTaggerOptionsNone);
    tagger.setString(text);
    // A pinned orthography over the full range decides the language, overriding detection and the
    // locale; the language-scheme test relies on this with "es".
    if (language)
        tagger.setOrthography_range(NSOrthography::defaultOrthographyForLanguage(*language),
                                    {0, text.size()});
    std::vector<std::pair<std::string, std::string>> out;
    tagger.enumerateTagsInRange_unit_scheme_options_usingBlock(
        {0, text.size()}, platform::NSLinguisticTaggerUnit::word, scheme, kWordsOnly,
        [&](const std::optional<std::string>& tag, TextRange r, bool&) {
            // The range is used as byte offsets into the UTF-8 string, so each token is cut out
            // with substr.
            out.emplace_back(text.substr(r.location, r.length), tag.value_or("-"));
        });
    return out;
}

// A word that appears more than once keeps the lemma of its last occurrence. Reading an absent
// word with operator[] gives "", so an expected "-" also proves that the word was tokenized.
std::map<std::string, std::string> lemmas(const std::string& text, std::optional<std::string> language = {}) {
    std::map<std::string, std::string> out;
    for (auto& [word, lemma] : tagsOf(text, NSLinguisticTagSchemeLemma, language))
        out[word] = lemma;
    return out;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before it is overwritten, because getenv's pointer may not
        // survive setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // If the variable did not exist before, it is unset rather than set to an empty value. name_
    // is only a pointer, so the name must outlive the object; string literals do.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Short texts are read in the locale's language: pin it.
class NSLinguisticTaggerTest : public quillora::test::PlatformTest {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are cleared for LANG to count.
    // Members are destroyed in reverse order, so LANG is restored first.
    ScopedEnv all_{"LC_ALL", nullptr}, messages_{"LC_MESSAGES", nullptr}, lang_{"LANG", "en_US.UTF-8"};
};

TEST_F(NSLinguisticTaggerTest, EnglishWordsGetTheirDictionaryForms) {
    auto l = lemmas("Running late, she ran past the geese while the children were running and singing; "
                    "the better plan is mine. Flumpiness 42");
    EXPECT_EQ(l["Running"], "run");
    EXPECT_EQ(l["ran"], "run");
    EXPECT_EQ(l["running"], "run");
    EXPECT_EQ(l["geese"], "goose");
    EXPECT_EQ(l["children"], "child");
    EXPECT_EQ(l["were"], "be");
    EXPECT_EQ(l["is"], "be");
    EXPECT_EQ(l["better"], "good");
    EXPECT_EQ(l["the"], "the");
    // "42" is still a word token; it simply gets no tag.
    EXPECT_EQ(l["Flumpiness"], "-"); // unknown word: no lemma
    EXPECT_EQ(l["42"], "-");

    // The class picks the base form: "saw" the verb is "see", the tool stays "saw".
    auto verb = lemmas("We saw the doctor yesterday.");
    auto noun = lemmas("He sharpened the old saw yesterday.");
    EXPECT_EQ(verb["saw"], "see");
    EXPECT_EQ(noun["saw"], "saw");
}

TEST_F(NSLinguisticTaggerTest, OtherLanguagesGetStemsWhereADictionaryIsInstalled) {
    auto es = lemmas("Estaba corriendo por el parque con mis perros", "es");
    EXPECT_EQ(es["corriendo"], "correr");
    EXPECT_EQ(es["perros"], "perro");

    // Detected rather than set: a Spanish paragraph is stemmed the same way.
    auto detected =
        lemmas("Mi hermana estaba corriendo por el parque con sus amigas cuando empez\xC3\xB3 a llover.");
    EXPECT_EQ(detected["corriendo"], "correr");

    // No dictionary for these: words stay, without lemmas, and nothing fails.
    for (const char* language : {"fr", "xx", ""}) {
        auto none =
            tagsOf("Nous avons mang\xC3\xA9 des pommes", NSLinguisticTagSchemeLemma, std::string(language));
        ASSERT_EQ(none.size(), 5u);
        for (auto& [word, lemma] : none)
            EXPECT_EQ(lemma, "-") << language << " " << word;
    }
    // Dictionary files that do not exist give a null lemmatizer and no exception.
    EXPECT_EQ(platform::nl::makeHunspellLemmatizer("/nonexistent/xx.aff", "/nonexistent/xx.dic"), nullptr);
}

TEST_F(NSLinguisticTaggerTest, DominantLanguageFallsBackToTheLocaleForShortTexts) {
    // This overrides the fixture's LANG for this test only.
    ScopedEnv lang("LANG", "de_DE.UTF-8");

    EXPECT_EQ(NSLinguisticTagger::dominantLanguageForString(
                  "The meeting went well and everyone agreed to finish the report by the end of next week."),
              "en");
    EXPECT_EQ(
        NSLinguisticTagger::dominantLanguageForString(
            "La reuni\xC3\xB3n sali\xC3\xB3 bien y todos acordaron terminar el informe antes del final de la "
            "pr\xC3\xB3xima semana."),
        "es");
    // "ok" is too short to detect, so the locale's language is returned.
    EXPECT_EQ(NSLinguisticTagger::dominantLanguageForString("ok"), "de");
    // Text with no letters gets no language at all, not the locale's.
    EXPECT_EQ(NSLinguisticTagger::dominantLanguageForString(" ...!? 42 \xF0\x9F\x98\x80"), std::nullopt);
    {
        // LC_ALL outranks LANG, and the C locale falls back to "en" even for Spanish "hola".
        ScopedEnv c("LC_ALL", "C");
        EXPECT_EQ(NSLinguisticTagger::dominantLanguageForString("hola"), "en");
    }

    // The language scheme tags every word with the language it is read in; an orthography wins.
    for (auto& [word, language] : tagsOf("ok then", NSLinguisticTagSchemeLanguage))
        EXPECT_EQ(language, "de") << word;
    // The pinned "es" orthography overrides the "de" locale for every word.
    for (auto& [word, language] : tagsOf("ok then", NSLinguisticTagSchemeLanguage, "es"))
        EXPECT_EQ(language, "es");
}

TEST_F(NSLinguisticTaggerTest, AMissingAnalysisLibraryLeavesItsFeatureOutAndTheRestWorking) {
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    const std::string spanish = "La reuni\xC3\xB3n sali\xC3\xB3 bien y todos acordaron terminar el informe "
                                "antes del final de la semana que viene.";
    struct Case {
        const char* missing; // the library refused, as where it is not installed; null for none
        bool stems;
        const char* language;
    };
    // Refusing Hunspell removes stemming, but detection still finds "es". Refusing CLD2 keeps
    // stemming, but the long Spanish text then falls back to the locale, "de".
    for (const Case& c : {Case{nullptr, true, "es"}, Case{QUILLORA_HUNSPELL_SONAME, false, "es"},
                          Case{QUILLORA_CLD2_SONAME, true, "de"}}) {
        SCOPED_TRACE(c.missing ? c.missing : "none missing");
        platform::resetSharedInstances(); // takes the refusal of the case before back
        if (c.missing) platform::LazyLibrary::refuseForTesting(c.missing, "not installed here");
        // The first case expects a stemmer, so the test assumes the Spanish dictionary is
        // installed at this path.
        auto stemmer = platform::nl::makeHunspellLemmatizer("/usr/share/hunspell/es_ES.aff",
                                                            "/usr/share/hunspell/es_ES.dic");
        EXPECT_EQ(stemmer != nullptr, c.stems);
        if (stemmer) {
            EXPECT_EQ(stemmer->lemma("corriendo", platform::nl::LexicalClass::verb), "correr");
        }
        EXPECT_EQ(NSLinguisticTagger::dominantLanguageForString(spanish), c.language);
    }
}

TEST_F(NSLinguisticTaggerTest, OrthographiesAndEnumerationLimits) {
    EXPECT_EQ(NSOrthography::defaultOrthographyForLanguage("en").dominantScript(), "Latn");
    EXPECT_EQ(NSOrthography::defaultOrthographyForLanguage("zh-Hant").dominantScript(), "Hant");
    EXPECT_EQ(NSOrthography::defaultOrthographyForLanguage("ar").dominantScript(), "Arab");
    EXPECT_EQ(NSOrthography::defaultOrthographyForLanguage("hi").dominantLanguage(), "hi");
    // An unrecognized language gets the "Zyyy" script instead of failing.
    EXPECT_EQ(NSOrthography::defaultOrthographyForLanguage("not a language").dominantScript(), "Zyyy");

    NSLinguisticTagger tagger({NSLinguisticTagSchemeLemma}, platform::NSLinguisticTaggerOptionsNone);
    const std::string text = "Dogs barked. Cats slept.";
    tagger.setString(text);
    std::vector<std::string> seen;
    tagger.enumerateTagsInRange_unit_scheme_options_usingBlock(
        {0, text.size()}, platform::NSLinguisticTaggerUnit::word, NSLinguisticTagSchemeLemma, kWordsOnly,
        [&](const std::optional<std::string>& tag, TextRange, bool& stop) {
            seen.push_back(tag.value_or("-"));
            // Setting stop on the third tag ends the enumeration, so "slept" is never reached.
            // Lemmas are lowercase, as "Dogs" gives "dog".
            stop = seen.size() == 3;
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"dog", "bark", "cat"}));

    // A scheme the tagger was not made for yields tokens without tags.
    seen.clear();
    tagger.enumerateTagsInRange_unit_scheme_options_usingBlock(
        {0, text.size()}, platform::NSLinguisticTaggerUnit::word, NSLinguisticTagSchemeLanguage, kWordsOnly,
        [&](const std::optional<std::string>& tag, TextRange, bool&) { seen.push_back(tag.value_or("-")); });
    // The four word tokens still arrive, but none is tagged, since this tagger was made only for
    // the lemma scheme.
    EXPECT_EQ(seen, (std::vector<std::string>(4, "-")));
}

} // namespace
