#include "Settings/WritingPane.h"

#include "Settings/AppChooser.h"
#include "Settings/AppKinds.h"
#include "Settings/Preferences.h"
#include "Settings/SettingsViews.h"
#include "Text/AppContext.h"
#include "Text/Polisher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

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
    texts->addWidget(new QLabel(naming.title, label));
    texts->addWidget(SettingsViews::secondaryLabel(naming.examples, label));
    row->addLayout(texts, 1);
    return label;
}

QComboBox* kindPicker(AppCategory selected, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    for (const auto kind : allAppCategories)
        picker->addItem(AppKinds::naming(kind).title, int(kind));
    picker->setCurrentIndex(int(selected));
    return picker;
}

} // namespace

WritingPane::WritingPane(Preferences& prefs) : choose(AppChooser::choose), prefs(prefs) {
    connect(&prefs, &Preferences::changed, this, [this] { scheduleRebuild(); });
    rebuild();
}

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
    for (const auto kind : allAppCategories) {
        auto* row = new QHBoxLayout;
        row->addWidget(kindLabel(kind, section), 1);
        auto* picker = new QComboBox;
        picker->setObjectName(QString::fromLatin1(rawValue(kind).data()));
        for (const auto style : allWritingStyles)
            picker->addItem(AppKinds::title(style), int(style));
        picker->setCurrentIndex(int(prefs.style(kind)));
        connect(picker, &QComboBox::activated, this, [this, kind](int index) {
            auto styles = prefs.styles();
            styles[kind] = allWritingStyles[std::size_t(index)];
            prefs.setStyles(styles);
        });
        row->addWidget(picker);
        section->addLayoutRow(row);
    }
    section->setFooter(
        "Formal: full sentences. Casual: no period at the end. Very casual: "
        "lowercase too. Prompt: tidied into a clear request, steps as a numbered "
        "list (needs the on-device language model). Verbatim: exactly as heard. Browser tabs "
        "count, so Gmail is email.");
    column->addWidget(section);
}

void WritingPane::buildCleanup(QVBoxLayout* column) {
    auto* section = new FormSection("Cleanup");
    const auto reason = Polisher::unavailableReason();
    auto* polish = section->addSwitch(
        "Polish with the on-device language model",
        reason.value_or("Fixes grammar and messy corrections on-device, in about half a second."),
        prefs.aiPolish() && !reason, [this](bool on) { prefs.setAiPolish(on); });
    polish->setEnabled(!reason);
    section->addSwitch("Remove filler words (um, uh)", {}, prefs.removeFillers(),
                       [this](bool on) { prefs.setRemoveFillers(on); });
    section->addSwitch("Apply corrections", "“at five, actually six” → “at six”",
                       prefs.corrections(), [this](bool on) { prefs.setCorrections(on); });
    section->addSwitch("Lists", "“number one … number two …” or “bullet point …”",
                       prefs.smartLists(), [this](bool on) { prefs.setSmartLists(on); });
    section->addSwitch("Code names", "“camel case user id” → userId, “index dot ts” → index.ts",
                       prefs.codeCasing(), [this](bool on) { prefs.setCodeCasing(on); });
    section->addSwitch("Voice commands", "“new line”, “new paragraph”, “scratch that”",
                       prefs.voiceCommands(), [this](bool on) { prefs.setVoiceCommands(on); });
    column->addWidget(section);
}

void WritingPane::buildOverrides(QVBoxLayout* column) {
    auto* section = new FormSection("App overrides");
    // The map is ordered by identifier, the order the rows are shown in.
    for (const auto& [bundleID, kind] : prefs.appOverrides()) {
        auto* row = new QHBoxLayout;
        const QString id = bundleID;
        row->addWidget(new AppLabel(
                           id,
                           [this, id] {
                               auto overrides = prefs.appOverrides();
                               overrides.erase(id);
                               prefs.setAppOverrides(overrides);
                           },
                           section),
                       1);
        auto* picker = kindPicker(kind, section);
        connect(picker, &QComboBox::activated, this, [this, id](int index) {
            auto overrides = prefs.appOverrides();
            overrides[id] = allAppCategories[std::size_t(index)];
            prefs.setAppOverrides(overrides);
        });
        row->addWidget(picker);
        section->addLayoutRow(row);
    }
    auto* last = new QHBoxLayout;
    last->addWidget(SettingsViews::secondaryLabel(
                        prefs.appOverrides().empty()
                            ? "Treat an app as a different kind, e.g. a chat app as email."
                            : QString()),
                    1);
    auto* add = new QPushButton("Add App…");
    connect(add, &QPushButton::clicked, this, [this] { addOverride(); });
    last->addWidget(add);
    section->addLayoutRow(last);
    column->addWidget(section);
}

void WritingPane::addOverride() {
    const auto id = choose();
    if (!id)
        return;
    auto overrides = prefs.appOverrides();
    overrides[*id] = AppContext::category(*id, std::nullopt, std::nullopt, {});
    prefs.setAppOverrides(overrides);
}
