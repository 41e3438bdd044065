/*
 * Builds the General tab from sections that are created once and then only moved, shown or hidden.
 * The constructor ties the settings model, preferences, updates, model download and app state to
 * scheduleRefresh(); the callbacks registered with follow() then read the current values and
 * update their own widgets. Controls write straight to the preferences or the model and rely on
 * the resulting signal to refresh the page. arrange() is such a callback for the page as a whole:
 * it moves the news up when there is any and shows the speech model section while a download needs
 * attention.
 */
#include "Settings/GeneralPane.h"

#include "Dictation/ModelDownload.h"
#include "Feedback/BugReport.h"
#include "Feedback/BugReportPayload.h"
#include "Feedback/ProductSite.h"
#include "Feedback/ReviewPrompt.h"
#include "Feedback/RichReleaseNote.h"
#include "Model/AppState.h"
#include "Model/Notifications.h"
#include "Model/Preferences.h"
#include "Model/Updates.h"
#include "Orb/OrbView.h"
#include "Platform/Application.h"
#include "Runtime/Resources.h"
#include "Settings/AppChooser.h"
#include "Settings/KeyedRows.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/ModelStatusView.h"
#include "Settings/SettingsModel.h"
#include "Settings/SettingsViews.h"
#include "Ui/Flow.h"
#include "Ui/LinkProblemLine.h"
#include "Ui/ShownDates.h"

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

// The object name "detail" lets permissionRow() find the second label and replace its text. The
// title has to stay the first label, because whatsNew() takes the first one it finds.
QWidget* textColumn(const QString& title, const QString& detail, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(SettingsViews::wrappingLabel(title, column));
    auto* below = SettingsViews::secondaryLabel(detail, column);
    below->setObjectName("detail");
    stack->addWidget(below);
    return column;
}

// The colour is written as #AARRGGBB, which Qt style sheets accept, so a translucent fill would
// keep its alpha.
QLabel* badgeLabel(const QString& text, const QColor& fill) {
    auto* badge = new QLabel(text);
    badge->setStyleSheet(QString("QLabel { color: white; font-weight: bold; padding: 1px 5px;"
                                 " border-radius: 7px; background: %1; }")
                             .arg(fill.name(QColor::HexArgb)));
    return badge;
}

// Credits Parakeet only once its download is ready; in every other state, failed and unfinished
// ones included, the line names pocketsphinx.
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
        // Lightness runs from 0 to 255, so a window colour of 30 counts as dark and one of 240 as
        // light. It is read at each paint, so a changed theme shows at the next repaint.
        orb.setDark(palette().color(QPalette::Window).lightness() < 128);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        orb.draw(painter, 0.6);
    }
};

} // namespace

QString GeneralPane::versionLine() {
    const QString version = "You have Tavrin " + Updates::current();
    // A copy run from where it was built is updated by building a newer one; no package
    // manager knows of it.
    if (Runtime::Resources::runsFromBuildTree())
        return version + ", run from its build folder. Build a newer version to update it.";
    return version + ". Your package manager keeps it up to date.";
}

// A failed download counts as busy too, so its section stays on the page instead of vanishing with
// the error.
bool GeneralPane::downloadBusy() {
    using Case = ModelDownload::State::Case;
    const auto kind = ModelDownload::shared().state().kind;
    return kind == Case::downloading || kind == Case::preparing || kind == Case::failed;
}

// Forgets the finished update both in memory and in the stored defaults. If the stored key stayed
// behind, the two would disagree.
void GeneralPane::leave(Updates& updates) {
    updates.setJustUpdated(std::nullopt);
    updates.defaults().remove("updatedTo");
}

// The model, preferences and updates are held by reference and must outlive the pane. pausedShown
// and downloadShown start with the present values, so that the first signal refreshes the page
// only if something really changed.
GeneralPane::GeneralPane(SettingsModel& model, Preferences& prefs, Updates& updates)
    : choose(AppChooser::choose), model(model), prefs(prefs), updates(updates),
      pausedShown(model.controller.state().pausedFor()),
      downloadShown(ModelDownload::shared().state().kind) {
    connect(&model, &SettingsModel::changed, this, [this] { scheduleRefresh(); });
    connect(&prefs, &Preferences::changed, this, [this] { scheduleRefresh(); });
    connect(&updates, &Updates::availableChanged, this, [this] { scheduleRefresh(); });
    connect(&updates, &Updates::justUpdatedChanged, this, [this] { scheduleRefresh(); });
    // The status view follows the download itself; the pane only shows or hides its section
    // and names the model that dictates.
    connect(&ModelDownload::shared(), &ModelDownload::stateChanged, this, [this] {
        const auto kind = ModelDownload::shared().state().kind;
        // exchange() stores the new kind and returns the old one. Further signals within the same
        // state, such as a series of them while downloading, therefore cause no refresh.
        if (std::exchange(downloadShown, kind) != kind)
            scheduleRefresh();
    });
    connect(&model.controller.state(), &AppState::changed, this, [this] {
        // The app state reports changes of many sorts; only a different pause reason matters to
        // this page.
        if (std::exchange(pausedShown, this->model.controller.state().pausedFor()) !=
            this->model.controller.state().pausedFor())
            scheduleRefresh();
    });
    assemble();
}

// The news stands second while there is some and otherwise sinks below the games: header,
// permissions, behavior, games, whatsNew, bugReport, about. The flags move or leave out sections
// but bring in no other ids.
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

// Stored dates are parsed in the C locale, so the user's language plays no part. "2024-05-03"
// becomes a date in the user's form; text that does not parse, such as "soon", is shown unchanged.
QString GeneralPane::date(const QString& stored) {
    const QDate parsed = QLocale::c().toDate(stored, "yyyy-MM-dd");
    if (!parsed.isValid())
        return stored;
    return ShownDates::day(parsed);
}

// Makes every section, the speech model's included, because arrange() looks them up by id and
// expects to find each one. The order used here is provisional.
void GeneralPane::build(QVBoxLayout* column) {
    page = column;
    for (const auto& id : sections(false, true)) {
        QWidget* made = makeSection(id);
        made->setObjectName(id);
        sectionWidgets[id] = made;
        column->addWidget(made);
    }
    follow(this, [this] { arrange(); });
}

// Compares each section's place in the layout with its place in the list, from the top down, and
// moves only those that differ. When news arrives, whatsNew goes from 5 to 1 and the rest then
// already match. The widgets are moved, not rebuilt, so they keep their state. An id without a
// widget would make at() throw.
void GeneralPane::arrange() {
    const bool news = updates.available() || updates.justUpdated();
    // The speech model's section keeps its place and shows only while the download is busy.
    const QStringList order = sections(news, true);
    for (int i = 0; i < order.size(); ++i) {
        QWidget* placed = sectionWidgets.at(order[i]);
        if (page->indexOf(placed) != i) {
            page->removeWidget(placed);
            page->insertWidget(i, placed);
        }
    }
    // The section is hidden rather than left out of the order, so the positions counted above stay
    // the same.
    sectionWidgets.at("speechModel")->setVisible(downloadBusy());
}

QWidget* GeneralPane::makeSection(const QString& id) {
    if (id == "header")
        return new PaneHeader(SettingsTab::general);
    if (id == "whatsNew")
        return whatsNew();
    if (id == "permissions")
        return permissions();
    if (id == "speechModel")
        return speechModel();
    if (id == "behavior")
        return behavior();
    if (id == "games")
        return games();
    if (id == "bugReport")
        return bugReport();
    // Serves "about", and any id not tested above, so a new section needs its own test before this
    // line.
    return aboutFooter();
}

// Puts the install row, the recent notes and the version line together. The install row is always
// built and shown only while an update is available.
QWidget* GeneralPane::whatsNew() {
    auto* section = new FormSection("What's new");
    auto* update = new QWidget(section);
    auto* row = new QHBoxLayout(update);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    auto* icon = new QLabel(update);
    icon->setPixmap(SettingsViews::symbol("arrow.down.circle.fill", blue, 22));
    row->addWidget(icon);
    // The title is left empty because the version is not known yet; the callback below writes it
    // at each refresh.
    auto* ready = textColumn({}, "Your settings, words and unlocks stay as they are.", update);
    ready->setObjectName("updateRow");
    row->addWidget(ready, 1);
    auto* install = new QPushButton("Install Update…", update);
    install->setDefault(true);
    // Only announces the wish to update; the work is left to whoever listens for the notification.
    connect(install, &QPushButton::clicked, this,
            [] { Notifications::post(checkForUpdatesNotification); });
    row->addWidget(install);
    section->addRow(update);
    // Without a name to search for, this finds the first label, which is the title because
    // textColumn() adds it before the detail.
    auto* readyTitle = ready->findChild<QLabel*>();
    follow(update, [this, update, readyTitle] {
        const auto version = updates.available();
        readyTitle->setText("Tavrin " + version.value_or(QString()) + " is ready to install");
        update->setVisible(version.has_value());
    });
    section->addRow(releaseNotes(section));
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(SettingsViews::secondaryLabel(versionLine()), 1);
    section->addLayoutRow(versionRow);
    return section;
}

// The first three notes, made again only when their badges change: they hold no control.
QWidget* GeneralPane::releaseNotes(QWidget* parent) {
    auto* notesArea = new QWidget(parent);
    auto* column = new QVBoxLayout(notesArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    follow(notesArea, [this, notesArea, column, shown = std::optional<QString>()]() mutable {
        const auto& justUpdated = updates.justUpdated();
        // The exchange leaves the new value in shown, so this compares the previous value with the
        // present one. shown starts as absent, which differs even from an empty string, so the
        // first run always builds the notes.
        if (std::exchange(shown, justUpdated.value_or(QString())) == shown)
            return;
        // takeAt() hands over the layout item but does not delete its widget, so both have to be
        // deleted.
        while (QLayoutItem* item = column->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const auto& notes = ReleaseNote::all();
        const QString current = Updates::current();
        for (std::size_t i = 0; i < std::min<std::size_t>(3, notes.size()); ++i) {
            const auto& note = notes[i];
            std::optional<QString> badge;
            // Only the note of the running version gets a badge: "New" right after updating to it,
            // "Installed" otherwise.
            if (note.version == current)
                badge = justUpdated == note.version ? "New" : "Installed";
            // The full layout is kept for the newest note, and only if it has sections. The
            // others, and a newest note without sections, get the plain row below.
            if (note.sections && note.version == notes.front().version) {
                column->addWidget(
                    new RichReleaseNote(note, *note.sections, badge, date(note.date), notesArea));
                continue;
            }
            auto* row = new QWidget(notesArea);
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
            column->addWidget(row);
        }
        notesArea->setVisible(column->count() > 0);
    });
    return notesArea;
}

// Both rows share permissionRow(), but only the microphone has a third case beside allowed and not
// allowed: no device at all.
QWidget* GeneralPane::permissions() {
    auto* section = new FormSection("Permissions");
    const auto micGranted = [this] {
        return model.micStatus() == SettingsModel::MicStatus::authorized;
    };
    // Without any input device there is nothing to allow: the row says what to do instead.
    section->addRow(permissionRow(
        "Microphone", "To hear you. Audio never leaves this computer.", micGranted,
        [this] { model.requestMic(); },
        [this]() -> std::optional<QString> {
            if (!model.noMicrophone())
                return std::nullopt;
            return QStringLiteral("No microphone found. Plug one in; Tavrin finds it by itself.");
        }));
    auto* where = SettingsViews::secondaryLabel(
        "Choose your microphone as the input in your desktop's sound settings.");
    where->setObjectName("soundSettingsHint");
    section->addRow(where);
    // The hint helps only if there is a microphone, it is not allowed yet and no sound settings
    // can be opened. With no device the row above already says what to do.
    follow(where, [this, where, micGranted] {
        where->setVisible(!micGranted() && model.noSoundSettings() && !model.noMicrophone());
    });
    section->addRow(permissionRow(
        "Accessibility", "To notice your key and type for you. It never records your keystrokes.",
        [this] { return model.accessibilityGranted(); },
        [this] { model.open("Privacy_Accessibility"); }));
    auto* setup = new QHBoxLayout;
    setup->addStretch(1);
    auto* again = new QPushButton("Run Setup Again…");
    connect(again, &QPushButton::clicked, this,
            [] { Notifications::post(showOnboardingNotification); });
    setup->addWidget(again);
    section->addLayoutRow(setup);
    return section;
}

// Shows one of three states: granted has a green mark and "Allowed"; not granted has an orange
// mark and the button; missing has an orange mark, its own message in place of the detail, and no
// button. The missing function may be empty, as it is for Accessibility.
QWidget* GeneralPane::permissionRow(const QString& title, const QString& detail,
                                    std::function<bool()> granted, std::function<void()> action,
                                    std::function<std::optional<QString>()> missing) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* icon = new QLabel(row);
    line->addWidget(icon);
    auto* texts = textColumn(title, detail, row);
    auto* shownDetail = texts->findChild<QLabel*>("detail");
    line->addWidget(texts, 1);
    auto* allowed = SettingsViews::secondaryLabel("Allowed", row);
    line->addWidget(allowed);
    auto* allow = new QPushButton("Allow…", row);
    connect(allow, &QPushButton::clicked, row, std::move(action));
    line->addWidget(allow);
    follow(row, [=, shown = std::optional<std::pair<bool, QString>>()]() mutable {
        const bool now = granted();
        // A granted permission wins, so missing() is not even asked then.
        const std::optional<QString> absent = now || !missing ? std::nullopt : missing();
        // The text stands in for the third state, so a message from missing() must differ from the
        // detail. Otherwise the change would go unnoticed and the button would stay as it was.
        const std::pair state(now, absent.value_or(detail));
        if (std::exchange(shown, state) == state)
            return;
        icon->setPixmap(
            SettingsViews::symbol(now ? "checkmark.circle.fill" : "exclamationmark.circle.fill",
                                  now ? green : orange, 16));
        shownDetail->setText(state.second);
        allowed->setVisible(now);
        allow->setVisible(!now && !absent);
    });
    return row;
}

QWidget* GeneralPane::speechModel() {
    auto* section = new FormSection("Speech model");
    section->addRow(new ModelStatusView(ModelDownload::shared(), true));
    return section;
}

// Each control pairs a getter with a setter on the preferences or the model, so the page itself
// keeps no copy of a setting.
QWidget* GeneralPane::behavior() {
    auto* section = new FormSection("Behavior");
    auto* picker =
        new MicrophonePicker(prefs.microphoneUID(), prefs.preferBuiltInMic(),
                             [this](const QString& uid) { prefs.setMicrophoneUID(uid); });
    section->addRow(picker);
    // The picker is told the stored choice again at each refresh, since the preferences can change
    // elsewhere, for instance through the switch below.
    follow(picker,
           [this, picker] { picker->present(prefs.microphoneUID(), prefs.preferBuiltInMic()); });
    auto* prefer = addSwitch(
        section, "Prefer this computer's mic",
        "Automatic uses a mic you plugged in, otherwise this computer's mic, so a Bluetooth "
        "headset keeps full-quality sound while you talk. With the lid closed, it uses your "
        "headset.",
        [this] { return prefs.preferBuiltInMic(); },
        [this](bool on) { prefs.setPreferBuiltInMic(on); });
    // The switch's row, with its description, stands only while the choice is Automatic.
    QWidget* preferRow = prefer->parentWidget();
    follow(preferRow,
           [this, preferRow] { preferRow->setVisible(prefs.microphoneUID().isEmpty()); });
    addSwitch(
        section, "Lower speaker sound while dictating",
        "So music playing out loud doesn’t drown out your voice. Headphones are left alone.",
        [this] { return prefs.duckSpeakers(); }, [this](bool on) { prefs.setDuckSpeakers(on); });
    addSwitch(
        section, "Play sounds",
        "A soft keyboard thock when it starts and stops listening, and a double tap when your "
        "text lands.",
        [this] { return prefs.playSounds(); }, [this](bool on) { prefs.setPlaySounds(on); });
    addSwitch(
        section, "Put my clipboard back after pasting", {},
        [this] { return prefs.restoreClipboard(); },
        [this](bool on) { prefs.setRestoreClipboard(on); });
    addSwitch(
        section, "Launch at login", {}, [this] { return model.launchAtLogin(); },
        [this](bool on) { model.setLaunchAtLogin(on); });
    // Decided once while the page is built: without a dock the switch does not exist at all.
    if (Platform::application().hasDock())
        addSwitch(
            section, "Show in taskbar",
            "Keep Tavrin in the taskbar and Alt+Tab too. Click it to open Settings.",
            [this] { return prefs.showInDock(); }, [this](bool on) { prefs.setShowInDock(on); });
    return section;
}

// Each control here that changes what causes a pause stores the setting first and then calls
// evaluateGuard(), so the change counts at once and not only when the next game starts or ends.
QWidget* GeneralPane::games() {
    auto* section = new FormSection("Games & performance");
    addSwitch(
        section, "Pause while games are running",
        "Frees the shortcut and the speech model until you quit the game.",
        [this] { return prefs.pauseForGames(); },
        [this](bool on) {
            prefs.setPauseForGames(on);
            model.evaluateGuard();
        });
    auto* hot = addSwitch(
        section, "Also pause when the computer is running hot", {},
        [this] { return prefs.pauseWhenHot(); },
        [this](bool on) {
            prefs.setPauseWhenHot(on);
            model.evaluateGuard();
        });
    // Heat is an addition to the game rule, so the switch is greyed out without it. Its stored
    // value stays and applies again when games are switched back on.
    follow(hot, [this, hot] { hot->setEnabled(prefs.pauseForGames()); });
    // The rows are keyed by application id, and each remove button passes its own id on to
    // removePauseApp().
    auto* apps = new KeyedRows(
        [this](const QString& id) { return new AppLabel(id, [this, id] { removePauseApp(id); }); },
        10, section);
    section->addRow(apps);
    follow(apps, [this, apps] { apps->showKeys(prefs.pauseApps()); });
    auto* last = new QHBoxLayout;
    auto* paused = new StatusLine(gray, "pause.circle.fill", {});
    last->addWidget(paused);
    follow(paused, [this, paused] {
        const auto& reason = model.controller.state().pausedFor();
        // Without a reason the text would end after "Paused for ", but the next line hides it in
        // that case.
        paused->set(gray, "pause.circle.fill", "Paused for " + reason.value_or(QString()));
        paused->setVisible(reason.has_value());
    });
    last->addStretch(1);
    auto* add = new QPushButton("Add App…");
    add->setToolTip("Pause for another app too, like a video editor");
    connect(add, &QPushButton::clicked, this, [this] { addPauseApp(); });
    last->addWidget(add);
    section->addLayoutRow(last);
    section->setFooter("Games are spotted by their desktop category (Game), a Steam, Epic or "
                       "GOG games folder, the launcher they were started from (Steam, Lutris, "
                       "Heroic, Bottles, Prism Launcher, the Minecraft launcher), or a known "
                       "emulator like RetroArch.");
    return section;
}

// Leaves everything alone when the dialog is cancelled or the application is already listed, so an
// id is not added twice and the order of the list is the order of adding.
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
    // Takes out every copy of the id, in case a stored list holds it more than once.
    apps.removeAll(bundleID);
    prefs.setPauseApps(apps);
    model.evaluateGuard();
}

// The button is the same with or without a report service; only the sentence beside it changes.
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

// Sets the orb beside the name, the speech model credit and the links. The name shows "dev" as its
// version when the application carries no version string.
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
    auto* credit = SettingsViews::secondaryLabel(creditLine());
    // The credit is read again at each refresh, because a finished download changes the model that
    // it names.
    follow(credit, [credit] { credit->setText(creditLine()); });
    texts->addWidget(credit);
    // One wrapping line of links, so a narrow window never overflows; each is a Tab stop. A page
    // of the placeholder site is left out: it would open nothing.
    auto* problem = new LinkProblemLine;
    auto* links = new QWidget;
    links->setObjectName("links");
    auto* flow = new Flow(12, 2, links);
    flow->setContentsMargins(0, 2, 0, 0);
    const std::pair<QString, QUrl> pages[] = {{"Support", ProductSite::support()},
                                              {"Leave a Review", ReviewPrompt::reviewURL()},
                                              {"Privacy Policy", ProductSite::privacy()},
                                              {"Terms", ProductSite::terms()}};
    // Each button keeps its own copy of the address, as the array is gone once this method
    // returns.
    for (const auto& [label, address] : pages)
        if (!ProductSite::isPlaceholder(address))
            flow->addWidget(new LinkButton(
                label, [address] { return std::optional(address); }, problem));
    // Stays in the row even when the notices file cannot be found; it then yields no address, and
    // the shared problem line is there for such a link.
    flow->addWidget(new LinkButton(
        "Acknowledgements",
        []() -> std::optional<QUrl> {
            if (const auto path = Runtime::Resources::resourcePath("ThirdPartyNotices", "txt", {}))
                return QUrl::fromLocalFile(*path);
            return std::nullopt;
        },
        problem));
    texts->addWidget(links);
    // Added after the links so that a problem with any of them appears below the whole row.
    texts->addWidget(problem);
    row->addLayout(texts, 1);
    return footer;
}
