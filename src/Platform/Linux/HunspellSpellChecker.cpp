/*
 * Spell checks text against Hunspell dictionaries read from one folder. Checking and asking for a
 * dictionary both go through the same lookup, which loads a language on first request and keeps
 * the outcome, so neither has to be called first.
 */
#include "Platform/Linux/HunspellSpellChecker.h"

#include <QFileInfo>
#include <hunspell/hunspell.hxx>

namespace Platform::Linux {

namespace {

// The dictionary file names tried for a language, the platform's "en" meaning US English.
QStringList dictionaryNames(const QString& language) {
    QString name = language;
    // "pt-BR" becomes "pt_BR", while a bare "de" stays and needs de.aff and de.dic.
    name.replace(u'-', u'_');
    if (name == u"en")
        return {QStringLiteral("en_US"), QStringLiteral("en_GB")};
    return {name};
}

} // namespace

HunspellSpellChecker::HunspellSpellChecker(QString dictionaryFolder)
    : folder(std::move(dictionaryFolder)) {}

HunspellSpellChecker::~HunspellSpellChecker() = default;

// The pointer is owned by `loaded`, whose entries are never removed, so it lasts as long as this
// checker.
Hunspell* HunspellSpellChecker::dictionary(const QString& language) {
    const auto known = loaded.constFind(language);
    if (known != loaded.constEnd())
        return known->get();
    std::shared_ptr<Hunspell> made;
    for (const auto& name : dictionaryNames(language)) {
        const QString aff = folder + u'/' + name + QStringLiteral(".aff");
        const QString dic = folder + u'/' + name + QStringLiteral(".dic");
        // Both files are needed: for "en", en_US.dic without en_US.aff moves on to en_GB.
        if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
            made = std::make_shared<Hunspell>(aff.toLocal8Bit().constData(),
                                              dic.toLocal8Bit().constData());
            break;
        }
    }
    // A null is kept too, so a dictionary installed later goes unnoticed by this object.
    loaded.insert(language, made);
    return made.get();
}

bool HunspellSpellChecker::hasDictionary(const QString& language) {
    return dictionary(language) != nullptr;
}

SpellChecker::Range HunspellSpellChecker::checkSpelling(const QString& text, qsizetype startingAt,
                                                        const QString& language, bool wrap,
                                                        int /*documentTag*/) {
    Hunspell* checker = dictionary(language);
    // The default range stands for no misspelling found.
    if (!checker)
        return {};
    const bool utf8 = QByteArray(checker->get_dic_encoding()) == "UTF-8";
    return firstUnknownWord(text, startingAt, wrap, [&](const QString& word) {
        const QByteArray bytes = utf8 ? word.toUtf8() : word.toLatin1();
        return checker->spell(bytes.toStdString());
    });
}

} // namespace Platform::Linux
