#include "Settings/GeneralPane.h"

#include "AppState.h"
#include "BugReport.h"
#include "BugReportPayload.h"
#include "LinkProblemLine.h"
#include "ModelDownload.h"
#include "Notifications.h"
#include "Onboarding/ModelStatusView.h"
#include "Orb/OrbView.h"
#include "Platform/Application.h"
#include "Platform/Bundle.h"
#include "ProductSite.h"
#include "ReviewPrompt.h"
#include "RichReleaseNote.h"
#include "Settings/AppChooser.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/Preferences.h"
#include "Settings/SettingsModel.h"
#include "Settings/SettingsViews.h"
#include "Updates.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QColor green(0x34, 0xC7, 0x59);
const QColor orange(0xFF, 0x95, 0x00);
const QColor gray(0x8E, 0x8E, 0x93);
const QColor blue(0x00, 0x7A, 0xFF);
const QColor pink(0xFF, 0x2D, 0x55);

QWidget* textColumn(const QString& title, const QString& detail, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(new QLabel(title, column));
    stack->addWidget(SettingsViews::secondaryLabel(detail, column));
    return column;
}

QWidget* permissionRow(const QString& title, const QString& detail, bool granted,
                       std::function<void()> action) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* icon = new QLabel(row);
    icon->setPixmap(
        SettingsViews::symbol(granted ? "checkmark.circle.fill" : "exclamationmark.circle.fill",
                              granted ? green : orange, 16));
    line->addWidget(icon);
    line->addWidget(textColumn(title, detail, row), 1);
    if (granted) {
        line->addWidget(SettingsViews::secondaryLabel("Allowed", row));
    } else {
        auto* allow = new QPushButton("Allow…", row);
        QObject::connect(allow, &QPushButton::clicked, row, std::move(action));
        line->addWidget(allow);
    }
    return row;
}

QLabel* badgeLabel(const QString& text, const QColor& fill) {
    auto* badge = new QLabel(text);
    badge->setStyleSheet(QString("QLabel { color: white; font-weight: bold; padding: 1px 5px;"
                                 " border-radius: 7px; background: %1; }")
                             .arg(fill.name(QColor::HexArgb)));
    return badge;
}

QString creditLine() {
    const bool parakeet = ModelDownload::shared().state().kind == ModelDownload::State::Case::ready;
    return parakeet
               ? "Offline dictation. Speech model: NVIDIA Parakeet TDT 0.6B v2 via sherpa-onnx."
               : "Offline dictation. Speech model: CMU Sphinx US English via pocketsphinx.";
}

// The listening orb of the About footer, drawn once.
class OrbBadge : public QWidget {
public:
    OrbBadge() { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        OrbView orb(OrbState::listening, 40);
        orb.setDark(palette().color(QPalette::Window).lightness() < 128);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        orb.draw(painter, 0.6);
    }
};

} // namespace

bool GeneralPane::downloadBusy() {
    using Case = ModelDownload::State::Case;
    const auto kind = ModelDownload::shared().state().kind;
    return kind == Case::downloading || kind == Case::preparing || kind == Case::failed;
}

void GeneralPane::leave(Updates& updates) {
    updates.setJustUpdated(std::nullopt);
    updates.defaults().remove("updatedTo");
}

GeneralPane::GeneralPane(SettingsModel& model, Preferences& prefs, Updates& updates)
    : choose(AppChooser::choose), model(model), prefs(prefs), updates(updates) {
    connect(&model, &SettingsModel::changed, this, [this] { scheduleRebuild(); });
    connect(&prefs, &Preferences::changed, this, [this] { scheduleRebuild(); });
    connect(&updates, &Updates::availableChanged, this, [this] { scheduleRebuild(); });
    connect(&updates, &Updates::justUpdatedChanged, this, [this] { scheduleRebuild(); });
    // The status view follows the download itself; the pane only adds or drops its section.
    connect(&ModelDownload::shared(), &ModelDownload::stateChanged, this, [this] {
        if (downloadBusy() != modelShown)
            scheduleRebuild();
    });
    connect(&model.controller.state(), &AppState::changed, this, [this] {
        if (std::exchange(pausedShown, this->model.controller.state().pausedFor()) !=
            this->model.controller.state().pausedFor())
            scheduleRebuild();
    });
    pausedShown = model.controller.state().pausedFor();
    rebuild();
}

QStringList GeneralPane::sections(bool updateNews, bool modelBusy) {
    QStringList order{"header"};
    if (updateNews)
        order << "whatsNew";
    order << "permissions";
    if (modelBusy)
        order << "speechModel";
    order << "behavior"
          << "games";
    if (!updateNews)
        order << "whatsNew";
    order << "bugReport"
          << "about";
    return order;
}

QString GeneralPane::date(const QString& stored) {
    const QDate parsed = QLocale::c().toDate(stored, "yyyy-MM-dd");
    if (!parsed.isValid())
        return stored;
    return QLocale().toString(parsed, "MMM d, yyyy");
}

void GeneralPane::build(QVBoxLayout* column) {
    modelShown = downloadBusy();
    const bool news = updates.available() || updates.justUpdated();
    for (const auto& id : sections(news, modelShown))
        addSection(id, column);
}

void GeneralPane::addSection(const QString& id, QVBoxLayout* column) {
    QWidget* section = nullptr;
    if (id == "header")
        section = new PaneHeader(SettingsTab::general);
    else if (id == "whatsNew")
        section = whatsNew();
    else if (id == "permissions")
        section = permissions();
    else if (id == "speechModel")
        section = speechModel();
    else if (id == "behavior")
        section = behavior();
    else if (id == "games")
        section = games();
    else if (id == "bugReport")
        section = bugReport();
    else
        section = aboutFooter();
    section->setObjectName(id);
    column->addWidget(section);
}

QWidget* GeneralPane::whatsNew() {
    auto* section = new FormSection("What's new");
    if (const auto version = updates.available()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* icon = new QLabel;
        icon->setPixmap(SettingsViews::symbol("arrow.down.circle.fill", blue, 22));
        row->addWidget(icon);
        auto* ready = textColumn("Tavrin " + *version + " is ready to install",
                                 "Your settings, words and unlocks stay as they are.", section);
        ready->setObjectName("updateRow");
        row->addWidget(ready, 1);
        auto* install = new QPushButton("Install Update…");
        install->setDefault(true);
        connect(install, &QPushButton::clicked, this,
                [] { Notifications::post("CorvaneCheckForUpdates"); });
        row->addWidget(install);
        section->addLayoutRow(row);
    }
    const auto& notes = ReleaseNote::all();
    const QString current = Updates::current();
    const auto& justUpdated = updates.justUpdated();
    for (std::size_t i = 0; i < std::min<std::size_t>(3, notes.size()); ++i) {
        const auto& note = notes[i];
        std::optional<QString> badge;
        if (note.version == current)
            badge = justUpdated == note.version ? "New" : "Installed";
        if (note.sections && note.version == notes.front().version) {
            section->addRow(new RichReleaseNote(note, *note.sections, badge, date(note.date)));
            continue;
        }
        auto* row = new QWidget;
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 2, 0, 2);
        stack->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* title = new QLabel("Version " + note.version);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        line->addWidget(title);
        if (badge) {
            auto* label = badgeLabel(*badge, *badge == "New" ? pink : gray);
            label->setObjectName("noteBadge");
            line->addWidget(label);
        }
        line->addStretch(1);
        line->addWidget(SettingsViews::secondaryLabel(date(note.date)));
        stack->addLayout(line);
        stack->addWidget(SettingsViews::secondaryLabel(note.notes));
        section->addRow(row);
    }
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(
        SettingsViews::secondaryLabel("You have Tavrin " + current +
                                      ". Your package manager keeps it up to date."),
        1);
    section->addLayoutRow(versionRow);
    return section;
}

QWidget* GeneralPane::permissions() {
    auto* section = new FormSection("Permissions");
    const bool micGranted = model.micStatus() == SettingsModel::MicStatus::authorized;
    section->addRow(permissionRow("Microphone", "To hear you. Audio never leaves this computer.",
                                  micGranted, [this] { model.requestMic(); }));
    if (!micGranted && model.noSoundSettings()) {
        auto* where = SettingsViews::secondaryLabel(
            "Choose your microphone as the input in your desktop's sound settings.");
        where->setObjectName("soundSettingsHint");
        section->addRow(where);
    }
    section->addRow(permissionRow(
        "Accessibility", "To notice your key and type for you. It never records your keystrokes.",
        model.accessibilityGranted(), [this] { model.open("Privacy_Accessibility"); }));
    auto* setup = new QHBoxLayout;
    setup->addStretch(1);
    auto* again = new QPushButton("Run Setup Again…");
    connect(again, &QPushButton::clicked, this,
            [] { Notifications::post("CorvaneShowOnboarding"); });
    setup->addWidget(again);
    section->addLayoutRow(setup);
    return section;
}

QWidget* GeneralPane::speechModel() {
    auto* section = new FormSection("Speech model");
    section->addRow(new ModelStatusView(ModelDownload::shared(), true, false));
    return section;
}

QWidget* GeneralPane::behavior() {
    auto* section = new FormSection("Behavior");
    section->addRow(
        new MicrophonePicker(prefs.microphoneUID(), prefs.preferBuiltInMic(),
                             [this](const QString& uid) { prefs.setMicrophoneUID(uid); }));
    if (prefs.microphoneUID().isEmpty())
        section->addSwitch("Prefer this computer's mic",
                           "Automatic uses a mic you plugged in, otherwise this computer's mic, so "
                           "a Bluetooth headset keeps full-quality sound while you talk. With the "
                           "lid closed, it uses your headset.",
                           prefs.preferBuiltInMic(),
                           [this](bool on) { prefs.setPreferBuiltInMic(on); });
    section->addSwitch("Lower speaker sound while dictating",
                       "So music playing out loud doesn’t drown out your voice. Headphones are "
                       "left alone.",
                       prefs.duckSpeakers(), [this](bool on) { prefs.setDuckSpeakers(on); });
    section->addSwitch("Play sounds",
                       "A soft keyboard thock when it starts and stops listening, and a double tap "
                       "when your text lands.",
                       prefs.playSounds(), [this](bool on) { prefs.setPlaySounds(on); });
    section->addSwitch("Put my clipboard back after pasting", {}, prefs.restoreClipboard(),
                       [this](bool on) { prefs.setRestoreClipboard(on); });
    section->addSwitch("Launch at login", {}, model.launchAtLogin(),
                       [this](bool on) { model.setLaunchAtLogin(on); });
    if (Platform::application().hasDock())
        section->addSwitch("Show in taskbar",
                           "Keep Tavrin in the taskbar and Alt+Tab too. Click it to open Settings.",
                           prefs.showInDock(), [this](bool on) { prefs.setShowInDock(on); });
    return section;
}

QWidget* GeneralPane::games() {
    auto* section = new FormSection("Games & performance");
    section->addSwitch("Pause while games are running",
                       "Frees the shortcut and the speech model until you quit the game.",
                       prefs.pauseForGames(), [this](bool on) {
                           prefs.setPauseForGames(on);
                           model.evaluateGuard();
                       });
    auto* hot = section->addSwitch("Also pause when the computer is running hot", {},
                                   prefs.pauseWhenHot(), [this](bool on) {
                                       prefs.setPauseWhenHot(on);
                                       model.evaluateGuard();
                                   });
    hot->setEnabled(prefs.pauseForGames());
    for (const auto& id : prefs.pauseApps())
        section->addRow(new AppLabel(id, [this, id] { removePauseApp(id); }));
    auto* last = new QHBoxLayout;
    if (const auto& reason = model.controller.state().pausedFor())
        last->addWidget(new StatusLine(gray, "pause.circle.fill", "Paused for " + *reason));
    last->addStretch(1);
    auto* add = new QPushButton("Add App…");
    add->setToolTip("Pause for another app too, like a video editor");
    connect(add, &QPushButton::clicked, this, [this] { addPauseApp(); });
    last->addWidget(add);
    section->addLayoutRow(last);
    section->setFooter("Games are spotted by their desktop category (Game), their Steam or "
                       "Epic folder, or known launchers like Minecraft.");
    return section;
}

void GeneralPane::addPauseApp() {
    const auto id = choose();
    if (!id || prefs.pauseApps().contains(*id))
        return;
    QStringList apps = prefs.pauseApps();
    apps << *id;
    prefs.setPauseApps(apps);
    model.evaluateGuard();
}

void GeneralPane::removePauseApp(const QString& bundleID) {
    QStringList apps = prefs.pauseApps();
    apps.removeAll(bundleID);
    prefs.setPauseApps(apps);
    model.evaluateGuard();
}

QWidget* GeneralPane::bugReport() {
    auto* section = new FormSection;
    auto* row = new QHBoxLayout;
    // Without a report service nothing goes straight anywhere: the report is saved or copied.
    const QString how = BugReportPayload::hasService()
                            ? "Send a note straight to the person who makes Tavrin."
                            : "Save or copy a report to send it yourself.";
    row->addWidget(textColumn("Something not working?", how, section), 1);
    auto* report = new QPushButton("Report a Bug…");
    connect(report, &QPushButton::clicked, this,
            [] { BugReportWindowController::shared().show(false); });
    row->addWidget(report);
    section->addLayoutRow(row);
    return section;
}

QWidget* GeneralPane::aboutFooter() {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);
    row->addWidget(new OrbBadge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name =
        new QLabel("Tavrin " +
                   Platform::application().infoValue("CFBundleShortVersionString").value_or("dev"));
    QFont font = name->font();
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    texts->addWidget(name);
    texts->addWidget(SettingsViews::secondaryLabel(creditLine()));
    // One wrapping line of links, so a narrow window never overflows. A page of the placeholder
    // site is left out: it would open nothing.
    const std::pair<QString, QUrl> pages[] = {{"Support", ProductSite::support()},
                                              {"Leave a Review", ReviewPrompt::reviewURL()},
                                              {"Privacy Policy", ProductSite::privacy()},
                                              {"Terms", ProductSite::terms()}};
    QStringList anchors;
    for (const auto& [label, address] : pages)
        if (!ProductSite::isPlaceholder(address))
            anchors << QString("<a href=\"%1\">%2</a>")
                           .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(), label);
    anchors << "<a href=\"notices:\">Acknowledgements</a>";
    auto* links = new QLabel(anchors.join("&nbsp;&nbsp;&nbsp; "));
    links->setObjectName("links");
    links->setTextFormat(Qt::RichText);
    links->setWordWrap(true);
    auto* problem = new LinkProblemLine;
    connect(links, &QLabel::linkActivated, problem, [problem](const QString& address) {
        if (address != "notices:") {
            problem->open(QUrl(address));
            return;
        }
        if (const auto path = Platform::Bundle::resourcePath("ThirdPartyNotices", "txt", {}))
            problem->open(QUrl::fromLocalFile(*path));
    });
    texts->addWidget(links);
    texts->addWidget(problem);
    row->addLayout(texts, 1);
    return footer;
}
