#include "Speech/Linux/FliteLexicon.h"

#include "Runtime/Regex.h"

#include <flite/flite.h>

// libflite_cmulex installs no header of its own; its one entry point, as its source declares it.
extern "C" cst_lexicon* cmu_lex_init(void);

namespace Speech::Linux::FliteLexicon {

namespace {

// flite writes the recogniser's phone set in lower case with a stress digit on each vowel, and
// an unstressed schwa of its own, which the recogniser hears as AH.
QString recognizerPhone(const char* flitePhone) {
    static const Regex stress(u"[0-9]");
    const QString phone = stress.replaced(QString::fromLatin1(flitePhone).toUpper(), {});
    return phone == "AX" ? QStringLiteral("AH") : phone;
}

QStringList lookedUp(const QString& letters) {
    // The lexicon is constant data: once set up, lookups may run side by side.
    static cst_lexicon* const lexicon = cmu_lex_init();
    const QByteArray word = letters.toLatin1();
    cst_val* found = lex_lookup(lexicon, word.constData(), nullptr, nullptr);
    QStringList phones;
    for (const cst_val* cell = found; cell; cell = val_cdr(cell))
        phones << recognizerPhone(val_string(val_car(cell)));
    delete_val(found);
    return phones;
}

} // namespace

QStringList phonesOf(const QString& word) {
    // The letter-to-sound rules know letters only, and make a sound of any run of them: digits
    // are said by their names, and letters without a vowel ("mp" of "mp3") one by one.
    static const QStringList digitNames{"zero", "one", "two",   "three", "four",
                                        "five", "six", "seven", "eight", "nine"};
    static const Regex pieces(u"[a-z']*[aeiouy][a-z']*|[a-z]|[0-9]");
    QStringList phones;
    for (const auto& match : pieces.matches(word)) {
        const QString piece = match.captured();
        phones << lookedUp(piece.front().isDigit() ? digitNames[piece.front().digitValue()]
                                                   : piece);
    }
    return phones;
}

} // namespace Speech::Linux::FliteLexicon
