/*
 * Builds the settings tab that chooses a writing style per kind of application, switches the
 * clean-up steps and lists applications to be treated as another kind. The preferences hold the
 * state: a control's handler writes to them, and the update passed to `follow` beside it reads
 * them back into the widget. A change in the preferences schedules a refresh, so controls show
 * stored values, not their own. Styles and kinds are edited as whole maps: copy, change one entry,
 * set the copy.
 */
#include "Settings/WritingPane.h"

#include "Dictation/AppContext.h"
#include "Dictation/Polisher.h"
#include "Model/Preferences.h"
#include "Settings/AppChooser.h"
#include "Settings/AppKinds.h"
#include "Settings/KeyedRows.h"
#include "Settings/Picker.h"
#include "Settings/SettingsViews.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The icon sits in a column of fixed width, so titles of different kinds line up under each other
// whatever the symbol's width. The texts take the remaining width.
QWidget* kindLabel(AppCategory kind, QWidget* parent) {
    const auto& naming = AppKinds::naming(kind);
    auto* label = new QWidget(parent);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(label);
    icon->setFixedWidth(20);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SettingsViews::symbol(naming.symbol, SettingsViews::secondary(label), 16));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(SettingsViews::wrappingLabel(naming.title, label));
    texts->addWidget(SettingsViews::secondaryLabel(naming.examples, label));
    row->addLayout(texts, 1);
    return label;
}

// A picker of the writing styles, titled as the settings name them. A style that needs the
// language model says so in the list while the model is unavailable.
Picker* stylePicker(QWidget* parent) {
    auto* picker = new Picker(parent);
    int longest = 0;
    for (const auto style : allWritingStyles) {
        // Items are added in the order of `allWritingStyles`, and styleRow() later addresses them
        // by `int(style)`. The enum's values must therefore equal the positions in that array,
        // counted from 0, or texts and selection would land on the wrong style.
        picker->addItem(AppKinds::title(style), int(style));
        longest = std::max<int>(longest, int(AppKinds::title(style).size()));
    }
    // The picker is as wide as the titles; its list opens as wide as its lines.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The length is counted in characters of the bare titles. The longer lines from offered() are
    // set afterwards and don't widen the closed picker.
    picker->setMinimumContentsLength(longest);
    return picker;
}

// The line that offers a style in a picker's list.
QString offered(WritingStyle style, bool modelAvailable) {
    if (needsLanguageModel(style) && !modelAvailable)
        return AppKinds::title(style) + " (needs the on-device language model)";
    return AppKinds::title(style);
}

} // namespace

WritingPane::WritingPane(Preferences& prefs) : choose(AppChooser::choose), prefs(prefs) {
    connect(&prefs, &Preferences::changed, this, [this] { scheduleRefresh(); });
    assemble();
}

// Available means that the polisher gives no reason against it. The answer is asked for afresh on
// each call, not remembered.
bool WritingPane::polishAvailable() {
    return !Polisher::unavailableReason().has_value();
}

void WritingPane::build(QVBoxLayout* column) {
    column->addWidget(new PaneHeader(SettingsTab::writing));
    buildStyles(column);
    buildCleanup(column);
    buildOverrides(column);
}

void WritingPane::buildStyles(QVBoxLayout* column) {
    auto* section = new FormSection("Style per app");
    for (const auto kind : allAppCategories)
        section->addRow(styleRow(kind, section));
    section->setFooter(
        "Formal: full sentences. Casual: no period at the end. Very casual: "
        "lowercase too. Prompt: tidied into a clear request, steps as a numbered "
        "list (needs the on-device language model). Verbatim: exactly as heard. Browser tabs "
        "count, so Gmail is email.");
    column->addWidget(section);
}

// The kind, its picker and, while its style cannot work here, a line that says what it gives.
QWidget* WritingPane::styleRow(AppCategory kind, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->addWidget(kindLabel(kind, row), 1);
    auto* picker = stylePicker(row);
    picker->setObjectName(QString::fromLatin1(rawValue(kind).data()));
    // A screen reader names the picker by its row, not only by the style it shows.
    picker->setAccessibleName("Style for " + AppKinds::naming(kind).title);
    // `activated` is emitted only when the user picks an item, not by setCurrentIndex(), so the
    // update below can set the picker without storing a default as if it had been chosen.
    connect(picker, &QComboBox::activated, this, [this, kind](int index) {
        // Only the kinds the user has chosen are stored: the others keep following their
        // default, which may change with the language model.
        auto styles = prefs.chosenStyles();
        styles[kind] = allWritingStyles[std::size_t(index)];
        prefs.setStyles(styles);
    });
    line->addWidget(picker);
    stack->addLayout(line);
    auto* fallback = SettingsViews::secondaryLabel(
        "This style needs the on-device language model, which isn't available, so your words "
        "are written as Formal.",
        row);
    stack->addWidget(fallback);
    // This update relabels the items each time because the language model's availability can
    // differ between refreshes. The full line goes into the item's text and the bare title into a
    // separate role.
    follow(picker, [this, kind, picker, fallback] {
        const bool modelAvailable = polishAvailable();
        for (const auto style : allWritingStyles) {
            const int index = int(style);
            picker->setItemText(index, offered(style, modelAvailable));
            picker->setItemData(index, AppKinds::title(style), Picker::chosenTitleRole);
        }
        // Measured after the texts are set, since the suffix about the language model changes the
        // widest line.
        picker->view()->setMinimumWidth(picker->view()->sizeHintForColumn(0) + 24);
        // This is the style in force, which for a kind without an entry in chosenStyles() is its
        // default.
        const WritingStyle shown = prefs.style(kind);
        picker->setCurrentIndex(int(shown));
        // Both conditions are needed: with the model missing, Prompt shows the line but Casual
        // does not, and with the model present neither does.
        fallback->setVisible(needsLanguageModel(shown) && !modelAvailable);
    });
    return row;
}

void WritingPane::buildCleanup(QVBoxLayout* column) {
    auto* section = new FormSection("Cleanup");
    auto* polish =
        section->addSwitch("Polish with the on-device language model",
                           "Fixes grammar and messy corrections on-device, in about half a second.",
                           false, [this](bool on) { prefs.setAiPolish(on); });
    // The label is found by its object name under the switch's parent. The update below uses it
    // directly, so the section must keep giving the description that name.
    auto* polishLine = polish->parentWidget()->findChild<QLabel*>("description");
    follow(polish, [this, polish, polishLine] {
        const auto reason = Polisher::unavailableReason();
        // With a reason present the switch reads off and is disabled even if the preference is on.
        // The preference is only combined with the reason for display, so a stored "on" shows
        // again once the reason is gone.
        SettingsViews::showChecked(polish, prefs.aiPolish() && !reason);
        polish->setEnabled(!reason);
        polishLine->setText(reason.value_or(
            "Fixes grammar and messy corrections on-device, in about half a second."));
    });
    addSwitch(
        section, "Remove filler words (um, uh)", {}, [this] { return prefs.removeFillers(); },
        [this](bool on) { prefs.setRemoveFillers(on); });
    addSwitch(
        section, "Apply corrections", "“at five, actually six” → “at six”",
        [this] { return prefs.corrections(); }, [this](bool on) { prefs.setCorrections(on); });
    addSwitch(
        section, "Lists", "“number one … number two …” or “bullet point …”",
        [this] { return prefs.smartLists(); }, [this](bool on) { prefs.setSmartLists(on); });
    addSwitch(
        section, "Code names", "“camel case user id” → userId, “index dot ts” → index.ts",
        [this] { return prefs.codeCasing(); }, [this](bool on) { prefs.setCodeCasing(on); });
    addSwitch(
        section, "Voice commands", "“new line”, “new paragraph”, “scratch that”",
        [this] { return prefs.voiceCommands(); }, [this](bool on) { prefs.setVoiceCommands(on); });
    column->addWidget(section);
}

void WritingPane::buildOverrides(QVBoxLayout* column) {
    auto* section = new FormSection("App overrides");
    // The rows are made on demand: the function turns an application's identifier into its row,
    // and the update below passes the identifiers that should be present.
    auto* rows = new KeyedRows(
        [this, section](const QString& id) { return overrideRow(id, section); }, 10, section);
    section->addRow(rows);
    // The map is ordered by identifier, the order the rows are shown in.
    follow(rows, [this, rows] {
        QStringList ids;
        for (const auto& [bundleID, kind] : prefs.appOverrides())
            ids << bundleID;
        rows->showKeys(ids);
    });
    auto* last = new QHBoxLayout;
    auto* explanation = SettingsViews::secondaryLabel({});
    follow(explanation, [this, explanation] {
        // The text is emptied and the label stays in the line, where its stretch keeps the button
        // at the right edge.
        explanation->setText(prefs.appOverrides().empty()
                                 ? "Treat an app as a different kind, e.g. a chat app as email."
                                 : QString());
    });
    last->addWidget(explanation, 1);
    auto* add = new QPushButton("Add App…");
    connect(add, &QPushButton::clicked, this, [this] { addOverride(); });
    last->addWidget(add);
    section->addLayoutRow(last);
    column->addWidget(section);
}

// The handlers run long after this call returns, so they capture `id` by value, not by reference
// to the parameter. It is also the key under which the row finds its entry again.
QWidget* WritingPane::overrideRow(const QString& id, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new AppLabel(
                        id,
                        [this, id] {
                            auto overrides = prefs.appOverrides();
                            overrides.erase(id);
                            prefs.setAppOverrides(overrides);
                        },
                        row),
                    1);
    auto* picker = new Picker(row);
    picker->setAccessibleName("App kind for " + AppChooser::name(id));
    for (const auto kind : allAppCategories)
        picker->addItem(AppKinds::naming(kind).title, int(kind));
    connect(picker, &QComboBox::activated, this, [this, id](int index) {
        auto overrides = prefs.appOverrides();
        // Items were added in the order of `allAppCategories`, so the index leads back to the
        // kind. The update below goes the other way with `int(kind)`, which requires the enum's
        // values to match those positions.
        overrides[id] = allAppCategories[std::size_t(index)];
        prefs.setAppOverrides(overrides);
    });
    line->addWidget(picker);
    follow(picker, [this, id, picker] {
        // `found` is compared with the end() of a second call, which is valid only while
        // appOverrides() returns a reference to one map, not a copy. If the entry has been
        // removed, the picker keeps its last selection.
        const auto found = prefs.appOverrides().find(id);
        if (found != prefs.appOverrides().end())
            picker->setCurrentIndex(int(found->second));
    });
    return row;
}

void WritingPane::addOverride() {
    const auto id = choose();
    // No identifier means that nothing was chosen, and the overrides stay untouched.
    if (!id)
        return;
    auto overrides = prefs.appOverrides();
    // Assignment replaces an existing entry: choosing an application already listed as email
    // resets it to its installed category and adds no second row.
    overrides[*id] = AppContext::installedCategory(*id);
    prefs.setAppOverrides(overrides);
}
