/*
 * Builds the Dictionary tab and the menu button that chooses where a word is used. The form keeps
 * its state in written, spoken and apps; add() hands these to added(), which returns a new list,
 * and the pane stores that list in the preferences. Word rows work the same way: each edit copies
 * the list, changes the entry with the row's id and stores the copy. The change signal then
 * schedules a refresh, and the callbacks given to follow() bring the widgets in line with what is
 * stored. These callbacks must not trigger the edit handlers, or a refresh would write back to the
 * preferences.
 */
#include "Settings/DictionaryPane.h"

#include "Settings/AppKinds.h"
#include "Settings/KeyedRows.h"
#include "Settings/SettingsViews.h"
#include "Text/Trimming.h"
#include "Ui/ElidedField.h"
#include "Ui/Elision.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// An absent scope holds no kind, although it means everywhere. The menu therefore shows
// "Everywhere" with all the kinds unchecked.
bool holds(const AppScope& apps, AppCategory kind) {
    return apps && std::find(apps->begin(), apps->end(), kind) != apps->end();
}

QString joinForms(const QStringList& forms) {
    return forms.join(", ");
}

// Brings a field back to the start of its text when the focus leaves it.
class FromTheStart : public QObject {
public:
    // The edit is also the parent, so the filter is deleted with it and nobody needs to keep the
    // pointer.
    explicit FromTheStart(QLineEdit* edit) : QObject(edit), edit(edit) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            edit->setCursorPosition(0);
        // The event is only watched: the edit must still get its own FocusOut, or it would go on
        // acting as if it had the focus.
        return false;
    }

private:
    QLineEdit* edit;
};

} // namespace

// Builds the menu once and leaves the current scope to setScope(). A click does not change the
// button itself: it passes the new scope to the changed callback, and the owner must answer with
// setScope(), or the next click would start from the old scope.
AppScopeMenu::AppScopeMenu(const AppScope& apps, bool compact,
                           std::function<void(const AppScope&)> changed, QWidget* parent)
    : QToolButton(parent), compact(compact) {
    setToolTip("Which apps this word is used in");
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAutoRaise(true);
    QFont font = this->font();
    if (compact)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    setFont(font);
    const QColor ink = palette().color(QPalette::Text);
    auto* menu = new QMenu(this);
    everywhere = menu->addAction("Everywhere");
    connect(everywhere, &QAction::triggered, this, [changed] { changed(std::nullopt); });
    menu->addSeparator();
    for (const auto kind : allAppCategories) {
        const auto& naming = AppKinds::naming(kind);
        // A menu takes "&" for a keyboard mnemonic; the title shows it as written.
        auto* item = menu->addAction(QString(naming.title).replace("&", "&&"));
        item->setIcon(QIcon(SettingsViews::symbol(naming.symbol, ink, 14)));
        item->setCheckable(true);
        // toggled also fires when code changes the check mark, which is why setScope() blocks the
        // item's signals.
        connect(item, &QAction::toggled, this,
                [this, kind, changed](bool on) { changed(toggled(scope, kind, on)); });
        kindItems.emplace_back(kind, item);
    }
    setMenu(menu);
    // Comes last because setScope() uses the "Everywhere" action and the kind items made above.
    setScope(apps);
}

// Makes the summary, its colour and the check marks agree with the scope. It calls no callback, so
// owners may call it from within changed or from a refresh.
void AppScopeMenu::setScope(const AppScope& apps) {
    scope = apps;
    setText(summary(apps));
    QPalette palette = this->palette();
    // In a compact row "Everywhere" is the plain case and is drawn fainter, so that words with a
    // narrower scope stand out.
    palette.setColor(QPalette::ButtonText, compact && isEverywhere(apps)
                                               ? SettingsViews::tertiary(this)
                                               : SettingsViews::secondary(this));
    setPalette(palette);
    everywhere->setIcon(isEverywhere(apps) ? QIcon(SettingsViews::symbol(
                                                 "checkmark", palette.color(QPalette::Text), 14))
                                           : QIcon());
    for (const auto& [kind, item] : kindItems) {
        // Without the blocker each setChecked() would come back through changed as if the user had
        // clicked, with a scope built from a half-updated menu.
        const QSignalBlocker quiet(item);
        item->setChecked(holds(apps, kind));
    }
    // The summary decides the size hints, so a new one needs a new layout.
    updateGeometry();
}

namespace {

// The padding at the ends of the button, and the arrow after the summary.
constexpr int sidePadding = 5;
// sizeHint(), textRect() and arrowRect() share these measures and must go on doing so. Around the
// text they add up to 5 + 4 + 7 + 5 = 21 pixels.
constexpr int arrowGap = 4;
constexpr int arrowWidth = 7;
constexpr int arrowHeight = 4;

} // namespace

// Gives the text its full width or what the padding and the arrow leave over. In a button 100 wide
// there is room for 100 - 10 - 4 - 7 = 79: a summary of 60 keeps 60, one of 120 is cut to 79. A
// button narrower than 21 gets a width of 0, not a negative one.
QRect AppScopeMenu::textRect() const {
    const int room = width() - 2 * sidePadding - arrowGap - arrowWidth;
    const int textWidth = std::min(fontMetrics().horizontalAdvance(text()), std::max(room, 0));
    return {sidePadding, 0, textWidth, height()};
}

QString AppScopeMenu::shownText() const {
    return Elision::fitted(text(), fontMetrics(), textRect().width());
}

// Takes the summary out of the full width and puts back at most eight average characters. With a
// summary of 90 and characters of 7, the full width of 111 shrinks to 111 - 90 + 56 = 77. A
// summary shorter than that is not cut at all.
QSize AppScopeMenu::minimumSizeHint() const {
    const QSize whole = sizeHint();
    const int summary = fontMetrics().horizontalAdvance(text());
    const int least = std::min(summary, fontMetrics().averageCharWidth() * 8);
    return {whole.width() - summary + least, whole.height()};
}

// Elision sees the event first, with both the whole and the drawn text; the button handles it only
// if Elision did not.
bool AppScopeMenu::event(QEvent* event) {
    return Elision::showWhole(event, this, text(), shownText()) || QToolButton::event(event);
}

// Follows the text as drawn, not the button's right edge. QRect::right() is the last pixel inside
// the rectangle, hence the + 1: text from 5 with width 60 ends at 64, and the arrow starts at 69.
QRect AppScopeMenu::arrowRect() const {
    const QRect label = textRect();
    return {label.right() + 1 + arrowGap, (height() - arrowHeight) / 2 + 1, arrowWidth,
            arrowHeight};
}

QSize AppScopeMenu::sizeHint() const {
    const int width =
        sidePadding + fontMetrics().horizontalAdvance(text()) + arrowGap + arrowWidth + sidePadding;
    // The style's height is the base, but a font with tall letters still gets three pixels above
    // and below.
    return {width, std::max(QToolButton::sizeHint().height(), fontMetrics().height() + 6)};
}

// The style draws only the button's frame and hover state, from an option without text, icon or
// menu arrow. The summary and the arrow are then painted into textRect() and arrowRect(), the same
// rectangles that the size hints allow for.
void AppScopeMenu::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style would lay its own arrow over the end of the text: the button draws its own.
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QColor ink = palette().color(QPalette::ButtonText);
    painter.setPen(ink);
    painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
    const QRectF arrow(arrowRect());
    // Three points make the arrow: for a rectangle of 7 by 4 the line runs from (0, 0) down to
    // (3.5, 4) and up to (7, 0).
    QPainterPath chevron;
    chevron.moveTo(arrow.topLeft());
    chevron.lineTo(arrow.center().x(), arrow.bottom());
    chevron.lineTo(arrow.topRight());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
}

bool AppScopeMenu::isEverywhere(const AppScope& apps) {
    return !apps || apps->empty();
}

// Starts from an empty set when the scope is absent, so switching Email on under "Everywhere"
// gives Email alone. Switching Email off again leaves nothing, which turns back into an absent
// scope.
AppScope AppScopeMenu::toggled(const AppScope& apps, AppCategory kind, bool on) {
    std::vector<AppCategory> current = apps.value_or(std::vector<AppCategory>{});
    if (on && !holds(current, kind))
        current.push_back(kind);
    if (!on)
        std::erase(current, kind);
    // Rebuilding from allAppCategories makes the order independent of the clicks: Email then Chat
    // is stored just like Chat then Email.
    std::vector<AppCategory> ordered;
    for (const auto candidate : allAppCategories)
        if (holds(current, candidate))
            ordered.push_back(candidate);
    // No kind and every kind both mean everywhere, and both are stored as absent. Checking the
    // last missing kind therefore clears all the check marks at the next setScope().
    if (ordered.empty() || ordered.size() == allAppCategories.size())
        return std::nullopt;
    return ordered;
}

// One kind reads "Email", two read "Chat + Email" and three read "3 kinds of apps". The first test
// also covers the empty list, so the later ones may look into the scope.
QString AppScopeMenu::summary(const AppScope& apps) {
    if (isEverywhere(apps))
        return "Everywhere";
    if (apps->size() > 2)
        return QString::number(apps->size()) + " kinds of apps";
    if (apps->size() == 1)
        return AppKinds::naming(apps->front()).shortName;
    return AppKinds::naming((*apps)[0]).shortName + " + " + AppKinds::naming((*apps)[1]).shortName;
}

// Works on a copy and touches no preferences. A word that is already there, in whatever letter
// case, is merged and moved to the top instead of being listed twice.
std::optional<Preferences::Vocabulary>
DictionaryPane::added(const Preferences::Vocabulary& list, const QString& writtenText,
                      const QString& spokenText, const AppScope& scope, const QUuid& newID) {
    const QString w = Trimming::trimUnicodeBlanks(writtenText);
    if (w.isEmpty())
        return std::nullopt;
    const QString s = Trimming::trimUnicodeBlanks(spokenText);
    Preferences::Vocabulary result = list;
    const auto match = std::find_if(result.begin(), result.end(), [&](const VocabEntry& entry) {
        return entry.written.compare(w, Qt::CaseInsensitive) == 0;
    });
    if (match == result.end()) {
        // Only a fresh entry takes the new id and the form's scope.
        VocabEntry fresh{newID, w, s, std::nullopt, scope};
        result.insert(result.begin(), fresh);
        return result;
    }
    // Copied before the erase, which makes the iterator invalid. The merged entry keeps its id,
    // its scope and its learned mark; only the two forms change.
    VocabEntry merged = *match;
    result.erase(match);
    QStringList forms = merged.spokenForms();
    const QStringList own = forms;
    // A throwaway entry splits the typed text by the same rule as stored text. If the entry has
    // the form "para keet" and the user types "Para Keet" and "parra keet", the result is "para
    // keet, parra keet".
    VocabEntry typed;
    typed.spoken = s;
    for (const auto& form : typed.spokenForms())
        if (std::none_of(own.begin(), own.end(), [&](const QString& mine) {
                return mine.compare(form, Qt::CaseInsensitive) == 0;
            }))
            forms << form;
    merged.written = w;
    merged.spoken = joinForms(forms);
    result.insert(result.begin(), merged);
    return result;
}

DictionaryPane::DictionaryPane(Preferences& prefs) : prefs(prefs) {
    connect(&prefs, &Preferences::changed, this, [this] { scheduleRefresh(); });
    assemble();
}

// Does nothing for a blank word, so Return in an empty form is harmless. The scope is left as it
// is and applies to the next word too.
void DictionaryPane::add() {
    const auto list = added(prefs.vocabulary(), written, spoken, apps, QUuid::createUuid());
    if (!list)
        return;
    // Clearing a field in code does not emit textEdited, so the state and the button have to be
    // reset here by hand.
    written.clear();
    spoken.clear();
    writtenInput->clear();
    spokenInput->clear();
    addButton->setEnabled(false);
    // The caret goes back to the written form, for the next word.
    writtenInput->setFocus();
    prefs.setVocabulary(*list);
}

// The pointer reaches into the stored list: use it at once and do not keep it past a
// setVocabulary().
const VocabEntry* DictionaryPane::entry(const QUuid& id) const {
    for (const auto& candidate : prefs.vocabulary())
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

void DictionaryPane::build(QVBoxLayout* column) {
    column->addWidget(new PaneHeader(SettingsTab::dictionary));
    buildForm(column);
    buildLearning(column);
    buildWords(column);
}

void DictionaryPane::buildForm(QVBoxLayout* column) {
    auto* section = new FormSection("Teach Tavrin a word");
    auto* form = new QFormLayout;
    writtenInput = new QLineEdit;
    writtenInput->setPlaceholderText("Parakeet, ZNQX, loom-tracker");
    spokenInput = new QLineEdit;
    spokenInput->setPlaceholderText("Optional: para keet, z n q x");
    form->addRow("Write it as", writtenInput);
    form->addRow("When I say", spokenInput);
    // The callback uses formScope, which is assigned only after the constructor returns. That
    // works because building the menu emits nothing.
    formScope = new AppScopeMenu(apps, false, [this](const AppScope& scope) {
        apps = scope;
        formScope->setScope(apps);
    });
    form->addRow("Use in", formScope);
    section->addLayoutRow(form);
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addButton = new QPushButton("Add Word");
    addRow->addWidget(addButton);
    section->addLayoutRow(addRow);
    section->setFooter("Near-misses get fixed automatically, so “para keet” becomes “Parakeet” "
                       "even without a spoken form. Spoken forms also work as shortcuts: say “my "
                       "email”, get your address.");
    // textEdited reports typing only, not setText(), so the refresh below cannot run back into
    // this handler.
    connect(writtenInput, &QLineEdit::textEdited, this, [this](const QString& text) {
        written = text;
        addButton->setEnabled(!Trimming::trimUnicodeBlanks(written).isEmpty());
    });
    connect(spokenInput, &QLineEdit::textEdited, this,
            [this](const QString& text) { spoken = text; });
    connect(writtenInput, &QLineEdit::returnPressed, this, [this] { add(); });
    connect(spokenInput, &QLineEdit::returnPressed, this, [this] { add(); });
    connect(addButton, &QPushButton::clicked, this, [this] { add(); });
    // The form's state may be set from outside the fields (tests).
    follow(section, [this] {
        // Set only when different, because setText() moves the caret to the end and would disturb
        // someone typing in the middle of a word.
        if (writtenInput->text() != written)
            writtenInput->setText(written);
        if (spokenInput->text() != spoken)
            spokenInput->setText(spoken);
        formScope->setScope(apps);
        addButton->setEnabled(!Trimming::trimUnicodeBlanks(written).isEmpty());
    });
    column->addWidget(section);
}

void DictionaryPane::buildLearning(QVBoxLayout* column) {
    auto* section = new FormSection("Learning");
    addSwitch(
        section, "Learn from my fixes",
        "Fix a name Tavrin got wrong, and it's added here so it's right next time.",
        [this] { return prefs.learnFromFixes(); },
        [this](bool on) { prefs.setLearnFromFixes(on); });
    addSwitch(
        section, "Listen for names on screen",
        "Names and terms in the app you're typing in (like the email you're answering) are "
        "easier to get right.",
        [this] { return prefs.learnFromScreen(); },
        [this](bool on) { prefs.setLearnFromScreen(on); });
    section->setFooter("All on this computer. Tavrin reads the text only while you dictate or just "
                       "after, keeps nothing but the words you see in this list, and never sends "
                       "anything anywhere.");
    column->addWidget(section);
}

void DictionaryPane::buildWords(QVBoxLayout* column) {
    auto* section = new FormSection("Your words");
    auto* empty = new QWidget;
    auto* stack = new QVBoxLayout(empty);
    auto* icon = new QLabel;
    icon->setPixmap(
        SettingsViews::symbol("character.book.closed", SettingsViews::secondary(empty), 32));
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel("No words yet");
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = SettingsViews::secondaryLabel(
        "Add names, product names and jargon Tavrin keeps getting wrong. Nothing you dictate "
        "is saved, only the words you add here.");
    text->setAlignment(Qt::AlignHCenter);
    stack->addWidget(text);
    section->addRow(empty);
    // The rows are keyed by entry id, not by word, so rewriting a word in place leaves its key as
    // it was.
    auto* rows = new KeyedRows(
        [this, section](const QString& id) { return wordRow(QUuid::fromString(id), section); }, 10,
        section);
    section->addRow(rows);
    // Newest additions on top, as the list stands.
    follow(section, [this, empty, rows] {
        QStringList ids;
        for (const auto& word : prefs.vocabulary())
            ids << word.id.toString();
        empty->setVisible(ids.isEmpty());
        rows->showKeys(ids);
    });
    column->addWidget(section);
}

// Builds one editable row for the entry with this id. The row keeps only the id and looks the
// entry up whenever it needs it, because entries move and disappear while the row exists. The
// widgets start empty and are filled by the follow() callback at the end.
QWidget* DictionaryPane::wordRow(const QUuid& id, QWidget* parent) {
    // Returns a changed copy of the list. If the entry is gone, the copy is the same as the stored
    // list.
    const auto update = [this, id](const std::function<void(VocabEntry&)>& change) {
        auto list = prefs.vocabulary();
        for (auto& candidate : list)
            if (candidate.id == id)
                change(candidate);
        return list;
    };
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* writtenEdit = new ElidedField({}, row);
    writtenEdit->setObjectName("written");
    writtenEdit->setAccessibleName("Written");
    writtenEdit->setFrame(false);
    QFont medium = writtenEdit->font();
    medium.setWeight(QFont::Medium);
    writtenEdit->setFont(medium);
    line->addWidget(writtenEdit, 1);
    auto* badge = new QLabel("Learned", row);
    badge->setToolTip("Tavrin added this after you fixed it. Remove it if it's wrong.");
    badge->setStyleSheet("QLabel { padding: 1px 5px; border-radius: 7px; font-weight: 600;"
                         " background: rgba(128,128,128,40); }");
    line->addWidget(badge);
    auto* spokenEdit = new ElidedField({}, row);
    spokenEdit->setObjectName("spoken");
    spokenEdit->setAccessibleName("Spoken forms");
    spokenEdit->setPlaceholderText("Near-misses only");
    spokenEdit->setFrame(false);
    line->addWidget(spokenEdit, 1);
    // A written form emptied in place is not stored: the entry keeps its word, which comes
    // back when the field is left.
    connect(writtenEdit, &QLineEdit::textEdited, this, [this, update](const QString& text) {
        if (!Trimming::trimUnicodeBlanks(text).isEmpty())
            prefs.setVocabulary(update([&](VocabEntry& e) { e.written = text; }));
    });
    connect(writtenEdit, &QLineEdit::editingFinished, this, [this, writtenEdit, id] {
        if (!Trimming::trimUnicodeBlanks(writtenEdit->text()).isEmpty())
            return;
        // By now the last stored spelling is what remained before the field was emptied, since
        // each non-blank edit is stored as it is typed.
        if (const VocabEntry* stored = entry(id))
            writtenEdit->setText(stored->written);
    });
    connect(spokenEdit, &QLineEdit::textEdited, this, [this, update](const QString& text) {
        prefs.setVocabulary(update([&](VocabEntry& e) { e.spoken = text; }));
    });
    // Return ends the editing of a row; it never adds the form's word.
    for (auto* edit : {writtenEdit, spokenEdit}) {
        // Giving up the focus also sends the text back to its start, through the filter installed
        // below.
        connect(edit, &QLineEdit::returnPressed, edit, [edit] { edit->clearFocus(); });
        new FromTheStart(edit);
    }
    auto* scope = new AppScopeMenu(std::nullopt, true, [this, update](const AppScope& apps) {
        prefs.setVocabulary(update([&](VocabEntry& e) { e.apps = apps; }));
    });
    line->addWidget(scope);
    auto* remove = new FlatButton(row);
    remove->setObjectName("remove");
    remove->setFixedSize(22, 22);
    remove->setIcon(
        QIcon(SettingsViews::symbol("minus.circle.fill", SettingsViews::secondary(row), 16)));
    // Reads the list at the time of the click, so edits made since the row was built are kept.
    connect(remove, &QPushButton::clicked, this, [this, id] {
        auto list = prefs.vocabulary();
        std::erase_if(list, [&](const VocabEntry& e) { return e.id == id; });
        prefs.setVocabulary(list);
    });
    line->addWidget(remove);
    follow(row, [this, id, writtenEdit, spokenEdit, badge, scope, remove] {
        const VocabEntry* stored = entry(id);
        // The entry may already be deleted while its row still stands.
        if (!stored)
            return;
        // A field being typed in shows what is typed; the others show what is stored, from
        // the start of their text.
        for (const auto& [edit, text] :
             {std::pair{writtenEdit, stored->written}, std::pair{spokenEdit, stored->spoken}})
            if (!edit->hasFocus() && edit->text() != text) {
                // Does not emit textEdited, so showing a stored value does not store it again.
                edit->setText(text);
                edit->setCursorPosition(0);
            }
        // An entry without a learned mark counts as typed by the user.
        badge->setVisible(stored->learned.value_or(false));
        scope->setScope(stored->apps);
        remove->setToolTip("Remove " + stored->written);
        remove->setAccessibleName("Remove " + stored->written);
    });
    return row;
}
