/*
 * Tests the steps that prepare a quality check: finding the corpus file, reading it, decoding its
 * JSON, stripping voice commands from a sentence and laying recorded speech into room noise.
 * Decoding and reading return either a corpus or a text that says what is wrong, and most tests
 * compare that text word for word. The tests share no fixture; the one that changes the current
 * folder puts it back itself.
 */
#include "QtPrinters.h"
#include "Runtime/Resources.h"
#include "Tools/QualityCorpus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

namespace {

using QualityCheck::Corpus;

std::variant<Corpus, QString> decoded(const char* json) {
    return QualityCheck::decode(QByteArray(json));
}

// Gives an empty text when decoding succeeds, so a test that expects a problem fails with a
// readable comparison instead of an exception from std::get.
QString problem(const char* json) {
    const auto result = decoded(json);
    return std::holds_alternative<QString>(result) ? std::get<QString>(result) : QString();
}

// The first case sets each field, the second has null for all the optional ones. Unknown keys are
// ignored at both levels, and keys are case-sensitive: "Say": 3 is neither taken for "say" nor
// rejected for its type.
TEST(QualityCorpus, DecodesEveryFieldAndLeavesAbsentOrNullOnesUnset) {
    const auto result = decoded(R"({"cases": [
        {"say": "one [[slnc 600]] two", "app": "aiChat", "list": true, "ends": "?",
         "keep": ["a"], "drop": [], "polish": false, "noBreak": ["one two"]},
        {"say": "x", "app": "email", "list": null, "ends": null, "keep": null, "drop": null,
         "polish": null, "noBreak": null, "note": "ignored", "Say": 3}
    ], "version": 2})");
    // The message is only evaluated when the assertion fails, which is when the result does hold a
    // text.
    ASSERT_TRUE(std::holds_alternative<Corpus>(result)) << std::get<QString>(result).toStdString();
    const auto& cases = std::get<Corpus>(result).cases;
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].say, "one [[slnc 600]] two");
    EXPECT_EQ(cases[0].app, AppCategory::aiChat);
    EXPECT_EQ(cases[0].list, true);
    EXPECT_EQ(cases[0].ends, QString("?"));
    EXPECT_EQ(cases[0].keep, QStringList{"a"});
    // An empty list is still a list that was set, unlike the null in the second case.
    EXPECT_EQ(cases[0].drop, QStringList{});
    EXPECT_EQ(cases[0].polish, false);
    EXPECT_EQ(cases[0].noBreak, QStringList{"one two"});
    EXPECT_EQ(cases[1].app, AppCategory::email);
    EXPECT_FALSE(cases[1].list || cases[1].ends || cases[1].keep || cases[1].drop ||
                 cases[1].polish || cases[1].noBreak);
}

TEST(QualityCorpus, AnEmptyListIsAnEmptyCorpus) {
    const auto result = decoded(R"({"cases": []})");
    ASSERT_TRUE(std::holds_alternative<Corpus>(result));
    EXPECT_TRUE(std::get<Corpus>(result).cases.empty());
}

// One bad case rejects the whole file, and the problem names the case (counted from 1).
TEST(QualityCorpus, RejectsTheWholeFileForOneBadCase) {
    // A valid case stands on both sides of the bad one, so the bad one is number 2 and good
    // neighbours don't save the file.
    const QString valid = R"({"say": "fine", "app": "other"})";
    struct Row {
        const char* bad;
        const char* problem;
    };
    // Null is fine for an optional field but not for "say" or "app". Types are not converted, so 1
    // is not true, and the app names must match exactly, including capitals.
    const Row rows[] = {
        {R"({"app": "other"})", "case 2: \"say\" is missing"},
        {R"({"say": null, "app": "other"})", "case 2: \"say\" must be text"},
        {R"({"say": 7, "app": "other"})", "case 2: \"say\" must be text"},
        {R"({"say": "x"})",
         "case 2: \"app\" must be one of messaging, email, documents, code, terminal, aiChat, "
         "other"},
        {R"({"say": "x", "app": "chat"})",
         "case 2: \"app\" must be one of messaging, email, documents, code, terminal, aiChat, "
         "other"},
        {R"({"say": "x", "app": "AiChat"})",
         "case 2: \"app\" must be one of messaging, email, documents, code, terminal, aiChat, "
         "other"},
        {R"({"say": "x", "app": null})",
         "case 2: \"app\" must be one of messaging, email, documents, code, terminal, aiChat, "
         "other"},
        {R"({"say": "x", "app": "other", "list": "yes"})",
         "case 2: \"list\" must be true or false"},
        {R"({"say": "x", "app": "other", "polish": 1})",
         "case 2: \"polish\" must be true or false"},
        {R"({"say": "x", "app": "other", "ends": ["?"]})", "case 2: \"ends\" must be text"},
        {R"({"say": "x", "app": "other", "keep": "word"})",
         "case 2: \"keep\" must be a list of texts"},
        {R"({"say": "x", "app": "other", "drop": ["a", 2]})",
         "case 2: \"drop\" must be a list of texts"},
        {R"({"say": "x", "app": "other", "noBreak": [null]})",
         "case 2: \"noBreak\" must be a list of texts"},
        {R"("just text")", "case 2 must be an object"},
    };
    for (const Row& row : rows) {
        const QByteArray json =
            "{\"cases\": [" + valid.toUtf8() + ", " + row.bad + ", " + valid.toUtf8() + "]}";
        EXPECT_EQ(problem(json.constData()), row.problem) << row.bad;
    }
}

// Separates JSON that parses but has the wrong outline, which gets one fixed text, from JSON that
// doesn't parse, which gets an offset. For the parser's own errors only the start of the text is
// compared.
TEST(QualityCorpus, RejectsFilesOfAnotherShape) {
    const QString shape = "the file must hold one object with a list of \"cases\"";
    EXPECT_EQ(problem(R"({"Cases": []})"), shape);
    EXPECT_EQ(problem(R"({"cases": {}})"), shape);
    EXPECT_EQ(problem(R"([{"say": "x", "app": "other"}])"), shape);
    EXPECT_TRUE(problem(R"({"cases": [)").startsWith("bad JSON at offset "))
        << problem("{").toStdString();
    EXPECT_TRUE(problem("").startsWith("bad JSON at offset 0: "));
}

TEST(QualityCorpus, ReadingSaysWhyAFileCannotBeRead) {
    QTemporaryDir folder;
    EXPECT_EQ(std::get<QString>(QualityCheck::readCorpus(folder.filePath("none.json"))),
              "No such file or directory");
    EXPECT_EQ(std::get<QString>(QualityCheck::readCorpus(folder.path())), "it is a folder");
    // A corpus that never ends, or is larger than any corpus, is not read at all.
    const QString zero = folder.filePath("zero.json");
    // The link has an ordinary name but leads to a device that never reaches its end, so the kind
    // of file must be checked before reading.
    QFile::link("/dev/zero", zero);
    EXPECT_EQ(std::get<QString>(QualityCheck::readCorpus(zero)), "it is not a regular file");
    QFile large(folder.filePath("large.json"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused. Resizing sets the length
    // without the test having to write 16 MB.
    large.resize(QualityCheck::corpusSizeLimit + 1);
    large.close();
    EXPECT_EQ(std::get<QString>(QualityCheck::readCorpus(large.fileName())),
              "it is larger than 16 MB");
}

// The shipped corpus decodes, spans every kind of application and holds what the checks need.
TEST(QualityCorpus, TheShippedCorpusDecodesAndCoversEveryCategory) {
    // Built from the resources folder, so the test doesn't depend on the folder it is started
    // from.
    const QString path = QDir::cleanPath(Runtime::Resources::resourcesFolder() + "/../" +
                                         QualityCheck::defaultCorpusPath);
    const auto result = QualityCheck::readCorpus(path);
    ASSERT_TRUE(std::holds_alternative<Corpus>(result)) << std::get<QString>(result).toStdString();
    const auto& cases = std::get<Corpus>(result).cases;
    EXPECT_GE(cases.size(), 20u);
    EXPECT_LE(cases.size(), 30u);
    // A category added to allAppCategories fails here until the shipped corpus has a case for it.
    for (const auto category : allAppCategories)
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [category](const auto& c) {
            return c.app == category;
        })) << rawValue(category);
}

// Covers three lookups: the default path from a folder without a corpus leads to the shipped file,
// a path the user named is returned as it is even if nothing is there, and a corpus in the current
// folder wins over the shipped one.
TEST(QualityCorpus, TheDefaultCorpusIsFoundFromAnyFolder) {
    QTemporaryDir elsewhere;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const QString found = QualityCheck::corpusLocation(QualityCheck::defaultCorpusPath);
    const QString named = QualityCheck::corpusLocation("mine.json");
    QDir().mkpath("spec");
    // Opening creates an empty file, and the temporary object closes it at the end of the
    // statement. Its existence is enough, as nothing reads it.
    QFile("spec/quality-corpus.json").open(QIODevice::WriteOnly);
    const QString local = QualityCheck::corpusLocation(QualityCheck::defaultCorpusPath);
    // All three answers are collected by now, so the old folder is back before an expectation can
    // fail and before the temporary one is removed.
    QDir::setCurrent(previous);
    EXPECT_TRUE(found.endsWith("/spec/quality-corpus.json")) << found.toStdString();
    EXPECT_TRUE(QFile::exists(found)) << found.toStdString();
    EXPECT_EQ(named, "mine.json");
    EXPECT_EQ(local, QualityCheck::defaultCorpusPath);
}

// The blank before a command stays and those after it go, so "letter [[slnc 600]] tomorrow" keeps
// a single blank between its words.
TEST(QualityCorpus, SaidTextDropsTheVoiceCommandsAndTheBlanksAfterThem) {
    EXPECT_EQ(QualityCheck::saidText("post the letter [[slnc 600]] tomorrow"),
              "post the letter tomorrow");
    EXPECT_EQ(QualityCheck::saidText("[[rate 200]]  hello [[emph +]]there[[slnc 5]]"),
              "hello there");
    // Without the closing brackets it is not a command, and the text stays whole.
    EXPECT_EQ(QualityCheck::saidText("a [[unclosed"), "a [[unclosed");
}

// Covers the samples from `from` up to but not including `to`. The range must not be empty, since
// the sum is divided by its length.
float rootMeanSquare(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return float(std::sqrt(sum / double(to - from)));
}

TEST(QualityCorpus, RoomRecordingLaysTheSpeechIntoAQuietBed) {
    const std::vector<float> none = QualityCheck::roomRecording({});
    // Even without speech there are 14400 samples of noise: 4800 before the speech and 9600 after
    // it.
    ASSERT_EQ(none.size(), 14400u);
    EXPECT_NEAR(rootMeanSquare(none, 0, none.size()), 0.001f, 0.00001f);

    const std::vector<float> speech(16000, 0.5f);
    const std::vector<float> room = QualityCheck::roomRecording(speech);
    ASSERT_EQ(room.size(), 16000u + 14400u);
    // The noise must be the same on every call. The comparison with `bed` below depends on that
    // too.
    EXPECT_EQ(room, QualityCheck::roomRecording(speech));
    // The same bed lies under the speech: lead-in and tail are noise only, the speech rides on it.
    const std::vector<float> bed = QualityCheck::roomRecording(std::vector<float>(16000, 0.0f));
    EXPECT_NEAR(rootMeanSquare(bed, 0, bed.size()), 0.001f, 0.00001f);
    // The speech occupies samples 4800 to 20799. Everywhere else the recording must equal the bed.
    // ASSERT stops at the first wrong sample instead of reporting up to 30400 of them.
    for (std::size_t i = 0; i < room.size(); ++i) {
        const bool speaking = i >= 4800 && i < 4800 + 16000;
        ASSERT_FLOAT_EQ(room[i], bed[i] + (speaking ? 0.5f : 0.0f)) << i;
    }
    // The limit is twice the level of the bed, which leaves room for variation in a shorter
    // stretch, while speech at 0.5 would go far beyond it.
    EXPECT_LT(rootMeanSquare(room, 0, 4800), 0.002f);
    EXPECT_LT(rootMeanSquare(room, 4800 + 16000, room.size()), 0.002f);
}

} // namespace
