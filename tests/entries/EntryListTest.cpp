/*
 * Opening an entry list with a transcript puts it at row 0 and writes the whole list back to that
 * list's property-list file. The test fixture's openList, writeList and listFile drive the screen
 * and read the file. Edits follow a fixed path: the detail screen hands text back to its source
 * entry, a swipe delete writes at once, and editing-mode deletes are written only when the mode
 * switches off. Under the search filter, rows map back to entry positions. A file that cannot be
 * read is renamed aside rather than overwritten.
 */
#include <algorithm>
#include <filesystem>

#include "platform/foundation/Console.h"
#include "tests/entries/EntryTestSupport.h"
#include "tests/support/DamagedPreferences.h"
#include "tests/support/WorkMeter.h"

namespace quillora::test {

using namespace platform;
using Rows = std::vector<std::string>;
using quillora::test::asciiObject;
using quillora::test::binaryPlist;
using quillora::test::objectHead;

TEST_F(EntryTest, SavesInsertTheTranscriptAtRowZeroAndWriteTheWholeListAsAPropertyList) {
    // With no file yet, the transcript is followed by the three default rows Item1 to Item3.
    auto list = openList("Hello world\nsecond line 🍎");
    Rows first{"Hello world\nsecond line 🍎", "Item1", "Item2", "Item3"};
    EXPECT_EQ(list->data, first);
    EXPECT_EQ(listFile(), first);
    std::string xml = readFile(documents("notes.txt"));
    // The file is an XML property list beginning with its declaration and holding an array.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    EXPECT_NE(xml.find("<array>"), std::string::npos);
    auto table = list->table.lock();
    // The save shows as exactly one insert animated from the top, with row 0 selected.
    ASSERT_EQ(table->updates().size(), 1u);
    EXPECT_EQ(table->updates()[0].kind, UITableView::Update::Kind::Insert);
    EXPECT_EQ(table->updates()[0].animation, UITableViewRowAnimation::Top);
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 0}));
    EXPECT_TRUE(consoleHas("FILEURL"));
    EXPECT_TRUE(consoleHas("in Note function"));
    EXPECT_FALSE(list->transcribe);
    EXPECT_EQ(list->title(), "DidovIvave");
    EXPECT_TRUE(list->searchBar.lock()->isHidden());

    // A later save lands on top of what the file holds; the same text twice gives two rows.
    nav->popViewControllerAnimated(false);
    auto again = openList("Hello world\nsecond line 🍎");
    Rows second = first;
    // Opening again puts the same text above the four saved rows: five rows, the first two
    // identical.
    second.insert(second.begin(), first[0]);
    EXPECT_EQ(listFile(), second);
    EXPECT_EQ(rowTexts(*again->table.lock()).front(), first[0]);
    auto cell = again->table.lock()->visibleCells().at(1);
    EXPECT_EQ(cell->detailTextLabel()->text(), "Daily Notes");
    EXPECT_EQ(cell->frame().height(), 100);
}

TEST_F(EntryTest, AnEmptyTranscriptOrAnEmptyFileAddsNothing) {
    // An empty transcript shows the default rows but writes no file.
    auto list = openList("");
    EXPECT_EQ(list->data, (Rows{"Item1", "Item2", "Item3"}));
    EXPECT_FALSE(std::filesystem::exists(documents("notes.txt")));
    nav->popViewControllerAnimated(false);

    // An existing but empty list loads as no rows; the defaults appear only when no file exists.
    writeList({});
    auto empty = openList("");
    EXPECT_TRUE(empty->data.empty());
    EXPECT_EQ(empty->table.lock()->numberOfRowsInSection(0), 0);

    // Adding while the table is being edited adds no row.
    empty->setEditing_animated(true, false);
    // While editing, addNote ignores the pending transcribeText.
    empty->transribeText = "late";
    empty->addNote();
    EXPECT_TRUE(empty->data.empty());
}

TEST_F(EntryTest, TheConsoleShowsTheLoadedListOnOneLineWithQuotesAndLineBreaksEscaped) {
    // Each case gives the rows and the console line expected for them. Quotes and line breaks are
    // escaped, and other characters, including emoji, are printed as they are.
    const std::vector<std::pair<Rows, std::string>> cases{
        {{}, "[]"},
        {{"one"}, R"(["one"])"},
        {{"say \"hi\"\nthen go", "", "\"", "📌 ünï\n\n"}, R"(["say \"hi\"\nthen go", "", "\"", "📌 ünï\n\n"])"},
    };
    for (const auto& [rows, line] : cases) {
        SCOPED_TRACE(line);
        writeList(rows);
        platform::console().clearCaptured();
        auto list = openList("");
        const auto lines = platform::console().capturedLines();
        // The list is printed on the line right after this marker line.
        auto loaded = std::find(lines.begin(), lines.end(), "data that is going to be loaded ");
        ASSERT_NE(loaded, lines.end());
        ASSERT_NE(loaded + 1, lines.end());
        EXPECT_EQ(loaded[1], line);
        nav->popViewControllerAnimated(false);
    }
}

// A small binary list whose 8,000 rows share three texts of 2,000 characters reads into 16 MB,
// about what reading its file may take: the screen that shows it builds nothing as large again
// (the console line of the whole list is left out), and shows every row.
TEST_F(EntryTest, AListWhoseRowsShareLongTextsIsShownWithinWhatReadingItsFileMayTake) {
    std::string refs;
    // Row i refers to object 1 + i % 3. Row 7999 gives 7999 % 3 = 1, so object 2, the 'b' text.
    for (int i = 0; i < 8000; ++i)
        refs += static_cast<char>(1 + i % 3);
    // Object 0 is the list itself: its header followed by its 8000 one-byte references.
    std::vector<std::string> objects{objectHead(0xA, 8000) + refs};
    for (char c : {'a', 'b', 'c'})
        objects.push_back(asciiObject(std::string(2000, c)));
    const std::string bytes = binaryPlist(objects);
    std::filesystem::create_directories(Sandbox::documents());
    {
        std::ofstream out(documents("notes.txt"), std::ios::binary);
        out << bytes;
    }
    platform::console().clearCaptured();
    auto list = openList("");
    EXPECT_EQ(list->data.size(), 8000u);
    EXPECT_EQ(list->data[7999], std::string(2000, 'b'));
    EXPECT_TRUE(
        platform::console().contains("(the list's 8000 entries are not printed: a copy of them would take "
                                     "more memory than reading their file may)"));
    // Measured the second time: the fonts the first showing read stay out of the figure.
    nav->popViewControllerAnimated(false);
    list.reset();
    platform::console().clearCaptured();
    // childPeak reports the peak memory of openList on the second opening.
    const std::size_t peak = childPeak([&] { openList(""); });
    // The sanitizers' allocators give each long text a large red zone and a shadow: under them
    // the same rows take about twice what they take in the program.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr std::size_t kShadow = 2;
#else
    constexpr std::size_t kShadow = 1;
#endif
    // The bound is kShadow times the read cost plus 8 MiB (8 << 20 = 8,388,608 bytes) of headroom.
    EXPECT_LT(peak, kShadow * (kReadCostFactor * bytes.size() + kReadCostAllowance) + (std::size_t(8) << 20));
}

TEST_F(EntryTest, TheDetailScreenHandsItsTextBackToTheRowItWasOpenedFrom) {
    writeList({"alpha", "beta", "gamma"});
    auto list = openList("");
    auto table = list->table.lock();
    ASSERT_TRUE(table->userTapRow({0, 1}));
    auto detail = std::dynamic_pointer_cast<DetailVCTableView>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->textView->text(), "beta");
    // selectedRow records the entry that was opened, and the detail's text is the row's text.
    EXPECT_EQ(list->selectedRow, 1);
    EXPECT_TRUE(consoleHas("beta"));

    detail->textView->setText("beta, edited");
    nav->popViewControllerAnimated(true);
    // Popping writes the edited text over row 1 and resets selectedRow to -1.
    EXPECT_EQ(listFile(), (Rows{"alpha", "beta, edited", "gamma"}));
    EXPECT_EQ(list->selectedRow, -1);

    ASSERT_TRUE(table->userTapRow({0, 0}));
    // Handing back an empty text removes the row: "alpha" goes.
    std::dynamic_pointer_cast<DetailVCTableView>(nav->topViewController())->textView->setText("");
    nav->popViewControllerAnimated(true);
    EXPECT_EQ(listFile(), (Rows{"beta, edited", "gamma"}));
    EXPECT_EQ(rowTexts(*table), (Rows{"beta, edited", "gamma"}));

    // Coming back from the PDF browser changes nothing.
    auto before = readFile(documents("notes.txt"));
    ASSERT_TRUE(std::dynamic_pointer_cast<UIButton>(list->outletNamed("PDFButton"))->tap());
    EXPECT_EQ(nav->topViewController()->className(), "WebViewController_Center");
    nav->popViewControllerAnimated(true);
    EXPECT_EQ(readFile(documents("notes.txt")), before);
}

TEST_F(EntryTest, SwipeDeletesWriteAtOnceEditingModeDeletesWhenTheModeSwitches) {
    writeList({"a", "b", "c", "d"});
    auto list = openList("");
    auto table = list->table.lock();
    auto swipe = table->userSwipeRow({0, 1});
    ASSERT_TRUE(swipe);
    // Delete at the row's edge, the row's PDF beside it.
    ASSERT_EQ(swipe->actions().size(), 2u);
    EXPECT_EQ(swipe->actions()[0]->style(), UIContextualActionStyle::Destructive);
    EXPECT_EQ(swipe->actions()[0]->title(), "");
    EXPECT_EQ(swipe->actions()[1]->style(), UIContextualActionStyle::Normal);
    EXPECT_EQ(swipe->actions()[1]->image->name(), "PDF.jpg");
    ASSERT_TRUE(table->userPressSwipeAction(0));
    EXPECT_EQ(listFile(), (Rows{"a", "c", "d"}));
    EXPECT_EQ(table->updates().back().animation, UITableViewRowAnimation::Fade);
    EXPECT_FALSE(table->swipedRow());

    list->editButtonItem()->press();
    EXPECT_TRUE(table->isEditing());
    ASSERT_TRUE(table->userDeleteRowInEditingMode({0, 0}));
    EXPECT_EQ(list->data, (Rows{"c", "d"}));
    // A delete in editing mode changes data at once, but the file keeps "a" until editing ends.
    EXPECT_EQ(listFile(), (Rows{"a", "c", "d"}));
    list->editButtonItem()->press();
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(listFile(), (Rows{"c", "d"}));
}

TEST_F(EntryTest, TheThreeListsKeepToTheirOwnFilesAndLooks) {
    auto main = openList("main text");
    auto notes = openList<NotesVCTableView>("notes text", "NVCTV");
    auto recipe = openList<RecipeVCTabelView>("recipe text", "RVCTV");
    EXPECT_EQ(listFile("notes.txt")->front(), "main text");
    EXPECT_EQ(listFile("notesNVC.txt")->front(), "notes text");
    EXPECT_EQ(listFile("notesRVC.txt")->front(), "recipe text");
    // The main list holds its transcript plus the three default rows; the other screens' files are
    // separate.
    EXPECT_EQ(listFile("notes.txt")->size(), 4u);
    EXPECT_EQ(notes->title(), "DidovIvave-I");
    EXPECT_EQ(recipe->title(), "Daily Notes-II");
    EXPECT_EQ(recipe->table.lock()->visibleCells().at(0)->detailTextLabel()->text(), "Daily Note-II");

    ASSERT_TRUE(recipe->table.lock()->userTapRow({0, 0}));
    EXPECT_EQ(nav->topViewController()->className(), "DetailRecipeVCTableView");
    nav->popViewControllerAnimated(false);
    // Returning unchanged from the recipe detail leaves its file's first row as it was.
    EXPECT_EQ(listFile("notesRVC.txt")->front(), "recipe text");
}

TEST_F(EntryTest, AListFileThatCannotBeReadIsMovedAsideNeverOverwritten) {
    std::ofstream(documents("notes.txt")) << "not a property list \x01\x02";
    auto list = openList("fresh");
    EXPECT_EQ(readFile(documents("notes.txt.unreadable")), "not a property list \x01\x02");
    // Because the list existed, only the fresh transcript is written, with no default rows.
    EXPECT_EQ(listFile(), (Rows{"fresh"})) << "no stand-in rows: the list existed";
    EXPECT_TRUE(
        consoleHas("entry list could not be read (it is not a property list, or is cut short), moved to " +
                   documents("notes.txt.unreadable")));
    nav->popViewControllerAnimated(false);

    // An array with a non-string element is not a list of entries either; the first copy stays.
    std::ofstream(documents("notes.txt"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
           "<array><string>a</string><integer>3</integer></array></plist>";
    auto second = openList("");
    EXPECT_FALSE(second->entryFilter->entryCollection->entries);
    // A second unreadable file takes the suffix -2, so the first copy is never replaced.
    EXPECT_TRUE(std::filesystem::exists(documents("notes.txt.unreadable-2")));
    EXPECT_EQ(readFile(documents("notes.txt.unreadable")), "not a property list \x01\x02");
}

TEST_F(EntryTest, UnderTheSearchFilterRowsMapToTheirEntries) {
    writeList({"the cat sleeps", "buy milk", "two cats play", "buy milk"});
    auto list = openList("");
    auto table = list->table.lock();
    auto bar = list->searchBar.lock();
    bar->setText(std::string("Cat"));
    list->searchBarSearchButtonClicked(*bar);
    ASSERT_TRUE(list->isfilterenabled);
    // The search is case-insensitive: "Cat" keeps entries 0 and 2.
    EXPECT_EQ(rowTexts(*table), (Rows{"the cat sleeps", "two cats play"}));

    // The hand-back replaces the entry that was shown, not the row of the same number in `data`.
    ASSERT_TRUE(table->userTapRow({0, 1}));
    // Filtered row 1 opens entry 2, so its index is stored instead of the row number.
    EXPECT_EQ(list->selectedRow, 2);
    std::dynamic_pointer_cast<DetailVCTableView>(nav->topViewController())->textView->setText("two dogs");
    nav->popViewControllerAnimated(true);
    EXPECT_FALSE(list->isfilterenabled);
    EXPECT_EQ(listFile(), (Rows{"the cat sleeps", "buy milk", "two dogs", "buy milk"}));

    // A delete made while filtering is kept in the list and its file.
    bar->setText(std::string("milk"));
    list->searchBarSearchButtonClicked(*bar);
    EXPECT_EQ(rowTexts(*table), (Rows{"buy milk", "buy milk"}));
    ASSERT_TRUE(table->userSwipeRow({0, 1}));
    ASSERT_TRUE(table->userPressSwipeAction(0));
    // Filtered row 1 is the second "buy milk", entry 3; that entry goes, and entry 1 stays.
    EXPECT_EQ(listFile(), (Rows{"the cat sleeps", "buy milk", "two dogs"}));
    EXPECT_EQ(rowTexts(*table), (Rows{"buy milk"}));

    // An empty search turns the filter off.
    bar->setText(std::string());
    list->searchBarSearchButtonClicked(*bar);
    EXPECT_FALSE(list->isfilterenabled);
    EXPECT_TRUE(consoleHas("no data "));
    // With the filter off, all three remaining entries show again.
    EXPECT_EQ(rowTexts(*table).size(), 3u);
}

TEST_F(EntryTest, NotesListIgnoresEditingDeletesAndRecipeListEditingWhileFiltering) {
    writeList({"one cat", "two cats"}, "notesNVC.txt");
    writeList({"one cat", "two cats"}, "notesRVC.txt");
    auto notes = openList<NotesVCTableView>("", "NVCTV");
    auto bar = notes->searchBar.lock();
    bar->setText(std::string("cat"));
    notes->searchBarSearchButtonClicked(*bar);
    notes->setEditing_animated(true, false);
    ASSERT_TRUE(notes->table.lock()->userDeleteRowInEditingMode({0, 0}));
    // On the notes list, an editing delete under the filter changes neither the filtered rows nor
    // data.
    EXPECT_EQ(notes->entryFilter->filteredEntries.size(), 2u);
    EXPECT_EQ(notes->data.size(), 2u);
    nav->popViewControllerAnimated(false);

    auto recipe = openList<RecipeVCTabelView>("", "RVCTV");
    auto rbar = recipe->searchBar.lock();
    rbar->setText(std::string("cat"));
    recipe->searchBarSearchButtonClicked(*rbar);
    recipe->setEditing_animated(true, false);
    // The recipe list refuses editing mode while a filter is on, on both the screen and its table.
    EXPECT_FALSE(recipe->isEditing());
    EXPECT_FALSE(recipe->table.lock()->isEditing());
}

} // namespace quillora::test
