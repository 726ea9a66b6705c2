/*
 * A fixture base for form tests: each test runs under TZ=UTC and an en_US locale, and both are put
 * back afterwards. Forms are presented from the screen test's base controller, and the run loop is
 * drained after each step so the tree shows the change. The static helpers read the hosted view
 * tree: inOrder flattens it, groupsUnder collects the radio groups that follow a heading text, and
 * shown and chosen read each option's label with its symbol name.
 */
#pragma once
// Forms opened the way the gallery opens them (a hosting controller presented from a screen), and
// look-ups of what their option groups show.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/TemplateStore.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/swiftui/UIHostingController.h"
#include "tests/pdf/screens/ScreenTestSupport.h"

namespace quillora::test {

class FormTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        const char* tz = std::getenv("TZ");
        // TZ is kept as an optional so TearDown can tell a variable that was unset from one that
        // was empty, and unset it again.
        savedTZ_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // Every test's dates and number formats then come out the same on any machine.
        platform::NSLocale::setCurrentLocaleForTesting(platform::NSLocale("en_US"));
    }
    void TearDown() override {
        // nullopt removes the testing locale.
        platform::NSLocale::setCurrentLocaleForTesting(std::nullopt);
        if (savedTZ_)
            setenv("TZ", savedTZ_->c_str(), 1);
        else
            unsetenv("TZ");
        // The base teardown runs last, the reverse of SetUp's order.
        ScreenTest::TearDown();
    }

    std::shared_ptr<platform::swiftui::UIHostingController> open(platform::swiftui::AnyView form) {
        auto hosting = std::make_shared<platform::swiftui::UIHostingController>(std::move(form));
        base->presentViewController_animated_completion(hosting, false, nullptr);
        // The presentation completes before the caller reads the tree.
        runUntilIdle();
        return hosting;
    }
    void close(const std::shared_ptr<platform::swiftui::UIHostingController>& hosting) {
        // A sheet the form presents goes first; the base's dismiss then takes the form itself
        // away.
        if (auto shown = hosting->presentedViewController())
            shown->dismissViewControllerAnimated_completion(false, nullptr);
        runUntilIdle();
        base->dismissViewControllerAnimated_completion(false, nullptr);
        runUntilIdle();
    }

    static TemplateDictionary stored(const std::string& key) { return storedTemplateDictionary(key); }
    static bool isStored(const std::string& key) {
        return platform::NSUserDefaults::standardUserDefaults()->objectForKey(key).has_value();
    }

    // The nodes in reading order.
    static std::vector<const platform::swiftui::Node*> inOrder(const platform::swiftui::Node& root) {
        std::vector<const platform::swiftui::Node*> out;
        root.find([&](const platform::swiftui::Node& n) {
            out.push_back(&n);
            // Returning false keeps find visiting, so out ends with every node in the order find
            // visits them.
            return false;
        });
        return out;
    }

    // The radio groups after the heading, up to the next text that is not an option's label.
    static std::vector<const platform::swiftui::Node*> groupsUnder(const platform::swiftui::Node& root,
                                                                   const std::string& heading) {
        std::vector<const platform::swiftui::Node*> groups;
        bool passed = false;
        const platform::swiftui::Node* group = nullptr;
        for (const auto* n : inOrder(root)) {
            // Only the first text equal to the heading starts the scan; a later repeat of it is
            // treated like any other text.
            if (n->kind == platform::swiftui::ViewKind::text && n->text() == heading && !passed) {
                passed = true;
                continue;
            }
            if (!passed) continue;
            if (n->typeName == "RadioButtonGroup") {
                group = n;
                groups.push_back(n);
            } else if (n->kind == platform::swiftui::ViewKind::text &&
                       (!group || !group->find([&](const auto& m) { return &m == n; }))) {
                break;
            }
        }
        return groups;
    }

    // What a group shows: each option with its symbol.
    static std::vector<std::pair<std::string, std::string>> shown(const platform::swiftui::Node& group) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto* button : group.findAllType("RadioButton")) {
            const auto* image = button->findKind(platform::swiftui::ViewKind::image);
            // A button with no image gets an empty symbol.
            out.emplace_back(button->text(), image ? image->textProp("systemName").value_or("") : "");
        }
        return out;
    }
    // The options a group shows chosen.
    static std::vector<std::string> chosen(const platform::swiftui::Node& group) {
        std::vector<std::string> out;
        for (const auto& [item, symbol] : shown(group))
            if (symbol == "largecircle.fill.circle") out.push_back(item);
        return out;
    }

private:
    std::optional<std::string> savedTZ_;
};

} // namespace quillora::test
