// The editor sheet in the window, used with the mouse and the keys: words typed there and not yet
// saved when the program is ended are in the list and the preferences after it has gone, and on
// the screens with the keyboard overlay, closing the editor leaves the screen a script finds.
#include <signal.h>

#include <sstream>

#include "tests/support/WindowManagerMessages.h"
#include "tests/window/WindowTest.h"

namespace {

class EditorSheetWindowTest : public WindowTest {
protected:
    // The stored preferences of a data folder.
    static std::string preferences(const std::filesystem::path& appHome) {
        return readFile(appHome / "Library" / "Preferences" / "com.quillora.app.plist");
    }
    // Every file under the program's data folder, one after another, to find typed words in.
    std::string storedText() const {
        std::string stored;
        for (const auto& [name, content] : filesIn(home / "app"))
            stored += content;
        return stored;
    }
};

// The third of the screens' segmented control at `index`, where a person clicks to switch to it.
platform::CGRect segmentOf(const platform::CGRect& bar, int index) {
    return platform::CGRect{bar.minX() + bar.width() * index / 3, bar.minY(), bar.width() / 3, bar.height()};
}

std::string centre(const platform::CGRect& r) {
    std::ostringstream out;
    out << r.midX() << " " << r.midY();
    return out.str();
}

} // namespace

// Dictated, then edited in the sheet a click on the transcript opens, and ended while the sheet is
// up: by the desktop's signal or by the window system destroying the window.
TEST_F(EditorSheetWindowTest, WordsTypedInTheOpenEditorAreSavedWhenTheProgramIsEnded) {
    struct Case {
        const char* name;
        std::function<bool(ChildProcess&, const std::string&)> end;
    };
    const Case cases[] = {
        {"signal", [](ChildProcess& app, const std::string&) { return kill(app.pid(), SIGTERM) == 0; }},
        {"destroyed",
         [&](ChildProcess&, const std::string& id) {
             return xdotool({"windowclose", id}).has_value();
         }},
    };
    Controls controls;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto appHome = home / c.name;
        ChildProcess app;
        std::string id;
        std::pair<int, int> size;
        ASSERT_NO_FATAL_FAILURE(startDictating(app, appHome, controls, id, size));
        clickAndSettle(id, size, controls.recordButton);
        ASSERT_GT(controls.editorText.width(), 0) << "the editor sheet was not laid out";
        clickAndSettle(id, size, controls.transcript, 0.9, 0.05);
        // The editor takes the keys as it opens: no click on its text first.
        ASSERT_TRUE(x_->waitUntilStill(id));
        andSettle(id, [&] { ASSERT_TRUE(x_->type(" typed by hand")); });

        ASSERT_TRUE(c.end(app, id));
        const auto rows = expectEndedThroughItsSaves(app.wait(kHangLimit), appHome);
        if (rows.empty()) return;
        const std::string& row = rows.front();
        const auto typed = row.find(" typed by hand");
        ASSERT_NE(typed, std::string::npos) << "the typed words are in the list: " << row;
        EXPECT_EQ(row.find(" typed by hand", typed + 1), std::string::npos) << row;
        EXPECT_GE(typed, 5u) << "after the dictated clip: " << row;
        EXPECT_NE(preferences(appHome).find("<string>" + row + "</string>"), std::string::npos)
            << "the edited transcript is stored: " << preferences(appHome);
    }
}

// The route of the scripts on the notes and recipe screens: a click on the transcript opens the
// editor (and the keyboard overlay), typing goes into the editor, Save or Cancel closes it. The
// window then shows what the script's screen shows, the overlay gone, and a click on the record
// button starts a run.
TEST_F(EditorSheetWindowTest, AfterTheEditorTheWindowShowsTheScriptsScreenAndTheRecordButtonTakesTheClick) {
    const auto found = places("frame segmentcontrol\nsegment segmentcontrol Notes\nwait 1\nplace Clipboard\n"
                              "place recordButton\nfocus Clipboard\nwait 1\nplace Editor\nplace Save\n"
                              "place Cancel\n");
    ASSERT_EQ(found.size(), 6u) << "places found: " << found.size();
    const auto& bar = found.at("frame segmentcontrol");
    const auto segment = [&](int index) { return segmentOf(bar, index); };
    // The recipe screen lays out its transcript, record button and editor as the notes screen does.
    struct Route {
        const char* picture;
        int segment;
        const char* close;
    };
    const Route routes[] = {{"notes-saved", 1, "Save"}, {"recipe-cancelled", 2, "Cancel"}};
    std::string script = "scripted\nmicrophone silence\n";
    for (const auto& r : routes)
        script += std::string("tap ") + centre(segment(r.segment)) + "\nwait 1\ntap " +
                  centre(found.at("Clipboard")) + "\ntype Editor \"Typed.\"\npress " + r.close +
                  "\nwait 1\npicture " + r.picture +
                  "\ntap recordButton\nwait 1\ntap recordButton\nwait 3\npicture " + r.picture + "-stopped\n";

    ChildProcess app = launch(home / "app", "silence");
    ASSERT_GT(app.pid(), 0);
    const std::string id = window("Quillora");
    ASSERT_FALSE(id.empty()) << "no window titled Quillora appeared: " << readFile(home / "app.log");
    const auto size = windowSize(id);
    drawScreens(script, size.first, size.second);
    waitForFirstScreen(id);
    for (const auto& r : routes) {
        SCOPED_TRACE(r.picture);
        clickAndSettle(id, size, segment(r.segment));
        clickAndSettle(id, size, found.at("Clipboard"));
        // The editor has the keys already: the click only puts the caret where the script types, and
        // may change nothing that shows.
        click(id, size, found.at("Editor"), 0.5, 0.3);
        ASSERT_TRUE(x_->waitUntilStill(id));
        andSettle(id, [&] { ASSERT_TRUE(x_->type("Typed.")); });
        click(id, size, found.at(r.close));
        const auto comparison = waitForPicture(id, home / (std::string(r.picture) + ".png"));
        EXPECT_TRUE(comparison.matches) << comparison.message;

        const std::size_t ticks = printed("Timer running");
        click(id, size, found.at("recordButton"));
        EXPECT_TRUE(waitForPrinted("Timer running", ticks)) << "the click started no run";
        // The stop shows for a moment (a progress alert, the button held back) and leaves the screen
        // as the script's: on a busy machine the moment may fall between two looks at the window.
        click(id, size, found.at("recordButton"));
        const auto stopped = waitForPicture(id, home / (std::string(r.picture) + "-stopped.png"));
        EXPECT_TRUE(stopped.matches) << "after the stop: " << stopped.message;
        ASSERT_TRUE(x_->waitUntilStill(id));
    }
    ASSERT_TRUE(quillora::test::sendCloseRequest(display_, std::stoul(id)));
    EXPECT_EQ(app.wait(kHangLimit), 0) << readFile(home / "app.log");
}

// The editor a click on the first screen's transcript opens takes the keys at once, with no click
// on its text; Escape with the typed words asks first, and Escape on the question keeps them for
// the editor's Save.
TEST_F(EditorSheetWindowTest, TheEditorTakesTheKeysAsItOpensAndEscapeAsksBeforeDroppingThem) {
    ChildProcess app;
    Controls controls;
    std::string id;
    std::pair<int, int> size;
    ASSERT_NO_FATAL_FAILURE(openFirstScreen(app, home / "app", controls, id, size));
    ASSERT_GT(controls.editorSave.width(), 0) << "the editor sheet was not laid out";
    clickAndSettle(id, size, controls.transcript, 0.9, 0.05);
    ASSERT_TRUE(x_->waitUntilStill(id));
    andSettle(id, [&] { ASSERT_TRUE(x_->type("Typed at once.")); });
    ASSERT_TRUE(x_->waitUntilStill(id));
    const auto editing = home / "editing.png";
    ASSERT_TRUE(x_->capture(id, editing));
    andSettle(id, [&] { ASSERT_TRUE(x_->key("Escape")); });
    ASSERT_TRUE(x_->waitUntilStill(id));
    // The question's cancel keeps editing: the editor as it was.
    ASSERT_TRUE(x_->key("Escape"));
    const auto comparison = waitForPicture(id, editing);
    EXPECT_TRUE(comparison.matches) << "the editor with the typed words: " << comparison.message;
    clickAndSettle(id, size, controls.editorSave);

    ASSERT_TRUE(quillora::test::sendCloseRequest(display_, std::stoul(id)));
    EXPECT_EQ(app.wait(kHangLimit), 0) << readFile(home / "app.log");
    EXPECT_NE(preferences(home / "app").find("Typed at once."), std::string::npos)
        << "the typed words are stored: " << preferences(home / "app");
}

// On the screens with the keyboard overlay too, the editor the pencil (or, with no words yet, a
// touch on the transcript) opens takes the keys at once, and what is typed there, not an older copy
// of the transcript, is what its Save keeps.
TEST_F(EditorSheetWindowTest, ThePencilsEditorTakesTheKeysAtOnceOnTheOverlayScreens) {
    struct Screen {
        const char* name;
        int segment;
        const char* typed;
    };
    const Screen screens[] = {{"Notes", 1, " notes typed at once"}, {"Recipe", 2, " recipe typed at once"}};
    std::string script = "scripted\nmicrophone silence\nframe segmentcontrol\nplace recordButton\n";
    for (const auto& s : screens)
        script +=
            std::string("segment segmentcontrol ") + s.name +
            "\nwait 1\ntap recordButton\nfinal Words\ntap recordButton\nwait 2\nplace EditIndicatorButton\n"
            "tap EditIndicatorButton\nwait 1\nplace Save\npress Save\nwait 1\n";
    const auto found = places(script);
    ASSERT_EQ(found.size(), 4u) << "places found: " << found.size();
    const auto& bar = found.at("frame segmentcontrol");

    ChildProcess app;
    Controls controls;
    std::string id;
    std::pair<int, int> size;
    ASSERT_NO_FATAL_FAILURE(openFirstScreen(app, home / "app", controls, id, size));
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        clickAndSettle(id, size, segmentOf(bar, s.segment));
        const std::size_t tasks = printed("start recodring again ");
        click(id, size, found.at("recordButton"));
        ASSERT_TRUE(waitForPrinted("start recodring again ", tasks)) << "the clip never ended a task";
        clickAndSettle(id, size, found.at("recordButton"));
        ASSERT_TRUE(x_->waitUntilStill(id));
        clickAndSettle(id, size, found.at("EditIndicatorButton"));
        ASSERT_TRUE(x_->waitUntilStill(id));
        andSettle(id, [&] { ASSERT_TRUE(x_->type(s.typed)); });
        clickAndSettle(id, size, found.at("Save"));
        ASSERT_TRUE(x_->waitUntilStill(id));
    }
    ASSERT_TRUE(quillora::test::sendCloseRequest(display_, std::stoul(id)));
    EXPECT_EQ(app.wait(kHangLimit), 0) << readFile(home / "app.log");
    // The notes screen's words are in its list, kept as the switch left it; the recipe screen's in
    // the stored transcript.
    const std::string stored = storedText();
    for (const auto& s : screens)
        EXPECT_NE(stored.find(s.typed), std::string::npos) << "the typed words are stored";
}

// A click on the transcript of a screen with the keyboard overlay opens the editor, and keys typed
// straight after it, before the editor has settled and after the overlay's time is over, all reach
// the editor in the order they were typed: its Save keeps each of them once.
TEST_F(EditorSheetWindowTest, KeysTypedStraightAfterTheTouchOnTheTranscriptAllReachTheEditor) {
    const auto found = places("frame segmentcontrol\nsegment segmentcontrol Notes\nwait 1\nplace Clipboard\n"
                              "focus Clipboard\nwait 1\nplace Save\n");
    ASSERT_EQ(found.size(), 3u) << "places found: " << found.size();
    const auto& bar = found.at("frame segmentcontrol");
    struct Route {
        const char* name;
        int segment;
        const char* atOnce;
        const char* later;
    };
    const Route routes[] = {{"Notes", 1, "quick brown fox", " jumps over"},
                            {"Recipe", 2, "lazy dogs", " at noon"}};

    ChildProcess app;
    Controls controls;
    std::string id;
    std::pair<int, int> size;
    ASSERT_NO_FATAL_FAILURE(openFirstScreen(app, home / "app", controls, id, size));
    for (const auto& r : routes) {
        SCOPED_TRACE(r.name);
        clickAndSettle(id, size, segmentOf(bar, r.segment));
        // No wait between the click and the keys: they follow the touch as a person's would.
        click(id, size, found.at("Clipboard"));
        ASSERT_TRUE(x_->type(r.atOnce));
        ASSERT_TRUE(x_->waitUntilStill(id));
        andSettle(id, [&] { ASSERT_TRUE(x_->type(r.later)); });
        clickAndSettle(id, size, found.at("Save"));
        ASSERT_TRUE(x_->waitUntilStill(id));
    }
    ASSERT_TRUE(quillora::test::sendCloseRequest(display_, std::stoul(id)));
    EXPECT_EQ(app.wait(kHangLimit), 0) << readFile(home / "app.log");
    const std::string stored = storedText();
    for (const auto& r : routes) {
        const std::string typed = std::string(r.atOnce) + r.later;
        EXPECT_NE(stored.find(typed), std::string::npos) << "every key, in order: " << typed;
    }
}
