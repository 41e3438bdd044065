/*
 * Checks the pane that sets a writing style for each kind of app, the polish switch and the kinds
 * given to single apps. A test builds the pane over preferences, acts on it as a user would, and
 * reads the result from the preferences or the widgets. Whether a language model is there is set
 * on a simulated one, and both the pane and the preferences' default styles depend on it. A stored
 * choice is kept apart from the style in effect, so a default can change later while a choice
 * stays.
 */
#include "DrawnText.h"
#include "QtPrinters.h"
#include "Settings/WritingPane.h"
#include "SettingsPanesFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

using C = AppCategory;

class WritingPaneTest : public SettingsPanesFixture {};

TEST_F(WritingPaneTest, WritingShowsDefaultsAndStoresAChosenDefault) {
    WritingPane pane(*prefs);
    // Each picker is found by its object name, which is the name of its kind of app.
    const std::pair<const char*, QString> shown[] = {
        {"messaging", "Casual"}, {"email", "Formal"},         {"documents", "Formal"},
        {"code", "Casual"},      {"terminal", "Very casual"}, {"aiChat", "Prompt"},
        {"other", "Formal"}};
    for (const auto& [kind, title] : shown) {
        auto* picker = pane.widget()->findChild<QComboBox*>(kind);
        ASSERT_TRUE(picker) << kind;
        EXPECT_EQ(picker->currentText(), title) << kind;
    }
    auto* email = pane.widget()->findChild<QComboBox*>("email");
    // Formal is already shown for email, so the picker's index would not change. The signal for a
    // user's pick is sent directly, and the choice must be stored even though it equals the
    // default.
    emit email->activated(int(WritingStyle::formal));
    EXPECT_EQ(prefs->styles().count(C::email), 1u);
}

TEST_F(WritingPaneTest, PolishIsOffAndDisabledWithTheModelsReasonAndKeepsItsValue) {
    const QString reason =
        "Linux has no system language model, so Tavrin tidies your words with its own rules.";
    language->setStatus({Platform::LanguageModel::Availability::unavailable,
                         Platform::LanguageModel::UnavailableReason::other, reason});
    // The stored wish is on while the box must show off and disabled. Building the pane must not
    // write that look back, or the user's wish would be lost.
    prefs->setAiPolish(true);
    WritingPane pane(*prefs);
    QCheckBox* polish = nullptr;
    for (auto* box : all<QCheckBox>(*pane.widget()))
        if (box->text() == "Polish with the on-device language model")
            polish = box;
    ASSERT_TRUE(polish);
    EXPECT_FALSE(polish->isEnabled());
    EXPECT_FALSE(polish->isChecked());
    EXPECT_TRUE(prefs->aiPolish());
    bool reasonShown = false;
    for (auto* label : all<QLabel>(*pane.widget()))
        reasonShown = reasonShown || label->text() == reason;
    EXPECT_TRUE(reasonShown);
}

TEST_F(WritingPaneTest, AddedOverridesTakeTheKindTheAppWouldHave) {
    WritingPane pane(*prefs);
    // Known to no table, LXTerminal is a terminal by its desktop entry's categories.
    const QString lxterminal = "/usr/share/applications/lxterminal.desktop";
    // The app's id leads to its desktop file, and the file to its categories; both steps need an
    // entry for the kind to be found.
    workspace->installed["lxterminal"] = lxterminal;
    bundles->categoriesByFile[lxterminal] = {"GTK", "System", "TerminalEmulator"};
    const std::pair<QString, C> cases[] = {{"org.xfce.terminal", C::terminal},
                                           {"lxterminal", C::terminal},
                                           {"com.jetbrains.pycharm", C::code},
                                           {"org.example.unknown", C::other}};
    for (const auto& [id, kind] : cases) {
        // Takes the place of the dialog for choosing an app: it gives an id, or nothing when the
        // user cancels.
        pane.choose = [id] {
            return std::optional(id);
        };
        pane.addOverride();
        EXPECT_EQ(prefs->appOverrides().at(id), kind) << id.toStdString();
    }
    // Adding one again resets it to its automatic kind; cancelling changes nothing.
    auto overrides = prefs->appOverrides();
    // Email is not the automatic kind of a terminal, so a return to terminal shows that adding the
    // app again really replaced the entry.
    overrides["org.xfce.terminal"] = C::email;
    prefs->setAppOverrides(overrides);
    pane.choose = [] {
        return std::optional<QString>("org.xfce.terminal");
    };
    pane.addOverride();
    EXPECT_EQ(prefs->appOverrides().at("org.xfce.terminal"), C::terminal);
    pane.choose = [] {
        return std::nullopt;
    };
    pane.addOverride();
    // Four different apps were added. Adding one again replaced its entry and cancelling added
    // none, so the count is still four.
    EXPECT_EQ(prefs->appOverrides().size(), 4u);
}

// Prompt needs the on-device language model: where there is none it is no kind's default, the
// picker's list says what it needs, and a kind the user set to Prompt keeps it and says what it
// gives. Choosing a style stores that kind alone, so the others go on following their default.
TEST_F(WritingPaneTest, AStyleThatNeedsTheMissingLanguageModelIsNoDefaultAndSaysSo) {
    using Style = WritingStyle;
    // Switches the simulated model on or off; the reason text is given only when it is off.
    const auto modelThere = [this](bool there) {
        language->setStatus({there ? Platform::LanguageModel::Availability::available
                                   : Platform::LanguageModel::Availability::unavailable,
                             Platform::LanguageModel::UnavailableReason::other,
                             there ? QString() : "Linux has no system language model."});
    };
    // One situation and what must follow from it: the style in effect, the text on the closed
    // picker, and whether a note tells what Prompt gives without a model.
    struct Case {
        const char* name;
        bool model;
        std::optional<Style> chosen;
        Style effective;
        QString shown;
        bool saysWhatItGives;
    };
    const Case cases[] = {
        {"model, nothing chosen", true, std::nullopt, Style::prompt, "Prompt", false},
        {"no model, nothing chosen", false, std::nullopt, Style::formal, "Formal", false},
        {"no model, Prompt chosen", false, Style::prompt, Style::prompt, "Prompt", true},
        {"model, Prompt chosen", true, Style::prompt, Style::prompt, "Prompt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modelThere(c.model);
        // A new store for each case, so a choice stored in one cannot show up in the next.
        auto suite = std::make_shared<Platform::Sim::MemorySettingsStore>();
        // Styles are stored as one flat list, a kind followed by its style.
        if (c.chosen)
            suite->set("styles", QByteArray(R"(["aiChat","prompt"])"));
        Preferences stored(suite);
        EXPECT_EQ(stored.style(AppCategory::aiChat), c.effective);
        EXPECT_EQ(stored.textOptions(AppCategory::aiChat).style, c.effective);
        WritingPane pane(stored);
        auto* picker = pane.widget()->findChild<QComboBox*>("aiChat");
        ASSERT_TRUE(picker);
        // Reads the text as painted on the closed picker. The entry in its list may carry the
        // added words about the model, but the picker itself must show the plain name.
        EXPECT_EQ(drawnTexts(*picker).join(""), c.shown);
        const QString offered = picker->itemText(int(Style::prompt));
        EXPECT_EQ(offered.contains("needs the on-device language model"), !c.model)
            << offered.toStdString();
        // The note is looked for among the labels beside the picker and counts only if it would
        // show.
        bool says = false;
        for (auto* label : picker->parentWidget()->findChildren<QLabel*>())
            says = says || (label->isVisibleTo(pane.widget()) &&
                            label->text().contains("written as Formal"));
        EXPECT_EQ(says, c.saysWhatItGives);
    }

    modelThere(false);
    auto suite = std::make_shared<Platform::Sim::MemorySettingsStore>();
    Preferences fresh(suite);
    WritingPane pane(fresh);
    auto* email = pane.widget()->findChild<QComboBox*>("email");
    ASSERT_TRUE(email);
    emit email->activated(int(Style::casual));
    // A second Preferences over the same store sees only what was really saved, not what the first
    // one holds in memory.
    Preferences reread(suite);
    EXPECT_EQ(reread.style(AppCategory::email), Style::casual);
    EXPECT_EQ(reread.style(AppCategory::aiChat), Style::formal) << "a default was stored";
    // With the model back, the same object must answer Prompt for aiChat. That works only if
    // choosing a style for email left aiChat unstored and the default is worked out at each call.
    modelThere(true);
    EXPECT_EQ(reread.style(AppCategory::aiChat), Style::prompt);
}

} // namespace
