/*
 * Checks that favoured terms are spotted in speech and put in place of what the recogniser heard
 * for them, and that speech without them is left as it was. Sentences are synthesised, heard by
 * the plain recogniser, searched by the keyword spotter for the terms' phones, and then rescored
 * with what was spotted. The suite shares one spotter and tokenizer, built on the fixture that
 * supplies the recogniser. The tests at the end make packages of their own to check when the model
 * counts as present and how often its dictionary is read.
 */
#include "PocketsphinxFixture.h"
#include "Speech/Linux/PocketsphinxBooster.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Speech::SpeechRecognition;

namespace {

class PocketsphinxBoosterTest : public PocketsphinxSpeechTest {
protected:
    // This hides the base's function of the same name, so the base must be called by hand, and
    // first: `folder` and `package` are used right after it.
    static void SetUpTestSuite() {
        PocketsphinxSpeechTest::SetUpTestSuite();
        spotterFolder = folder->filePath("kws-110m");
        linkModel(spotterFolder);
        models = package->loadKeywordSpotterModels(spotterFolder);
        tokenizer = package->loadTokenizer(spotterFolder);
        spotter = package->makeKeywordSpotter(models, models->vocabularySize());
    }
    // The suite's own objects go in the reverse order of their making, before the base takes down
    // what it set up.
    static void TearDownTestSuite() {
        spotter.reset();
        tokenizer.reset();
        models.reset();
        PocketsphinxSpeechTest::TearDownTestSuite();
    }

    // The plain and the rescored text of `sentence` spoken by slt, with `terms` to favour.
    static std::pair<QString, QString> boost(const QString& sentence, const QStringList& terms) {
        // Recogniser and spotter get the same samples, so the times of the words heard and of the
        // terms spotted lie on one clock.
        const auto samples = say(*folder, sentence, "slt");
        const auto heard = hear(samples);
        SpeechRecognition::VocabularyContext context;
        // A term carries its phones as the tokenizer gives them; the spotter has to be given the
        // ids of the same model folder.
        for (const QString& term : terms)
            context.terms.push_back({term, {}, {}, {}, tokenizer->encode(term), {}});
        const auto spotted = spotter->spot(samples, context, std::nullopt);
        const auto rescorer = package->makeRescorer(spotter, context, {}, spotterFolder);
        // The word timings are dereferenced unchecked, so a sentence given to `boost` must be one
        // the recogniser hears something in.
        const auto result =
            rescorer->rescore(heard.text, *heard.tokenTimings, spotted, 4.5f, 0.5, 0.52f);
        // The rescored text counts only when it is marked as changed; otherwise both halves of the
        // pair are the same text.
        return {heard.text, result.changed ? result.text : heard.text};
    }

    static inline QString spotterFolder;
    static inline std::shared_ptr<SpeechRecognition::KeywordSpotterModels> models;
    static inline std::shared_ptr<SpeechRecognition::Tokenizer> tokenizer;
    static inline std::shared_ptr<SpeechRecognition::KeywordSpotter> spotter;
};

// The ids the tokenizer should give for phones written out by name, each being the phone's place
// in the model's list. A phone not in the list becomes -1, so a misspelt expectation fails the
// comparison. An empty string would give one -1, not an empty list.
std::vector<int> ids(const QString& phones) {
    std::vector<int> made;
    for (const QString& phone : phones.split(' '))
        made.push_back(
            static_cast<int>(Speech::Linux::PocketsphinxBooster::phones().indexOf(phone)));
    return made;
}

TEST_F(PocketsphinxBoosterTest, TermsBecomeTheModelsPhones) {
    EXPECT_EQ(models->vocabularySize(), 40);
    // Case makes no difference to the lookup, and the phones of several words follow each other
    // with nothing in between.
    EXPECT_EQ(tokenizer->encode("Dashboard"), ids("D AE SH B AO R D"));
    EXPECT_EQ(tokenizer->encode("new york"), ids("N UW Y AO R K"));
    EXPECT_TRUE(tokenizer->encode("").empty());
}

// Words the dictionary lacks are sounded out by flite's lexicon and rules: a name, brands, a
// hyphenated name whose parts it lacks, letters without a vowel and a digit. A hyphenated word
// the dictionary holds whole keeps its entry.
TEST_F(PocketsphinxBoosterTest, WordsTheDictionaryLacksAreSoundedOut) {
    const std::vector<std::pair<QString, QString>> cases{
        {"Tavrin", "T AE V R IH N"},          {"Grafana", "G R EY F AE N AH"},
        {"Kubernetes", "K AH B ER N IY T S"}, {"Okonjo-Iweala", "AH K AH N JH OW AY W IY L AH"},
        {"mp3", "EH M P IY TH R IY"},         {"able-bodied", "EY B AH L B AA D IY D"},
    };
    for (const auto& [word, phones] : cases)
        EXPECT_EQ(tokenizer->encode(word), ids(phones)) << word.toStdString();
}

TEST_F(PocketsphinxBoosterTest, ASpottedTermReplacesTheWordsHeardForIt) {
    const QString sentence = "please ask Tavrin to open the dashboard";
    const auto [plain, boosted] = boost(sentence, {"Tavrin"});
    EXPECT_TRUE(boosted.contains("Tavrin")) << boosted.toStdString();
    // Finding the term in the text is not enough, since it could have displaced words that were
    // right. The strict comparison also needs the plain text to have at least one error. Both
    // sides are lowercased so that the term's capital doesn't count as one.
    EXPECT_LT(wordErrorRate(sentence.toLower(), boosted.toLower()),
              wordErrorRate(sentence.toLower(), plain.toLower()))
        << plain.toStdString() << " / " << boosted.toStdString();
}

// One spotter serves all three calls. A search left over from the call before could miss Tavrin in
// the second or report a hit as Grafana in the third.
TEST_F(PocketsphinxBoosterTest, EachSpottingUsesItsOwnTerms) {
    const QString sentence = "please ask Tavrin to open the dashboard";
    EXPECT_FALSE(boost(sentence, {"Grafana"}).second.contains("Grafana"));
    EXPECT_TRUE(boost(sentence, {"Tavrin"}).second.contains("Tavrin"));
    EXPECT_FALSE(boost(sentence, {"Grafana"}).second.contains("Grafana"));
}

// Names and brands the dictionary lacks, each said in a sentence of its own, take the place of
// what the recogniser heard for them; the next term of the table, favoured too, stays out.
TEST_F(PocketsphinxBoosterTest, EachTermOfTheTableIsSpottedInItsSentence) {
    const std::vector<std::pair<QString, QString>> table{
        {"Tavrin", "please ask Tavrin to open the dashboard"},
        {"Grafana", "the graphs are in Grafana now"},
        {"Postgres", "the data lives in Postgres"},
        {"Anthropic", "I read the paper from Anthropic"},
        {"Figma", "the mockups are in Figma"},
        {"Zendesk", "open a ticket in Zendesk"},
        {"Vercel", "we host the site on Vercel"},
        {"Datadog", "check the alerts in Datadog"},
        {"Terraform", "change the Terraform plan"},
        {"Ansible", "run the Ansible playbook again"},
        {"Kotlin", "the app is written in Kotlin"},
        {"Trello", "move the card in Trello"},
        {"Asana", "the tasks are in Asana"},
        {"GitLab", "push the branch to GitLab"},
        {"NumPy", "the arrays come from NumPy"},
    };
    for (std::size_t row = 0; row < table.size(); ++row) {
        const auto& [term, sentence] = table[row];
        // The term of the next row, wrapping round at the end: the last of the 15 rows takes the
        // first one's Tavrin.
        const QString other = table[(row + 1) % table.size()].first;
        const auto [plain, boosted] = boost(sentence, {term, other});
        EXPECT_TRUE(boosted.contains(term))
            << plain.toStdString() << " / " << boosted.toStdString();
        EXPECT_FALSE(boosted.contains(other)) << boosted.toStdString();
    }
}

TEST_F(PocketsphinxBoosterTest, SpeechWithoutTheTermsIsLeftAlone) {
    for (const QString sentence :
         {"please ask him to open the window", "the report is ready for review"}) {
        const auto [plain, boosted] = boost(sentence, {"Tavrin", "Grafana", "Kubernetes"});
        EXPECT_EQ(boosted, plain);
    }
}

} // namespace

namespace {

// Before the files are there, the check says no and loading throws; once they are linked in, the
// same package and path say yes, so the first answer must not be remembered.
TEST(PocketsphinxBoosterModels, TheSpotterModelIsThereOnlyWhenItsFilesAre) {
    QTemporaryDir dir;
    Speech::Linux::PocketsphinxSpeech package;
    const QString folder = dir.filePath("kws-110m");
    EXPECT_FALSE(package.keywordSpotterPresent(folder));
    EXPECT_THROW(package.loadKeywordSpotterModels(folder), SpeechRecognition::Error);
    linkModel(folder);
    EXPECT_TRUE(package.keywordSpotterPresent(folder));
}

// Every booster of the process, and every part of one, shares one reading of the dictionary.
TEST(PocketsphinxBoosterModels, TheDictionaryIsReadOncePerFolder) {
    QTemporaryDir dir;
    Speech::Linux::PocketsphinxSpeech package;
    const QString folder = dir.filePath("kws-110m");
    linkModel(folder);
    // The count covers the whole process, and earlier tests have raised it, so only the difference
    // counts. The temporary folder is new, so its dictionary can't have been read yet.
    const int before = Speech::Linux::PocketsphinxBooster::dictionaryReads();
    // Models, tokenizer and spotter of the first round are gone when the second begins, and still
    // the dictionary must not be read again.
    for (int booster = 0; booster < 2; ++booster) {
        const auto models = package.loadKeywordSpotterModels(folder);
        const auto tokenizer = package.loadTokenizer(folder);
        const auto spotter = package.makeKeywordSpotter(models, models->vocabularySize());
        EXPECT_FALSE(tokenizer->encode("dashboard").empty());
    }
    EXPECT_EQ(Speech::Linux::PocketsphinxBooster::dictionaryReads(), before + 1);
}

} // namespace
