/*
 * Holds the application's settings in memory and writes each change through to the settings store.
 * The constructor reads everything once: it converts older storage forms first, then loads each
 * group, replaces what cannot be used by defaults and, in some cases, writes the corrected value
 * back. After that, getters work on the values in memory, and each setter updates the memory, then
 * the store, and then emits changed() with the key. Vocabulary that cannot be read is carried
 * along and saved again, not dropped. The custom colours are also copied into the palette that the
 * pill's drawing reads.
 */
#include "Model/Preferences.h"

#include "Model/HotkeyCapture.h"
#include "Model/Notifications.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"
#include "Platform/LanguageModel.h"
#include "Platform/Log.h"
#include "Runtime/LineBreaks.h"
#include "Text/Trimming.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

using Platform::SettingsStore;

namespace {

const QString builtInWord = QStringLiteral("Tavrin");
// Separated by commas, the form in which an entry's spoken text is stored; seedBuiltInWords()
// splits it at the commas.
const QString builtInSpoken = QStringLiteral("tav rin, tav reen, tavin, tavran, tavren, tovrin");
// More than one colour, because the palette falls back to the rainbow below two.
const QStringList defaultCustomColors{"#FF4F8B", "#7B5CFF", "#29C7FF"};

// ---- Reading stored values

// The stored Boolean; anything else, absence included, gives the fallback.
bool storedBoolean(const SettingsStore& defaults, const QString& key, bool fallback) {
    const QVariant value = defaults.object(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

// Lists the numeric types one by one, so a Boolean or a string holding digits is not taken for a
// number.
std::optional<double> storedNumber(const SettingsStore& defaults, const QString& key) {
    const QVariant value = defaults.object(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

template <class Look>
std::optional<Look> storedLook(const SettingsStore& defaults, const QString& key) {
    // An absent string and one that names no case both give nothing, so the caller's default
    // covers both.
    const auto raw = defaults.string(key);
    return raw ? lookFromRaw<Look>(*raw) : std::nullopt;
}

// The settings that are lists or dictionaries. The suite holds them as plain JSON values;
// earlier versions stored their JSON text as data, which is still read.
const QStringList structuredKeys{"hotkey", "vocabulary", "styles", "appOverrides", "pauseApps"};

// Brings both storage forms to one JSON value, which is always an array or an object. An absent
// setting is an invalid variant and falls to the default case.
std::optional<QJsonValue> storedJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        // Text that does not parse gives a null document, which is neither an array nor an object
        // and so ends as nothing.
        const auto document = QJsonDocument::fromJson(value.toByteArray());
        if (document.isArray())
            return document.array();
        if (document.isObject())
            return document.object();
        return std::nullopt;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QJsonArray::fromVariantList(value.toList());
    case QMetaType::QVariantMap:
        return QJsonObject::fromVariantMap(value.toMap());
    default:
        return std::nullopt;
    }
}

// A stored structured value as the log shows it: its JSON, cut short.
QString shownValue(const std::optional<QJsonValue>& json) {
    constexpr qsizetype longest = 200;
    if (!json)
        return QStringLiteral("(no JSON list or object)");
    // Only arrays and objects come out of storedJson(), so whatever is no array can be taken as an
    // object.
    const QJsonDocument document =
        json->isArray() ? QJsonDocument(json->toArray()) : QJsonDocument(json->toObject());
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    return text.size() > longest ? text.left(longest) + QStringLiteral("…") : text;
}

// A setting that is stored but does not decode takes its default, and the log says so.
template <class Value>
std::optional<Value> load(const SettingsStore& defaults, const QString& key,
                          std::optional<Value> (*decode)(const QJsonValue&)) {
    // An absent setting is normal and is not logged; only one that is present and unreadable is.
    if (!defaults.has(key))
        return std::nullopt;
    const auto json = storedJson(defaults.object(key));
    auto value = json ? decode(*json) : std::nullopt;
    if (!value)
        Log::info("settings: the stored " + key + " cannot be read; using the default");
    return value;
}

// Used for sets before they are stored: a QSet has no fixed order, and sorting keeps the stored
// list the same for the same content.
QStringList sorted(QStringList strings) {
    strings.sort();
    return strings;
}

QString rawString(std::string_view raw) {
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

// ---- JSON forms of the container settings

std::optional<QJsonArray> jsonArray(const QJsonValue& json) {
    return json.isArray() ? std::optional(json.toArray()) : std::nullopt;
}

std::optional<Hotkey> decodeHotkey(const QJsonValue& json) {
    if (!json.isObject())
        return std::nullopt;
    // Hotkey parses JSON text, so the object is turned back into text first; plainHotkey() makes
    // the same detour the other way.
    return Hotkey::fromJson(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
}

QVariant plainHotkey(const Hotkey& hotkey) {
    return QJsonDocument::fromJson(hotkey.toJson()).object().toVariantMap();
}

// A dictionary keyed by an enumeration is one flat array: category, style, category, style...
QJsonArray encodeStyles(const Preferences::Styles& styles) {
    QJsonArray array;
    for (const auto& [category, style] : styles) {
        array.append(rawString(rawValue(category)));
        array.append(rawString(rawValue(style)));
    }
    return array;
}

std::optional<Preferences::Styles> decodeStyles(const QJsonValue& json) {
    const auto array = jsonArray(json);
    // An odd number of elements leaves a category without a style, so the array cannot be a list
    // of pairs.
    if (!array || array->size() % 2 != 0)
        return std::nullopt;
    Preferences::Styles styles;
    // One bad pair rejects the whole setting, and load() then reports it. If a category occurs
    // twice, the later pair wins.
    for (qsizetype i = 0; i < array->size(); i += 2) {
        const auto category = appCategoryFromRaw(array->at(i).toString().toStdString());
        const auto style = writingStyleFromRaw(array->at(i + 1).toString().toStdString());
        // toString() gives an empty string for anything that is no string, so the types are
        // checked as well as the parsed names.
        if (!array->at(i).isString() || !array->at(i + 1).isString() || !category || !style)
            return std::nullopt;
        styles[*category] = *style;
    }
    return styles;
}

QJsonObject encodeOverrides(const Preferences::AppOverrides& overrides) {
    QJsonObject object;
    for (const auto& [bundleID, category] : overrides)
        object.insert(bundleID, rawString(rawValue(category)));
    return object;
}

// Takes all members or none: a single unknown category rejects the whole dictionary.
std::optional<Preferences::AppOverrides> decodeOverrides(const QJsonValue& json) {
    if (!json.isObject())
        return std::nullopt;
    Preferences::AppOverrides overrides;
    const auto object = json.toObject();
    for (auto member = object.begin(); member != object.end(); ++member) {
        const auto category = appCategoryFromRaw(member.value().toString().toStdString());
        if (!member.value().isString() || !category)
            return std::nullopt;
        overrides[member.key()] = *category;
    }
    return overrides;
}

// One element that is no string rejects the whole list.
std::optional<QStringList> decodeStrings(const QJsonValue& json) {
    const auto array = jsonArray(json);
    if (!array)
        return std::nullopt;
    QStringList strings;
    for (const auto& element : *array) {
        if (!element.isString())
            return std::nullopt;
        strings << element.toString();
    }
    return strings;
}

// The entries that decode, and the stored elements that do not, kept as they were.
struct StoredVocabulary {
    Preferences::Vocabulary entries;
    // Written back by writeVocabulary() after the readable entries, so saving the vocabulary does
    // not lose them.
    QJsonArray unreadable;
};

// Fails only when the value is no array. A bad element is set aside on its own, unlike in the
// other decoders, where it would cost the user the whole setting.
std::optional<StoredVocabulary> decodeVocabulary(const QJsonValue& json) {
    const auto array = jsonArray(json);
    if (!array)
        return std::nullopt;
    StoredVocabulary stored;
    for (const auto& element : *array) {
        if (auto entry = VocabEntry::fromJson(element))
            stored.entries.push_back(std::move(*entry));
        else
            stored.unreadable.append(element);
    }
    return stored;
}

// ---- Vocabulary text clean-up

using Runtime::isLineBreak;

// The first non-empty line, trimmed of blanks.
QString clean(const QString& text) {
    // For "\n\nfoo\nbar" the start moves from 0 to 1 to 2, where the line "foo" ends the search.
    // The loop also runs once with start at the end of the text, which finds an empty line and
    // stops.
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text[end]))
            ++end;
        // Tests for characters, not for visible ones: a line made only of blanks ends the search
        // too.
        if (end > start)
            return Trimming::trimUnicodeBlanks(text.mid(start, end - start));
        start = end + 1;
    }
    return {};
}

// Also removes "~" and blanks in any mix from the end, so "foo ~ ~" becomes "foo". A "~" at the
// front or inside stays.
QString cleanWord(const QString& text) {
    QString word = clean(text);
    while (!word.isEmpty() && (word.back() == u'~' || word.back().isSpace()))
        word.chop(1);
    return word;
}

// The text must not be empty. Reads a surrogate pair as one code point, since punctuation outside
// the basic plane takes two UTF-16 units; a lone surrogate is returned as it is.
char32_t firstCodePoint(const QString& text) {
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// The mirror of firstCodePoint(), with the same need for non-empty text.
char32_t lastCodePoint(const QString& text) {
    const auto n = text.size();
    if (n > 1 && text[n - 1].isLowSurrogate() && text[n - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[n - 2], text[n - 1]);
    return text[n - 1].unicode();
}

// How many UTF-16 units to remove for a code point, so that a pair is never cut in half.
qsizetype unitsOf(char32_t codePoint) {
    return QChar::requiresSurrogates(codePoint) ? 2 : 1;
}

// Removes punctuation from both ends and leaves it inside. Unicode counts "+" and "~" as symbols,
// not punctuation, so "C++" keeps its end. Text that is all punctuation becomes empty, which the
// first test in each loop catches before a code point is read.
QString trimPunctuation(QString text) {
    while (!text.isEmpty() && QChar::isPunct(firstCodePoint(text)))
        text.remove(0, unitsOf(firstCodePoint(text)));
    while (!text.isEmpty() && QChar::isPunct(lastCodePoint(text)))
        text.chop(unitsOf(lastCodePoint(text)));
    return text;
}

bool sameText(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool containsText(const QStringList& list, const QString& text) {
    return std::any_of(list.begin(), list.end(), [&](const auto& s) { return sameText(s, text); });
}

// Trimming punctuation can bare a blank or a "~" that cleaning removes, which can bare more
// punctuation: both are repeated until neither changes the form, so that the next tidy
// finds it as it was stored.
QString tidiedForm(const QString& piece) {
    QString form = piece;
    while (true) {
        // "(foo ~)" first becomes "foo ~", because the bracket hides the "~" from cleanWord(). The
        // second pass gives "foo", and the third changes nothing and ends the loop. Each pass that
        // changes the form shortens it, so the loop must end.
        QString next = trimPunctuation(cleanWord(form));
        if (next == form)
            return form;
        form = std::move(next);
    }
}

// The spoken forms of `spoken`, cleaned, without those that only repeat `written`.
QStringList tidiedForms(const QString& spoken, const QString& written) {
    QStringList forms;
    for (const auto& piece : spoken.split(u',', Qt::SkipEmptyParts)) {
        // Tidied before the comparison, so a form that differs from the written word only in outer
        // punctuation or case is left out too.
        const QString form = tidiedForm(piece);
        if (!form.isEmpty() && !sameText(form, written))
            forms << form;
    }
    return forms;
}

// Strings that are no colours stay in the setting and are only left out of the palette.
void setPaletteColors(const QStringList& colors) {
    // Rebuilt from scratch, so colours removed from the setting leave the palette as well.
    PillPalette::custom.clear();
    for (const auto& text : colors)
        if (const auto color = RGB::fromHex(text))
            PillPalette::custom.push_back(*color);
}

} // namespace

// ---- Creation

Preferences::Preferences(std::shared_ptr<SettingsStore> suite, QObject* parent)
    : QObject(parent), defaults(std::move(suite)) {
    // Runs before the loaders, so that they mostly meet plain values. Data that did not parse is
    // still there and is handled by each loader.
    storeStructuredValuesPlainly();
    loadHotkey();
    loadVocabulary();
    const auto storedStyles = load(*defaults, "styles", &decodeStyles);
    values.styles = storedStyles.value_or(defaultStyles());
    // Remembers whether the styles came from the store. With the defaults in place, style() asks
    // defaultStyle() instead, which also considers whether the language model is available.
    values.stylesChosen = storedStyles.has_value();
    values.appOverrides =
        load(*defaults, "appOverrides", &decodeOverrides).value_or(AppOverrides{});
    // loadLook() must see the store before anything writes a look setting, since it takes their
    // absence as the sign of a fresh install.
    loadSimpleValues();
    loadShowInDock();
    loadLook();
    loadCustomColors();
}

// Prefers the key of a default-constructed Hotkey. Where key events cannot see that key, a hotkey
// on it would never fire, so the right Control key takes its place.
Hotkey Preferences::defaultHotkey() {
    const Hotkey fn;
    if (Platform::keyEvents().canSeeKey(fn.keyCode))
        return fn;
    return {Hotkey::Kind::modifier, Platform::KeyCode::rightControl, 0};
}

// The JSON text earlier versions stored as data becomes the plain value it holds, so that the
// settings file can be read and edited by hand. Text that is no JSON stays as it was.
void Preferences::storeStructuredValuesPlainly() {
    for (const QString& key : structuredKeys) {
        const QVariant stored = defaults->object(key);
        // Settings already converted, and absent ones, are skipped, so the conversion happens once
        // per setting.
        if (stored.typeId() != QMetaType::QByteArray)
            continue;
        if (const auto json = storedJson(stored))
            defaults->set(key, json->toVariant());
    }
}

// A stored key the recorder would refuse (Return, a letter) would be taken from every application
// while Tavrin runs: the default stands in, and the file keeps the stored key until the user
// picks another.
void Preferences::loadHotkey() {
    // Stays empty both when nothing is stored and when the stored value cannot be decoded; only
    // the second is logged here.
    std::optional<Hotkey> stored;
    if (defaults->has("hotkey")) {
        const auto json = storedJson(defaults->object("hotkey"));
        stored = json ? decodeHotkey(*json) : std::nullopt;
        if (!stored)
            Log::info("settings: the stored talk key " + shownValue(json) +
                      " is no talk key this version reads; using " + defaultHotkey().display());
    }
    // Changes the value in memory only. Writing it back here would destroy the key that the file
    // is meant to keep.
    values.hotkey = stored && HotkeyCapture::recordable(*stored) ? *stored : defaultHotkey();
    // Reached with a difference only when a readable key was refused, so it does not report the
    // unreadable case again.
    if (stored && values.hotkey != *stored)
        Log::info("settings: the stored talk key " + stored->display() +
                  " is not one the recorder takes; using " + values.hotkey.display());
}

Preferences& Preferences::shared() {
    // Created on the first call and never deleted, so no destructor runs at exit while other
    // objects may still use the settings.
    static Preferences* store = new Preferences(Platform::standardDefaults());
    return *store;
}

void Preferences::loadVocabulary() {
    std::optional<StoredVocabulary> stored;
    if (const auto json = storedJson(defaults->object("vocabulary")))
        stored = decodeVocabulary(*json);
    // The setting exists but is no list. Its value is held back here, and writeVocabulary() stores
    // it under another key before it overwrites the original.
    if (!stored && defaults->has("vocabulary")) {
        unreadableVocabulary = defaults->object("vocabulary");
        Log::info("settings: the stored vocabulary is no list; it is kept as "
                  "vocabularyUnreadable when the vocabulary is next saved");
    }
    const Vocabulary loaded = stored ? stored->entries : Vocabulary{};
    // Must be set before the first possible writeVocabulary() below, which would otherwise save
    // the list without these elements.
    if (stored)
        unreadableEntries = stored->unreadable;
    if (!unreadableEntries.isEmpty())
        Log::info("settings: " + QString::number(unreadableEntries.size()) +
                  " vocabulary entries cannot be read; they are kept as they are");

    values.vocabulary = tidy(loaded);
    // Saves only if tidying changed something, so a tidy vocabulary is not rewritten at each
    // launch.
    if (values.vocabulary != loaded)
        writeVocabulary();

    // The words already offered once. This list, and not the vocabulary, decides about seeding, so
    // a built-in word that the user deleted does not return.
    const auto seededWords = defaults->stringList("seededWords").value_or(QStringList{});
    auto seeding =
        seedBuiltInWords(values.vocabulary, QSet<QString>(seededWords.begin(), seededWords.end()));
    // With nothing seeded the vocabulary is unchanged and is not written. After a first seeding
    // this write also sets an unreadable stored vocabulary aside.
    if (seeding.vocabulary != values.vocabulary) {
        values.vocabulary = std::move(seeding.vocabulary);
        writeVocabulary();
    }
    // Recorded after the vocabulary is written: a stop between the two leads to seeding again, not
    // to a word marked as seeded but missing.
    defaults->set("seededWords", sorted(QStringList(seeding.seeded.begin(), seeding.seeded.end())));
}

void Preferences::loadSimpleValues() {
    const SettingsStore& stored = *defaults;
    // The switches that are on unless a stored Boolean says otherwise. Each key must be the string
    // that the matching setter writes, or the user's choice would be lost at the next launch.
    for (auto [field, key] : std::initializer_list<std::pair<bool*, const char*>>{
             {&values.removeFillers, "removeFillers"},
             {&values.voiceCommands, "voiceCommands"},
             {&values.restoreClipboard, "restoreClipboard"},
             {&values.duckSpeakers, "duckSpeakers"},
             {&values.preferBuiltInMic, "preferBuiltInMic"},
             {&values.playSounds, "playSounds"},
             {&values.learnFromScreen, "learnFromScreen"},
             {&values.learnFromFixes, "learnFromFixes"},
             {&values.escToCancel, "escToCancel"},
             {&values.smartLists, "smartLists"},
             {&values.corrections, "corrections"},
             {&values.codeCasing, "codeCasing"},
             {&values.aiPolish, "aiPolish"},
             {&values.colorfulDots, "colorfulDots"},
             {&values.pauseForGames, "pauseForGames"},
             {&values.pauseWhenHot, "pauseWhenHot"}})
        *field = storedBoolean(stored, key, true);
    // These three are not in the table above because they do not default to on.
    values.hasOnboarded = stored.boolean("hasOnboarded");
    values.hudShowsText = stored.boolean("hudShowsText");
    values.faceColored = stored.boolean("faceColored");
    values.microphoneUID = stored.string("microphoneUID").value_or(QString());
    const auto tips = stored.stringList("seenTips").value_or(QStringList{});
    values.seenTips = QSet<QString>(tips.begin(), tips.end());
    values.pillSize = storedLook<PillSize>(stored, "pillSize").value_or(PillSize::medium);
    values.glassTint = storedNumber(stored, "glassTint").value_or(0.35);
    values.faceStyle = storedLook<FaceStyle>(stored, "faceStyle").value_or(FaceStyle::classic);
    // Not read with storedLook(), which accepts current raw names only and would lose the former
    // name.
    values.glassesStyle = savedGlassesStyle(stored.string("glassesStyle"));
    values.faceShape = storedLook<FaceShape>(stored, "faceShape").value_or(FaceShape::tavrin);
    // Not read from the store, since the enumeration has only this case.
    values.tavrinBuild = MarshmallowBuild::smooth;
    values.pauseApps = load(stored, "pauseApps", &decodeStrings).value_or(QStringList{});
}

void Preferences::loadShowInDock() {
    // Neither a stored choice nor a finished onboarding means a new user, who gets the Dock icon.
    // The value is written, so it still holds once hasOnboarded has been set.
    if (!defaults->has("showInDock") && !defaults->boolean("hasOnboarded"))
        defaults->set("showInDock", true);
    values.showInDock = defaults->boolean("showInDock");
}

void Preferences::loadLook() {
    const SettingsStore& stored = *defaults;
    // No look was ever stored. Taken before the writes below, which would make the answer false.
    const bool fresh =
        !stored.has("pillFinish") && !stored.has("pillColor") && !stored.has("faceShape");

    PillColor color = storedLook<PillColor>(stored, "pillColor").value_or(PillColor::glass);
    // A colour no longer offered is replaced once and stored: "gold" becomes peach here, and the
    // next launch reads "peach" directly.
    if (!isOffered(color) && replacement(color) != color) {
        color = replacement(color);
        writeRaw("pillColor", rawValue(color));
    }
    values.pillColor = color;

    // A stored colour other than glass without a stored finish means solid, the same rule that
    // PillLook::material() applies to an absent finish.
    const bool derive = color != PillColor::glass && !fresh;
    const PillFinish finish = storedLook<PillFinish>(stored, "pillFinish")
                                  .value_or(derive ? PillFinish::solid : PillFinish::glass);
    // Read here again so that the finish is checked against the stored shape.
    const FaceShape shape = storedLook<FaceShape>(stored, "faceShape").value_or(FaceShape::tavrin);
    values.pillFinish = resolved(finish, shape);
    // A corrected finish is written, such as marshmallow on the circle shape, which becomes glass.
    // A finish merely derived from the colour is not written and is derived again at the next
    // launch.
    if (fresh || values.pillFinish != finish)
        writeRaw("pillFinish", rawValue(values.pillFinish));

    // A fresh install's thinking style is written too: the next launch is no longer fresh and
    // would otherwise read the older default, which the rewards may not have unlocked.
    const auto thinking = storedLook<ThinkingStyle>(stored, "thinkingStyle");
    values.thinkingStyle = thinking.value_or(fresh ? ThinkingStyle::web : ThinkingStyle::ribbon);
    if (fresh && !thinking)
        writeRaw("thinkingStyle", rawValue(values.thinkingStyle));

    const auto flavor = storedLook<MarshmallowFlavor>(stored, "marshmallow");
    const auto cooking = MarshmallowFlavors::cooking();
    // A flavour that is stored but not available now, such as toasted with its switch off, becomes
    // white in memory. The store keeps it.
    const bool cooks =
        flavor && std::find(cooking.begin(), cooking.end(), *flavor) != cooking.end();
    values.marshmallow = cooks ? *flavor : MarshmallowFlavor::white;

    if (fresh && !stored.has("pillEffects")) {
        values.pillEffects = {PillEffect::face};
        defaults->set("pillEffects", QStringList{"face"});
        // Nothing may follow the effects in this method, or a fresh install would skip it.
        return;
    }
    // Names that are no effect are skipped one by one. An older install without the setting adds
    // no effects, unlike a fresh one, which starts with the face.
    for (const auto& raw : stored.stringList("pillEffects").value_or(QStringList{}))
        if (const auto effect = lookFromRaw<PillEffect>(raw))
            values.pillEffects.insert(*effect);
}

void Preferences::loadCustomColors() {
    // An empty stored list is a choice and stays empty; the default colours are only for an absent
    // one.
    values.customColors = defaults->stringList("customColors").value_or(defaultCustomColors);
    setPaletteColors(values.customColors);
}

// ---- Vocabulary, styles and the options of one dictation

const Preferences::Styles& Preferences::defaultStyles() {
    // The styles before the user has chosen any. defaultStyle() may replace one that needs a
    // language model.
    static const Styles styles{{AppCategory::messaging, WritingStyle::casual},
                               {AppCategory::email, WritingStyle::formal},
                               {AppCategory::documents, WritingStyle::formal},
                               {AppCategory::code, WritingStyle::casual},
                               {AppCategory::terminal, WritingStyle::veryCasual},
                               {AppCategory::aiChat, WritingStyle::prompt},
                               {AppCategory::other, WritingStyle::formal}};
    return styles;
}

// Cleans each entry and merges those whose written form is the same apart from case. The first of
// them keeps its place, its spelling and its other fields; later ones only add spoken forms. "Qt"
// with "cute" followed by "QT" with "cute, queue tee" gives one entry "Qt" with "cute, queue tee".
Preferences::Vocabulary Preferences::tidy(const Vocabulary& entries) {
    Vocabulary output;
    // Each written form kept so far, case-folded, with its place in the output: a long list is
    // tidied without comparing every entry with every earlier one.
    QHash<QString, size_t> placeOf;
    for (VocabEntry entry : entries) {
        entry.written = cleanWord(entry.written);
        // Nothing is left to write for this entry, so it is dropped together with its spoken
        // forms.
        if (entry.written.isEmpty())
            continue;
        const QStringList forms = tidiedForms(entry.spoken, entry.written);
        entry.spoken = forms.join(", ");
        const QString key = entry.written.toCaseFolded();
        const auto place = placeOf.constFind(key);
        // The folded key only finds a candidate; sameText() has the last word. If the two
        // disagree, the entry is kept as a separate one.
        if (place == placeOf.constEnd() || !sameText(output[*place].written, entry.written)) {
            // Taken before push_back(), when the size is still the index that the new entry will
            // get.
            placeOf.insert(key, output.size());
            output.push_back(std::move(entry));
            continue;
        }
        // An index is stored in the hash and a pointer taken only here, because push_back() can
        // move the entries. Nothing is added while this pointer is in use.
        VocabEntry* const found = &output[*place];
        const QStringList own = found->spokenForms();
        QStringList merged = own;
        for (const auto& form : forms)
            if (!containsText(own, form))
                merged << form;
        found->spoken = merged.join(", ");
    }
    return output;
}

// Adds the built-in word at most once per settings file and returns both the vocabulary and the
// updated set of seeded words. It works on its own copies and stores nothing; loadVocabulary()
// does that.
Preferences::Seeding Preferences::seedBuiltInWords(Vocabulary entries,
                                                   QSet<QString> alreadySeeded) {
    const QString key = builtInWord.toLower();
    if (alreadySeeded.contains(key))
        return {std::move(entries), std::move(alreadySeeded)};
    // Marked in both cases below, also when the user already had the word.
    alreadySeeded.insert(key);

    QStringList forms;
    for (const auto& piece : builtInSpoken.split(u',', Qt::SkipEmptyParts))
        forms << Trimming::trimUnicodeBlanks(piece);
    const auto found = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
        return sameText(entry.written, builtInWord);
    });
    if (found == entries.end()) {
        // Goes to the front of the list with a new identifier.
        entries.insert(entries.begin(), VocabEntry{QUuid::createUuid(), builtInWord, builtInSpoken,
                                                   std::nullopt, std::nullopt});
        return {std::move(entries), std::move(alreadySeeded)};
    }
    QStringList spoken = found->spokenForms();
    // A snapshot for the comparison, since the list grows in the loop.
    const QStringList own = spoken;
    for (const auto& form : forms)
        if (!containsText(own, form))
            spoken << form;
    // Rewritten only if a form was missing, so that the entry's own text, separators included,
    // stays as it is otherwise.
    if (spoken.size() > own.size())
        found->spoken = spoken.join(", ");
    return {std::move(entries), std::move(alreadySeeded)};
}

// Formal is the fallback for a category without an entry and for a style whose language model is
// not available. The model's status is asked at each call, so the answer can change while the
// application runs.
WritingStyle Preferences::defaultStyle(AppCategory category) {
    const auto& table = defaultStyles();
    const auto builtIn = table.find(category);
    if (builtIn == table.end())
        return WritingStyle::formal;
    if (needsLanguageModel(builtIn->second) && !Platform::languageModel().status().isAvailable())
        return WritingStyle::formal;
    return builtIn->second;
}

// A style the user has chosen is returned as it is, without the check for a language model.
// Categories missing from the chosen styles get their default.
WritingStyle Preferences::style(AppCategory category) const {
    if (values.stylesChosen)
        if (const auto chosen = values.styles.find(category); chosen != values.styles.end())
            return chosen->second;
    return defaultStyle(category);
}

// Collects what one dictation needs into a value of its own, so settings changed later do not
// alter a dictation already under way.
TextOptions Preferences::textOptions(AppCategory category) const {
    TextOptions options;
    options.style = style(category);
    // Only the entries meant for this category go along, in the order of the vocabulary.
    for (const auto& entry : values.vocabulary)
        if (entry.appliesTo(category))
            options.vocabulary.push_back(entry);
    options.removeFillers = values.removeFillers;
    options.voiceCommands = values.voiceCommands;
    options.category = category;
    options.smartLists = values.smartLists;
    options.corrections = values.corrections;
    options.codeCasing = values.codeCasing;
    return options;
}

// ---- Write-through

void Preferences::assignSwitch(bool& field, bool on, const QString& key) {
    // Memory first, then the store, then the signal: a slot that reads the setting finds the new
    // value in both places. The other setters keep the same order.
    field = on;
    defaults->set(key, on);
    emit changed(key);
}

// Emits nothing, so the loaders can use it for corrections while the object is still being built.
void Preferences::writeRaw(const QString& key, std::string_view raw) {
    defaults->set(key, rawString(raw));
}

void Preferences::writeVocabulary() {
    // Before the new list replaces it, the unreadable value is moved to a key of its own. It is
    // appended to what was set aside earlier and then cleared, so later saves do not add it again.
    if (unreadableVocabulary.isValid()) {
        QVariantList setAside = defaults->object("vocabularyUnreadable").toList();
        setAside << unreadableVocabulary;
        defaults->set("vocabularyUnreadable", setAside);
        unreadableVocabulary = QVariant();
    }
    QJsonArray array;
    for (const auto& entry : values.vocabulary)
        array.append(entry.toJson());
    // These come after the readable entries, so the stored order can differ from the one that was
    // read.
    for (const auto& element : unreadableEntries)
        array.append(element);
    defaults->set("vocabulary", array.toVariantList());
}

void Preferences::setHotkey(const Hotkey& hotkey) {
    values.hotkey = hotkey;
    // Stored without asking whether the recorder would take the key. loadHotkey() asks at the next
    // launch, so callers should pass only recordable keys.
    defaults->set("hotkey", plainHotkey(hotkey));
    emit changed("hotkey");
}

// Takes the entries as they are; tidy() is applied to them when they are next loaded.
void Preferences::setVocabulary(const Vocabulary& vocabulary) {
    values.vocabulary = vocabulary;
    writeVocabulary();
    emit changed("vocabulary");
}

void Preferences::setStyles(const Styles& styles) {
    values.styles = styles;
    // From now on style() uses these styles, even where they equal the defaults.
    values.stylesChosen = true;
    defaults->set("styles", encodeStyles(styles).toVariantList());
    emit changed("styles");
}

void Preferences::setAppOverrides(const AppOverrides& overrides) {
    values.appOverrides = overrides;
    defaults->set("appOverrides", encodeOverrides(overrides).toVariantMap());
    emit changed("appOverrides");
}

// Like the other plain switches, this uses the key that loadSimpleValues() reads; the two strings
// must stay the same.
void Preferences::setRemoveFillers(bool on) {
    assignSwitch(values.removeFillers, on, "removeFillers");
}
void Preferences::setVoiceCommands(bool on) {
    assignSwitch(values.voiceCommands, on, "voiceCommands");
}
void Preferences::setRestoreClipboard(bool on) {
    assignSwitch(values.restoreClipboard, on, "restoreClipboard");
}

void Preferences::setMicrophoneUID(const QString& uid) {
    values.microphoneUID = uid;
    defaults->set("microphoneUID", uid);
    emit changed("microphoneUID");
}

void Preferences::setPreferBuiltInMic(bool on) {
    assignSwitch(values.preferBuiltInMic, on, "preferBuiltInMic");
}
void Preferences::setPlaySounds(bool on) {
    assignSwitch(values.playSounds, on, "playSounds");
}

// Does not use assignSwitch(), because the notification goes out between the write and the signal.
// Its observers may read the setting from the store, so the write must come first.
void Preferences::setShowInDock(bool on) {
    values.showInDock = on;
    defaults->set("showInDock", on);
    Notifications::post(Notifications::activationPolicyChanged);
    emit changed("showInDock");
}

void Preferences::setLearnFromScreen(bool on) {
    assignSwitch(values.learnFromScreen, on, "learnFromScreen");
}
void Preferences::setLearnFromFixes(bool on) {
    assignSwitch(values.learnFromFixes, on, "learnFromFixes");
}
void Preferences::setDuckSpeakers(bool on) {
    assignSwitch(values.duckSpeakers, on, "duckSpeakers");
}
void Preferences::setEscToCancel(bool on) {
    assignSwitch(values.escToCancel, on, "escToCancel");
}
void Preferences::setHasOnboarded(bool on) {
    assignSwitch(values.hasOnboarded, on, "hasOnboarded");
}

void Preferences::setSeenTips(const QSet<QString>& tips) {
    values.seenTips = tips;
    defaults->set("seenTips", sorted(QStringList(tips.begin(), tips.end())));
    emit changed("seenTips");
}

void Preferences::setSmartLists(bool on) {
    assignSwitch(values.smartLists, on, "smartLists");
}
void Preferences::setCorrections(bool on) {
    assignSwitch(values.corrections, on, "corrections");
}
void Preferences::setCodeCasing(bool on) {
    assignSwitch(values.codeCasing, on, "codeCasing");
}
void Preferences::setAiPolish(bool on) {
    assignSwitch(values.aiPolish, on, "aiPolish");
}
void Preferences::setHudShowsText(bool on) {
    assignSwitch(values.hudShowsText, on, "hudShowsText");
}

void Preferences::setPillSize(PillSize size) {
    values.pillSize = size;
    writeRaw("pillSize", rawValue(size));
    emit changed("pillSize");
}

void Preferences::setPillColor(PillColor color) {
    values.pillColor = color;
    writeRaw("pillColor", rawValue(color));
    emit changed("pillColor");
}

// A finish that the shape does not allow is replaced through a second call with the allowed one.
// That call goes no deeper, since a resolved finish resolves to itself.
void Preferences::setPillFinish(PillFinish finish) {
    values.pillFinish = finish;
    if (const auto allowed = resolved(finish, values.faceShape); allowed != finish)
        setPillFinish(allowed);
    // Writes the value in memory and not the argument, which may have been refused and replaced
    // just above.
    writeRaw("pillFinish", rawValue(values.pillFinish));
    emit changed("pillFinish");
}

void Preferences::setMarshmallow(MarshmallowFlavor flavor) {
    values.marshmallow = flavor;
    writeRaw("marshmallow", rawValue(flavor));
    emit changed("marshmallow");
}

void Preferences::setGlassTint(double tint) {
    values.glassTint = tint;
    defaults->set("glassTint", tint);
    emit changed("glassTint");
}

void Preferences::setThinkingStyle(ThinkingStyle style) {
    values.thinkingStyle = style;
    writeRaw("thinkingStyle", rawValue(style));
    emit changed("thinkingStyle");
}

// The effects are stored sorted by name, not in enumeration order: pixels and gradient are written
// as "gradient", "pixels". Nothing is filtered by shape here; PillLook::keepAllowedEffects() does
// that for a look.
void Preferences::setPillEffects(const PillEffects& effects) {
    values.pillEffects = effects;
    QStringList raws;
    for (auto effect : effects)
        raws << rawString(rawValue(effect));
    defaults->set("pillEffects", sorted(raws));
    emit changed("pillEffects");
}

void Preferences::setFaceStyle(FaceStyle style) {
    values.faceStyle = style;
    writeRaw("faceStyle", rawValue(style));
    emit changed("faceStyle");
}

void Preferences::setFaceColored(bool on) {
    assignSwitch(values.faceColored, on, "faceColored");
}

void Preferences::setGlassesStyle(GlassesStyle style) {
    values.glassesStyle = style;
    writeRaw("glassesStyle", rawValue(style));
    emit changed("glassesStyle");
}

void Preferences::setFaceShape(FaceShape shape) {
    // Must be set before setPillFinish() is called, which checks the finish against the shape in
    // memory.
    values.faceShape = shape;
    writeRaw("faceShape", rawValue(shape));
    // Leaving the tavrin shape turns marshmallow into glass and stores it, so going back to that
    // shape does not bring marshmallow back. In this case changed() is emitted for the finish
    // before it is emitted for the shape.
    if (!isAllowed(values.pillFinish, shape))
        setPillFinish(resolved(values.pillFinish, shape));
    emit changed("faceShape");
}

void Preferences::setTavrinBuild(MarshmallowBuild build) {
    values.tavrinBuild = build;
    writeRaw("tavrinBuild", rawValue(build));
    emit changed("tavrinBuild");
}

void Preferences::setCustomColors(const QStringList& colors) {
    values.customColors = colors;
    defaults->set("customColors", colors);
    // Updated before the signal, so a slot that redraws the pill already finds the new colours.
    // The setting keeps every string, while the palette takes only those that are colours.
    setPaletteColors(colors);
    emit changed("customColors");
}

void Preferences::setColorfulDots(bool on) {
    assignSwitch(values.colorfulDots, on, "colorfulDots");
}
void Preferences::setPauseForGames(bool on) {
    assignSwitch(values.pauseForGames, on, "pauseForGames");
}
void Preferences::setPauseWhenHot(bool on) {
    assignSwitch(values.pauseWhenHot, on, "pauseWhenHot");
}

void Preferences::setPauseApps(const QStringList& bundleIDs) {
    values.pauseApps = bundleIDs;
    // Stored as a plain list of values, which storedJson() reads back when the settings are next
    // loaded.
    defaults->set("pauseApps", QVariantList(bundleIDs.begin(), bundleIDs.end()));
    emit changed("pauseApps");
}
