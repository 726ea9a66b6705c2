#pragma once
// A small language model of the phrases people say to the dictation screens most deliberately:
// their voice commands and the spoken punctuation. The recognizer interpolates it with the general
// model, so that "red circle" said to a screen is heard as that rather than as "radical" or "grand
// central", which the general model alone prefers; ordinary speech is scored as before but for a
// constant share.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class PhraseModel {
public:
    // The phrases, as the recognizer hears them, lower case: words of its dictionary, or of
    // extraWords().
    static const std::vector<std::string>& commandPhrases();
    // The phrases' words that the dictionary lacks (it splits them: "push pin"), with their
    // pronunciations, for the dictionary the decoder reads. Heard as one word, as the screens write
    // them, they are heard more often than their two halves.
    static const std::vector<std::pair<std::string, std::string>>& extraWords();
    // What the general model's share of the interpolation leaves to the phrases: measured over the
    // commands said alone, first, last and mid-phrase by three voices, a tenth hears as many as a
    // half does, and read speech is heard word for word as without it.
    static constexpr float kPhraseWeight = 0.1f;
    // The phrases' share after a word that is none of theirs, of what they have after a sentence's
    // start or a word of theirs. Without it a command's first word, "milk", was as likely after
    // any word: "buy milk" was heard as "by milk", the two sounding alike, whatever the phrases'
    // weight (a billionth of it still did). Measured over the table of commands, voices and
    // places, every command stays heard at least as often as with the words added to the general
    // model.
    static constexpr double kAfterOtherWords = 0.002;

    // A bigram model of `phrases` (blank-separated words) in the ARPA text format, each phrase a
    // sentence of its own: unigram and bigram estimates with absolute discounting, the probability
    // mass held back from each history given to the unigrams not seen after it. A word the phrases
    // lack is not in it: they never predict it, and after it, a history the library reads as none,
    // their unigrams hold kAfterOtherWords in all; each of their own histories' back-off makes up
    // that scaling.
    static std::string arpa(const std::vector<std::string>& phrases);
};

} // namespace platform
