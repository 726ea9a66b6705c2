/*
 * Tests the settings store: values persist across a simulated restart, writes are delayed and
 * merged on the run loop, out-of-range integers are handled, reads convert between kinds, and
 * damaged files are copied aside with an alert. Each test runs in the fixture's own sandbox.
 * Values are set on the shared store, then `runUntilIdle()` or `synchronize()` writes the file.
 * `restarted()` then drops the shared instance so the next one must read the file from disk.
 * Damaged input is checked by counting the `.corrupt-` copies that `asideFiles()` finds in the
 * preferences folder.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <sys/stat.h>

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "tests/support/DamagedPreferences.h"
#include "tests/support/PlatformTest.h"

using namespace platform;
using quillora::test::PlatformTest;
using quillora::test::writeFile;
namespace fs = std::filesystem;

namespace {
// The one file the store reads and writes; the fresh-store test checks that `filePath()` gives
// this path.
fs::path prefsFile() {
    return Sandbox::preferences() / "com.quillora.app.plist";
}

// Stands in for a relaunch: the new instance knows only what reached the file, so a change not yet
// written is gone.
std::shared_ptr<NSUserDefaults> restarted() {
    NSUserDefaults::resetStandardUserDefaults();
    return NSUserDefaults::standardUserDefaults();
}

// Lists bare file names, not paths; callers join them with `Sandbox::preferences()` before reading
// the bytes.
std::vector<std::string> asideFiles() {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(Sandbox::preferences())) {
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            out.push_back(e.path().filename());
    }
    return out;
}
} // namespace

class UserDefaultsTest : public PlatformTest {};

TEST_F(UserDefaultsTest, ValuesSurviveARestartOnceTheRunLoopHasSettledThem) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setInteger_forKey(-42, "count");
    defaults->setDouble_forKey(0.1, "speed");
    defaults->setBool_forKey(true, "firstLaunchDone");
    defaults->setObject_forKey("español <&> \"ok\"", "language");
    defaults->setObject_forKey(StringArray{"one", "", "three"}, "list");
    defaults->setObject_forKey(StringDictionary{{"a", "1"}, {"b", "two"}}, "map");
    defaults->setObject_forKey("gone", "removed");
    defaults->removeObjectForKey("removed");
    // A key is removed under the name it was stored as, what it cannot carry read as U+FFFD.
    defaults->setObject_forKey("gone too", "bell \x07");
    defaults->removeObjectForKey("bell \x07");
    // Nothing is written until the change has settled on the run loop; the write is then made
    // on a worker, which the loop waits for as outside work.
    EXPECT_FALSE(fs::exists(prefsFile()));
    // Running the loop only starts the write on a worker; `settleExternalWork()` then waits for
    // that worker, and without it the file check below could run before the write is done.
    runUntilIdle();
    ASSERT_TRUE(RunLoop::main().settleExternalWork());
    ASSERT_TRUE(fs::exists(prefsFile()));
    EXPECT_NE(NSFileManager::defaultManager().contentsAtPath(prefsFile())->find("<?xml"), std::string::npos);

    auto again = restarted();
    // A distinct instance proves the values below come from the file, not from memory.
    ASSERT_NE(again, defaults);
    EXPECT_EQ(again->integerForKey("count"), -42);
    EXPECT_EQ(again->doubleForKey("speed"), 0.1);
    EXPECT_TRUE(again->boolForKey("firstLaunchDone"));
    EXPECT_EQ(again->stringForKey("language"), "español <&> \"ok\"");
    EXPECT_EQ(again->arrayForKey("list"), (StringArray{"one", "", "three"}));
    EXPECT_EQ(again->dictionaryForKey("map"), (StringDictionary{{"a", "1"}, {"b", "two"}}));
    EXPECT_EQ(again->objectForKey("removed"), std::nullopt);
    // The removal made under the raw name also covers the stored name, in which the control
    // character became U+FFFD.
    EXPECT_EQ(again->objectForKey("bell \uFFFD"), std::nullopt);

    // A change not yet settled is lost by a crash, but synchronize() saves it at once.
    again->setInteger_forKey(7, "count");
    // `again` set 7 but nothing let the run loop write it, so the restart still reads -42.
    EXPECT_EQ(restarted()->integerForKey("count"), -42);
    // Gets the shared instance that the restart on the line above created.
    auto third = NSUserDefaults::standardUserDefaults();
    third->setInteger_forKey(8, "count");
    EXPECT_TRUE(third->synchronize());
    EXPECT_EQ(restarted()->integerForKey("count"), 8);
}

TEST_F(UserDefaultsTest, ManyChangesInOneTurnAreWrittenOnceAndUnknownEntriesAreKept) {
    // An entry of a kind the store does not hand out (a date) must survive our rewrites.
    writeFile(prefsFile(), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>when</key><date>2020-01-01T00:00:00Z</date><key>n</key><integer>1</integer></dict></plist>)");
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The date stays in the store's contents but `objectForKey` hands out nothing for it.
    EXPECT_EQ(defaults->objectForKey("when"), std::nullopt);
    for (int i = 0; i < 50; ++i)
        defaults->setInteger_forKey(i, "n");
    // Fifty changes in one turn leave one pending task, so the file is written once.
    EXPECT_EQ(RunLoop::main().pendingCount(), 1u);
    runUntilIdle();
    auto text = *NSFileManager::defaultManager().contentsAtPath(prefsFile());
    EXPECT_NE(text.find("<date>"), std::string::npos);
    EXPECT_EQ(restarted()->integerForKey("n"), 49);
    // A file with an unknown kind of entry is not damage, so nothing is logged.
    EXPECT_TRUE(takeConsole().empty());
}

TEST_F(UserDefaultsTest, IntegersPastTheLargestSignedOneAreWrittenBackAsTheyWereRead) {
    using quillora::test::asciiObject;
    using quillora::test::binaryPlist;
    // As the other writers store them: in XML as digits, in a binary list in their 128-bit form.
    auto int128 = [](bool negative) {
        // Marker 0x14 is a binary plist integer of 2^4 = 16 bytes, upper half first: a zero upper
        // half with all-ones lower is 2^64 - 1 = 18446744073709551615, and all ones is -1.
        return "\x14" + std::string(8, negative ? '\xFF' : '\0') + std::string(8, '\xFF');
    };
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>big</key><integer>18446744073709551615</integer><key>least</key><integer>-9223372036854775808</integer><key>above</key><integer>9223372036854775808</integer></dict></plist>)";
    struct Case {
        std::string what;
        std::string bytes;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases{
        {"XML",
         xml,
         {"<integer>18446744073709551615</integer>", "<integer>-9223372036854775808</integer>",
          "<integer>9223372036854775808</integer>"}},
        {"binary",
         binaryPlist(
             {"\xD2\x01\x02\x03\x04", asciiObject("big"), asciiObject("minus"), int128(false), int128(true)}),
         {"<integer>18446744073709551615</integer>", "<integer>-1</integer>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(prefsFile(), c.bytes);
        auto defaults = restarted();
        // 2^64 - 1 does not fit `NSInteger`, so the read clamps to its maximum, while the stored
        // value stays unchanged.
        EXPECT_EQ(defaults->integerForKey("big"), std::numeric_limits<NSInteger>::max());
        if (c.what == "XML") {
            EXPECT_EQ(defaults->integerForKey("least"), std::numeric_limits<NSInteger>::min());
        }
        // A real change forces a rewrite; the digits checked next show the big numbers went back
        // out as they were read, not clamped.
        defaults->setInteger_forKey(1, "n");
        ASSERT_TRUE(defaults->synchronize());
        const auto text = *NSFileManager::defaultManager().contentsAtPath(prefsFile());
        for (const auto& integer : c.written)
            EXPECT_NE(text.find(integer), std::string::npos) << integer << " in " << text;
        EXPECT_EQ(restarted()->integerForKey("big"), std::numeric_limits<NSInteger>::max());
    }
}

// An integer no 64 bits hold is damage, not another number: read as its low bits or clamped, a
// setting would come back as a value nobody stored.
TEST_F(UserDefaultsTest, IntegersThatSixtyFourBitsCannotHoldAreRefusedAsDamage) {
    using quillora::test::asciiObject;
    using quillora::test::binaryPlist;
    // Builds a 16-byte integer from an 8-byte upper half and an 8-byte lower half, read as signed
    // 128 bits.
    auto int128 = [](const std::string& upper, const std::string& lower) { return "\x14" + upper + lower; };
    const std::string ones(8, '\xFF'), zeros(8, '\0');
    const std::string belowLeast = "\x7F" + std::string(7, '\xFF'); // as signed 128 bits: -2^63 - 1
    auto binary = [&](const std::string& integer) {
        // A binary dictionary of one entry, key "n", whose value is the integer under test.
        return binaryPlist({"\xD1\x01\x02", asciiObject("n"), integer});
    };
    auto xml = [](const std::string& digits) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
               "version=\"1.0\"><dict><key>n</key><integer>" +
               digits + "</integer></dict></plist>";
    };
    struct Case {
        std::string what;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"binary, -2^63 - 1", binary(int128(ones, belowLeast))},
        {"binary, 2^64", binary(int128(std::string(7, '\0') + '\x01', zeros))},
        {"binary, -2^64", binary(int128(ones, zeros))},
        {"binary, 2^127 - 1", binary(int128("\x7F" + std::string(7, '\xFF'), ones))},
        {"XML, -2^63 - 1", xml("-9223372036854775809")},
        {"XML, -2^64", xml("-18446744073709551616")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The parser refuses the whole file rather than keep a wrapped or clamped number.
        const auto read = parsePlist(c.bytes);
        EXPECT_FALSE(read.root);
        EXPECT_EQ(read.why, "it is not a property list, or is cut short");
        // Emptying the folder makes the count below see only this case's copy.
        fs::remove_all(Sandbox::preferences());
        writeFile(prefsFile(), c.bytes);
        auto defaults = restarted();
        EXPECT_EQ(defaults->objectForKey("n"), std::nullopt);
        EXPECT_EQ(asideFiles().size(), 1u) << "kept aside";
        // Drains the console so the next case starts with none of this case's messages.
        takeConsole();
    }
    // Their neighbours within 64 bits are read as they are.
    for (const auto& [bytes, value] : std::vector<std::pair<std::string, NSInteger>>{
             {binary(int128(ones, "\x80" + std::string(7, '\0'))), std::numeric_limits<NSInteger>::min()},
             {binary(int128(ones, ones)), -1},
             {xml("-9223372036854775808"), std::numeric_limits<NSInteger>::min()}}) {
        // Upper all ones with lower 0x80 then zeros is -2^63, and all ones is -1; both fit, so
        // they read exactly.
        const auto read = parsePlist(bytes);
        ASSERT_TRUE(read.root) << read.why;
        EXPECT_EQ(std::get<PlistValue::Dictionary>(read.root->value).find("n")->value,
                  PlistValue{value}.value);
    }
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideAndNeverOverwritten) {
    for (const std::string& bad :
         {std::string("this is not a property list"),
          std::string(
              R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)"),
          std::string()}) {
        // The three files are plain garbage, a property list whose top is an array, and an empty
        // file.
        writeFile(prefsFile(), bad);
        auto defaults = restarted();
        EXPECT_EQ(defaults->objectForKey("anything"), std::nullopt);
        defaults->setBool_forKey(true, "fresh");
        runUntilIdle();
        // The store started empty, and its new value was written, so the bad file did not block
        // saving.
        EXPECT_TRUE(restarted()->boolForKey("fresh"));
        // Leaves only the aside copies in the folder, so the next case starts with no settings
        // file.
        fs::remove(prefsFile());
    }
    // Three bad files within the same second: each kept under its own name, content untouched.
    auto aside = asideFiles();
    // One copy per bad file, each under its own name, even when all three are made within the same
    // second.
    ASSERT_EQ(aside.size(), 3u);
    bool foundGarbage = false;
    for (const auto& name : aside) {
        foundGarbage |= NSFileManager::defaultManager().contentsAtPath(Sandbox::preferences() / name) ==
                        "this is not a property list";
    }
    EXPECT_TRUE(foundGarbage);
    auto lines = takeConsole();
    // One console line per damaged file.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("); kept aside as"), std::string::npos);
    EXPECT_NE(lines[0].find(".corrupt-"), std::string::npos);
}

TEST_F(UserDefaultsTest, ReadsConvertBetweenKindsAsThePlatformDoes) {
    auto d = NSUserDefaults::standardUserDefaults();
    d->setDouble_forKey(3.99, "double");
    d->setDouble_forKey(-2.5, "negative");
    d->setInteger_forKey(12, "int");
    d->setBool_forKey(true, "bool");
    d->setObject_forKey("  42.7 apples", "numeric");
    d->setObject_forKey("apples", "text");
    d->setObject_forKey("YES", "yes");
    d->setObject_forKey("0007", "padded");
    d->setObject_forKey("99999999999999999999999", "huge");
    d->setObject_forKey(StringArray{"a"}, "array");

    // A double becomes an integer by cutting toward zero: 3.99 gives 3 and -2.5 gives -2.
    EXPECT_EQ(d->integerForKey("double"), 3);
    EXPECT_EQ(d->integerForKey("negative"), -2);
    EXPECT_EQ(d->integerForKey("bool"), 1);
    // Text is read up to the first character that is not part of a number: "  42.7 apples" skips
    // the spaces and gives 42.
    EXPECT_EQ(d->integerForKey("numeric"), 42);
    EXPECT_EQ(d->integerForKey("text"), 0);
    // Digits past the range clamp to the maximum rather than wrapping.
    EXPECT_EQ(d->integerForKey("huge"), std::numeric_limits<NSInteger>::max());
    EXPECT_EQ(d->integerForKey("array"), 0);

    EXPECT_EQ(d->doubleForKey("int"), 12.0);
    EXPECT_EQ(d->doubleForKey("numeric"), 42.7);
    EXPECT_FLOAT_EQ(d->floatForKey("double"), 3.99f);
    EXPECT_EQ(d->doubleForKey("text"), 0);

    EXPECT_EQ(d->stringForKey("int"), "12");
    // A double is shown in its shortest form, so 3.99 reads as "3.99", not a long expansion.
    EXPECT_EQ(d->stringForKey("double"), "3.99");
    EXPECT_EQ(d->stringForKey("array"), std::nullopt);
    EXPECT_EQ(d->arrayForKey("text"), std::nullopt);
    EXPECT_EQ(d->dictionaryForKey("array"), std::nullopt);

    // "YES" and "0007" read as true, a nonzero number as true, and a word that is neither as
    // false.
    EXPECT_TRUE(d->boolForKey("yes"));
    EXPECT_TRUE(d->boolForKey("padded"));
    EXPECT_TRUE(d->boolForKey("double"));
    EXPECT_FALSE(d->boolForKey("text"));

    // Replacing a value with one of another kind changes what objectForKey hands out.
    d->setObject_forKey("now text", "int");
    EXPECT_EQ(d->objectForKey("int"), PropertyValue(std::string("now text")));
}

TEST_F(UserDefaultsTest, AbsentKeysStayAbsentAndReadingWritesNothing) {
    auto d = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(d->objectForKey("missing"), std::nullopt);
    EXPECT_EQ(d->integerForKey("missing"), 0);
    EXPECT_EQ(d->doubleForKey("missing"), 0.0);
    EXPECT_FALSE(d->boolForKey("missing"));
    EXPECT_EQ(d->stringForKey("missing"), std::nullopt);
    EXPECT_EQ(d->arrayForKey("missing"), std::nullopt);
    d->removeObjectForKey("missing");
    runUntilIdle();
    // Neither reading an absent key nor removing one is a change, so even after the loop runs no
    // file appears.
    EXPECT_FALSE(fs::exists(prefsFile()));
}

TEST_F(UserDefaultsTest, SettingAValueTheStoreHoldsWritesNothingAndAnotherKindOfValueIsWritten) {
    writeFile(prefsFile(), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>n</key><integer>0</integer><key>s</key><string>text</string>
<key>b</key><true/><key>a</key><array><string>x</string></array>
<key>d</key><dict><key>k</key><string>v</string></dict></dict></plist>)");
    struct Case {
        const char* what;
        std::function<void(NSUserDefaults&)> set;
        bool written;
    };
    const std::vector<Case> cases = {
        {"the same integer", [](NSUserDefaults& d) { d.setInteger_forKey(0, "n"); }, false},
        {"the same text", [](NSUserDefaults& d) { d.setObject_forKey("text", "s"); }, false},
        {"the same truth", [](NSUserDefaults& d) { d.setBool_forKey(true, "b"); }, false},
        {"the same list", [](NSUserDefaults& d) { d.setObject_forKey(StringArray{"x"}, "a"); }, false},
        {"the same dictionary",
         [](NSUserDefaults& d) {
             d.setObject_forKey(StringDictionary{{"k", "v"}}, "d");
         },
         false},
        {"the same number as text", [](NSUserDefaults& d) { d.setObject_forKey("0", "n"); }, true},
        {"another integer", [](NSUserDefaults& d) { d.setInteger_forKey(1, "n"); }, true},
        {"a new key", [](NSUserDefaults& d) { d.setInteger_forKey(0, "new"); }, true},
    };
    // A file written again is a new file put in the old one's place.
    auto fileNumber = [] {
        // The inode changes only when a new file replaces the old one, so an unchanged number
        // means nothing was written; a missing file gives 0.
        struct stat info {};
        return ::stat(prefsFile().c_str(), &info) == 0 ? info.st_ino : 0;
    };
    for (const auto& c : cases) {
        // Each case restarts from the same file, since cases that write nothing leave it as it
        // was.
        auto defaults = restarted();
        const auto before = fileNumber();
        c.set(*defaults);
        EXPECT_TRUE(defaults->synchronize()) << c.what;
        // "0" as text is not the stored integer 0, so a value of another kind counts as a change
        // and is written.
        EXPECT_EQ(fileNumber() != before, c.written) << c.what;
    }
}

TEST_F(UserDefaultsTest, EachTestStartsWithAFreshStoreInItsOwnSandbox) {
    auto d = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(d->filePath(), prefsFile().string());
    d->setInteger_forKey(1, "leak");
    // Dropping the shared instances makes the next call build a new store.
    resetSharedInstances();
    EXPECT_NE(NSUserDefaults::standardUserDefaults(), d);
}

TEST_F(UserDefaultsTest, PendingChangesAreSavedWhenTheProgramExits) {
    // Other tests leave worker threads behind, so the child is a fresh run of this test alone;
    // it finds the parent's sandbox through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* kHome = "QUILLORA_EXIT_TEST_HOME";
    // The child re-runs this test and inherits the environment, so only the parent sets the
    // variable and both share the parent's sandbox.
    if (!std::getenv(kHome)) ::setenv(kHome, home.c_str(), 1);
    // The child empties its own sandbox, points the store at the parent's, and exits at once after
    // a change; only saving at exit can put that change in the file.
    EXPECT_EXIT(
        {
            fs::remove_all(home);
            Sandbox::setRoot(std::getenv(kHome));
            NSUserDefaults::resetStandardUserDefaults();
            NSUserDefaults::standardUserDefaults()->setObject_forKey("written at exit", "last");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv(kHome);
    // The parent, in its own sandbox, reads what the exiting child wrote.
    ASSERT_TRUE(fs::exists(prefsFile()));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("last"), "written at exit");
}

TEST_F(UserDefaultsTest, ADamagedFileIsKeptAsideTheStoreStartsOnWhatStoodBeforeTheDamageAndSavesIt) {
    const std::string whole =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>savefontSizeApp</key>\n\t<integer>24</integer>\n"
        "\t<key>saveclipBoardText</key>\n\t<string>cut off here</string>\n</dict>\n</plist>\n";
    // The file ends inside the second string, after "cut ", so the font size comes before the
    // damage and the clipboard text does not.
    const std::string cut = whole.substr(0, whole.find("off"));
    writeFile(prefsFile(), cut);
    std::vector<std::string> messages;
    auto observer = std::make_shared<int>();
    // Each damage alert's message is collected; exactly one is expected below.
    NSNotificationCenter::defaultCenter().addObserver(
        observer, NSUserDefaultsFileDamagedNotification,
        [&](const NSNotification& n) { messages.push_back(n.stringForKey("message").value_or("")); });
    auto defaults = restarted();
    EXPECT_EQ(defaults->integerForKey("savefontSizeApp"), 24);
    EXPECT_EQ(defaults->objectForKey("saveclipBoardText"), std::nullopt)
        << "the value cut short is not made up";
    runUntilIdle();
    // The copy is made by the time the loop is idle.
    ASSERT_EQ(asideFiles().size(), 1u);
    const auto aside = Sandbox::preferences() / asideFiles().front();
    EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(aside), cut) << "kept byte for byte";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "The settings file \u201C" + prefsFile().string() +
                  "\u201D could not be read: it is not a property list, or is cut short. Its bytes "
                  "are kept in \u201C" +
                  aside.string() + "\u201D. The settings before the damage were recovered.");
    // What was recovered is saved without waiting for a change.
    EXPECT_EQ(restarted()->integerForKey("savefontSizeApp"), 24);
    EXPECT_EQ(asideFiles().size(), 1u);
}

TEST_F(UserDefaultsTest, AFileHoldingNoDictionaryOrRepairedAsItIsReadIsKeptAsideWithTheAlert) {
    const std::string kept = " The settings are kept, with the last value given to each key.";
    struct Case {
        std::string what;
        std::string bytes;
        std::string why;
        std::string recovered;
        NSInteger fontSize;
    };
    // Where the top is not a dictionary, nothing is recovered and the font size reads 0. A key
    // given more than once keeps its last value, 24.
    const std::vector<Case> cases{
        {"a reference at the top", quillora::test::referenceAtTopPreferences(), "it is not a dictionary", "",
         0},
        {"a reference at the top, written in XML", quillora::test::referenceAtTopXmlPreferences(),
         "it is not a dictionary", "", 0},
        {"an array at the top", "<plist version=\"1.0\"><array><integer>7</integer></array></plist>",
         "it is not a dictionary", "", 0},
        {"a key given twice", quillora::test::repeatedKeyPreferences(false),
         "it gives the key \u201CsavefontSizeApp\u201D more than one value; the last is kept", kept, 24},
        {"a key given twice in a binary file", quillora::test::repeatedKeyPreferences(true),
         "it gives the key \u201CsavefontSizeApp\u201D more than one value; the last is kept", kept, 24},
        {"two keys given twice, and a control character",
         "<plist version=\"1.0\"><dict><key>a</key><string>1</string><key>b</key><string>\x01</string>"
         "<key>a</key><string>2</string><key>b</key><string>3</string><key>savefontSizeApp</key>"
         "<integer>24</integer></dict></plist>",
         "it holds 1 character that cannot be saved (a control character, a NUL, or bytes that are not UTF-8 "
         "text); it now reads \u201C\uFFFD\u201D, and it gives 2 keys more than one value (\u201Ca\u201D and "
         "1 "
         "more); the last value of each is kept",
         " The settings are kept, with those characters replaced and the last value given to each key.", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NSUserDefaults::resetStandardUserDefaults();
        // Each case starts with an empty folder and a fresh store, so the message and copy counts
        // are this case's alone.
        fs::remove_all(Sandbox::preferences());
        writeFile(prefsFile(), c.bytes);
        std::vector<std::string> messages;
        auto observer = std::make_shared<int>();
        NSNotificationCenter::defaultCenter().addObserver(
            observer, NSUserDefaultsFileDamagedNotification,
            [&](const NSNotification& n) { messages.push_back(n.stringForKey("message").value_or("")); });
        auto defaults = NSUserDefaults::standardUserDefaults();
        EXPECT_EQ(defaults->integerForKey("savefontSizeApp"), c.fontSize);
        // A reference read from the file is not offered as a key.
        EXPECT_FALSE(defaults->objectForKey("CF$UID")) << "a reference is no setting";
        runUntilIdle();
        ASSERT_EQ(asideFiles().size(), 1u);
        const auto aside = Sandbox::preferences() / asideFiles().front();
        EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(aside), c.bytes) << "kept byte for byte";
        ASSERT_EQ(messages.size(), 1u);
        // The alert joins the path, the reason, the copy's path, and, where settings were kept,
        // the sentence saying what was kept.
        EXPECT_EQ(messages[0], "The settings file \u201C" + prefsFile().string() +
                                   "\u201D could not be read: " + c.why + ". Its bytes are kept in \u201C" +
                                   aside.string() + "\u201D." + c.recovered);
        // What was kept is saved without waiting for a change.
        EXPECT_EQ(restarted()->integerForKey("savefontSizeApp"), c.fontSize);
        // The kept settings were saved without a change, so the restart reads them and makes no
        // second copy.
        EXPECT_EQ(asideFiles().size(), 1u);
    }
}
