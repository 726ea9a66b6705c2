// The recognizer favours every command the three dictation screens turn into a symbol.

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "dictation/VoiceCommands.h"
#include "platform/speech/PhraseModel.h"

namespace {

// A spoken form as the recognizer hears it: lower case, the circles in two words.
std::string asHeard(std::string spoken) {
    std::transform(spoken.begin(), spoken.end(), spoken.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::map<std::string, std::string> split{
        {"redcircle", "red circle"}, {"bluecircle", "blue circle"}, {"blackcircle", "black circle"}};
    if (auto s = split.find(spoken); s != split.end()) return s->second;
    return spoken;
}

} // namespace

// A command added to a screen's table without the phrase model would be heard only where the
// general model happens to prefer it.
TEST(VoiceCommandsTest, EveryScreensCommandIsAPhraseTheRecognizerFavours) {
    const auto& phrases = platform::PhraseModel::commandPhrases();
    for (const auto* table :
         {&quillora::mainVoiceCommands(), &quillora::notesVoiceCommands(), &quillora::recipeVoiceCommands()})
        for (const auto& step : table->steps)
            EXPECT_NE(std::find(phrases.begin(), phrases.end(), asHeard(step.spoken)), phrases.end())
                << step.spoken;
}
