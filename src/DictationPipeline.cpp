/*
 * Works out what surrounds a speech-recognition pass: how much silence to append, which vocabulary
 * and screen words to favour, and how to describe the finished dictation in one log line. The
 * functions take values and return new ones without shared mutable state, so no order of calls is
 * imposed. Vocabulary can be narrowed to an app category before it is turned into boost terms,
 * where the user's entries outrank words read from the screen. The log line is put together by
 * private helpers that turn sample counts into seconds and leave out optional figures that are not
 * set.
 */
#include "DictationPipeline.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace DictationPipeline {

namespace {

constexpr qsizetype shortestTerm = 3;
constexpr qsizetype longestTerm = 40;
constexpr qsizetype shortestScreenWord = 4;
constexpr int maxScreenTerms = 40;
constexpr qsizetype shortestAlias = 3;
constexpr qsizetype keptWindow = 5;
constexpr qsizetype keptPoolExtra = 3;

qsizetype graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool letterOrNumber(char32_t c) {
    return QChar::isLetterOrNumber(c);
}

// The length test also protects the lines after it: with at least three graphemes the code point
// list can't be empty, so first() and last() have something to read.
bool usableWritten(const QString& text) {
    const qsizetype length = graphemes(text);
    if (length < shortestTerm || length > longestTerm)
        return false;
    const QList<uint> points = text.toUcs4();
    return letterOrNumber(points.first()) && letterOrNumber(points.last());
}

QString seconds(qsizetype samples, int decimals) {
    return QString::asprintf(decimals == 1 ? "%.1f" : "%.2f", double(samples) / sampleRate);
}

QString onePassOrSplit(const Detail& detail) {
    const qsizetype n = detail.keptTo - detail.keptFrom;
    if (detail.sent > onePassSamples)
        return QString("split in parts (over 15 s)") +
               (detail.padded ? " with 0.5 s silence added" : "");
    if (detail.padded)
        return "in one pass with " + seconds(detail.sent - n, 2) + " s silence added";
    return "in one pass without the added silence";
}

QString heardPiece(const Detail& detail) {
    QString piece = QString("heard %1 words").arg(detail.heardWords);
    // The end time counts from the start of the kept samples, so the kept start is added back to
    // place it in the whole recording: kept from 1.2 s with a last token at 3.0 s reads 4.2 s.
    if (detail.lastHeardEnd)
        piece += QString::asprintf(", last one ends at %.1f s",
                                   double(detail.keptFrom) / sampleRate + *detail.lastHeardEnd);
    if (detail.confidence)
        piece += QString::asprintf(", confidence %.2f", *detail.confidence);
    return piece;
}

QString polishPiece(const Detail::Polish& polish) {
    if (!polish.ran)
        return "polish off";
    if (!polish.wordsIn)
        return QString::asprintf("polish not used after %.1f s", polish.seconds);
    return QString("polish %1 words in, %2 out in %3 s, kept %4 of the last %5 heard")
        .arg(*polish.wordsIn)
        .arg(polish.wordsOut)
        .arg(QString::asprintf("%.1f", polish.seconds))
        .arg(polish.kept)
        .arg(std::min(*polish.wordsIn, int(keptWindow)));
}

QString named(std::string_view raw) {
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

} // namespace

const std::vector<float>& endPadding() {
    static const std::vector<float> silence(paddingSamples, 0.0f);
    return silence;
}

qsizetype paddingFor(qsizetype length) {
    // With a 15 s pass and 0.5 s of silence, a 14.8 s clip gets 0.2 s, which just fills the pass,
    // a 15 s clip gets none, and a longer one, split anyway, gets the full 0.5 s.
    if (length > onePassSamples)
        return paddingSamples;
    return std::min(onePassSamples - length, paddingSamples);
}

std::vector<VocabEntry> inScope(const std::vector<VocabEntry>& vocabulary, AppCategory category) {
    std::vector<VocabEntry> kept;
    std::copy_if(vocabulary.begin(), vocabulary.end(), std::back_inserter(kept),
                 [category](const VocabEntry& entry) { return entry.appliesTo(category); });
    return kept;
}

// User entries go in first, so a word that is also on the screen keeps its aliases and its looser
// matching; the strict copy is skipped as taken. Words are compared in lower case and the first
// spelling wins.
std::vector<BoostTerm> boostTerms(const std::vector<VocabEntry>& vocabulary,
                                  const QStringList& context) {
    QSet<QString> taken;
    std::vector<BoostTerm> terms;
    for (const VocabEntry& entry : vocabulary) {
        QString text = entry.written;
        while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
            text.remove(0, 1);
        while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
            text.chop(1);
        if (text.isEmpty() || !usableWritten(text) || taken.contains(text.toLower()))
            continue;
        taken.insert(text.toLower());
        QStringList aliases;
        for (const QString& form : entry.spokenForms())
            if (graphemes(form) >= shortestAlias)
                aliases << form;
        terms.push_back({text, aliases, false});
    }
    int screenTerms = 0;
    for (const QString& word : context) {
        // Only accepted words count toward the cap; short words and duplicates don't use up a
        // place.
        if (screenTerms >= maxScreenTerms)
            break;
        if (graphemes(word) < shortestScreenWord || taken.contains(word.toLower()))
            continue;
        taken.insert(word.toLower());
        terms.push_back({word, {}, true});
        ++screenTerms;
    }
    return terms;
}

QString audioSummary(std::span<const float> samples) {
    // Returning here keeps the mean below from dividing by zero.
    if (samples.empty())
        return "0.0 s";
    float peak = 0;
    float squares = 0;
    for (const float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
        squares += sample * sample;
    }
    const float rms = std::sqrt(squares / float(samples.size()));
    return QString::asprintf("%.1f s, peak %.2f, avg %.3f", double(samples.size()) / sampleRate,
                             double(peak), double(rms));
}

// Counts how many of the last five spoken words survive near the end of the polished text. The
// pool is three words wider than the spoken tail to allow for small insertions: 2 spoken and 9
// polished words search the last 5 polished ones. removeOne uses up each match, so two spoken "no"
// against one polished "no" count once. Case matters.
int keptAtEnd(const QStringList& spoken, const QStringList& polished) {
    const qsizetype k = std::min(keptWindow, spoken.size());
    QStringList pool = polished.mid(std::max<qsizetype>(0, polished.size() - (k + keptPoolExtra)));
    int kept = 0;
    for (const QString& word : spoken.mid(spoken.size() - k))
        if (pool.removeOne(word))
            ++kept;
    return kept;
}

QString detailLine(const Detail& detail) {
    QStringList pieces;
    pieces << "recorded " + detail.recording;
    pieces << "speech kept " + seconds(detail.keptFrom, 1) + " to " + seconds(detail.keptTo, 1) +
                  " s";
    pieces << "model got " + seconds(detail.sent, 1) + " s " + onePassOrSplit(detail) +
                  QString::asprintf(" and took %.1f s with word matching",
                                    detail.recognitionSeconds);
    pieces << heardPiece(detail);
    if (detail.key)
        pieces << "took off a spoken " + named(TextProcessor::rawValue(*detail.key)) + " key";
    pieces << "app " + named(rawValue(detail.category)) + ", style " +
                  named(rawValue(detail.style));
    if (detail.correctionsRemoved > 0)
        pieces << QString("corrections took out %1 words before polish")
                      .arg(detail.correctionsRemoved);
    pieces << polishPiece(detail.polish);
    pieces << QString("typed %1 words").arg(detail.typedWords);
    return "dictation detail: " + pieces.join("; ");
}

} // namespace DictationPipeline
