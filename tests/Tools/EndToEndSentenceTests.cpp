/*
 * Covers which sentences an application is given, and what becomes of one sentence on its way from
 * recording through dictation to paste, verdict and clearing. oneSentence runs with injected
 * tools: recording, dictation and style are stubs, while a Paster works on the simulated
 * clipboard, keyboard and workspace. A sentence that only fails its checks comes back with ok
 * false; a Stop returns no sentence, so its text can be seen only through the print and keep
 * callbacks. Tests change the result, the hooks or the tools after SetUp and before the call.
 */
#include "EndToEndFixture.h"
#include "Tools/EndToEndSentence.h"

namespace {

// ---- Sentence choice

TEST(EndToEndSentences, ChatApplicationsAddAListCaseAndTheSpokenEnter) {
    QualityCheck::Corpus corpus;
    const auto add = [&](const char* say, AppCategory app, bool list = false) {
        QualityCheck::Case c;
        c.say = say;
        c.app = app;
        c.list = list;
        corpus.cases.push_back(c);
    };
    // Chat cases and others are mixed, so the expected lists also show that the order of the
    // corpus is kept.
    add("m1", AppCategory::messaging);
    add("c1", AppCategory::aiChat);
    add("d1", AppCategory::documents);
    add("c2", AppCategory::aiChat);
    add("c3", AppCategory::aiChat, true);
    add("e1", AppCategory::email);
    const auto says = [&](const QString& key, int count) {
        QStringList found;
        for (const auto& c : sentencesFor(appOf(key), corpus, count))
            found << c.say;
        return found;
    };
    const QString enter = "this is a test of the enter key please ignore it press enter";
    // The editor passes over the aiChat cases and takes the rest up to the count; 0 gives none at
    // all.
    EXPECT_EQ(says("textedit", 3), (QStringList{"m1", "d1", "e1"}));
    EXPECT_EQ(says("textedit", 0), QStringList{});
    // For a chat the count limits only the plain cases; the list case and the spoken Enter come on
    // top. Asking for 2 gives four sentences, asking for 3 gives the same four because c3 isn't
    // repeated, and asking for 0 still leaves the last two.
    EXPECT_EQ(says("chatgpt", 2), (QStringList{"c1", "c2", "c3", enter}));
    EXPECT_EQ(says("chatgpt", 3), (QStringList{"c1", "c2", "c3", enter}));
    EXPECT_EQ(says("claude", 0), (QStringList{"c3", enter}));
}

// ---- One sentence

// An editor in front with its empty box, and the tools of a run whose voice always works and
// whose dictation types what the test says.
class EndToEndSentenceTest : public EndToEndToolTest {
public:
    // The fixture's own set-up goes first, since the window, the clipboard and the Paster below
    // rest on its simulated services.
    void SetUp() override {
        EndToEndToolTest::SetUp();
        folder.emplace();
        Target& editor = open(editorPid, "org.xfce.mousepad");
        box = addBox(editor, 100);
        // A short constant signal is enough, as the dictation stub ignores the samples it is
        // given.
        tools.record = [](QString, QString) -> Task<std::optional<std::vector<float>>> {
            co_return std::vector<float>(1600, 0.1f);
        };
        // The result is read when the stub is called, so a test can still replace it after SetUp.
        // The hook runs before the text is handed back, which is before any paste of it.
        tools.dictate = [this](std::vector<float>, AppCategory,
                               InsertionContext) -> Task<DictationPipeline::Result> {
            if (dictated)
                dictated();
            co_return result;
        };
        tools.style = [](AppCategory) {
            return WritingStyle::formal;
        };
        // Built on the same simulated objects that the tests inspect, so pasted text, posted keys
        // and the clipboard can be checked directly.
        paster.emplace(Paster::Services{*board, *selection, *keys, *workspace, *ax,
                                        Platform::processes(), *bundles});
        // A plain pointer: paster is declared before tools and is therefore destroyed after them.
        tools.paste = &*paster;
        tools.folder = folder->path();
        // print and keep fill separate lists, so a test can tell by which way the text of a
        // stopped sentence got out.
        tools.print = [this](const QString& text) {
            printed << text;
        };
        tools.keep = [this](const QString& text) {
            kept << text;
        };
        ClipboardItem users;
        users.setData(ClipboardType::string, "the user's clipboard");
        board->items = {users};
    }

    QualityCheck::Case sentence(const QString& say) {
        QualityCheck::Case c;
        c.say = say;
        c.app = AppCategory::documents;
        return c;
    }

    std::optional<QTemporaryDir> folder;
    std::shared_ptr<SimAXElement> box;
    std::optional<Paster> paster;
    SentenceTools tools;
    // The first text is what was said and the third what is to be pasted; the fourth place holds a
    // key spoken at the end, if any.
    DictationPipeline::Result result{"see you at noon", std::nullopt, "See you at noon.",
                                     std::nullopt, std::nullopt};
    std::function<void()> dictated;
    QStringList printed;
    QStringList kept;
};

TEST_F(EndToEndSentenceTest, APastedSentenceIsJudgedReportedAndCleared) {
    // The 1 becomes the "#1" in the first line of the block. The category there is the sentence's,
    // and "formal" comes from the style stub.
    auto outcome =
        finish(oneSentence(sentence("see you at noon"), 1, appOf("textedit"), editorPid, tools));
    ASSERT_TRUE(outcome);
    const Sentence done = outcome->take();
    EXPECT_TRUE(done.ok) << done.text.toStdString();
    EXPECT_EQ(done.text.section('\n', 0, 0), "ok   Mousepad #1 (documents, formal style)");
    EXPECT_TRUE(done.text.contains("\n     said:    see you at noon\n"));
    EXPECT_TRUE(done.text.contains("\n     landed:  See you at noon.\n"));
    EXPECT_TRUE(done.text.contains("after the paste; clipboard put back\n"));
    // After a success both must hold: the box is empty again, and no application is noted as still
    // holding test text.
    EXPECT_EQ(value(box), "");
    EXPECT_EQ(leftText(), std::nullopt);
}

TEST_F(EndToEndSentenceTest, TheJudgeHearsTheSaidTextWithoutTheVoicesCommands) {
    // A trailing pause must not hide the spoken Enter from the judge.
    result = {"see you at noon press enter", std::nullopt, "See you at noon.",
              TextProcessor::TrailingKey::enter, std::nullopt};
    // The pause command stands after "press enter". If it stayed in the said text, the sentence
    // would no longer end with the words that explain the trailing key.
    auto outcome = finish(oneSentence(sentence("see you at noon press enter [[slnc 500]]"), 2,
                                      appOf("textedit"), editorPid, tools));
    ASSERT_TRUE(outcome);
    const Sentence done = outcome->take();
    EXPECT_TRUE(done.ok) << done.text.toStdString();
    EXPECT_TRUE(done.text.contains("\n     said:    see you at noon press enter\n"));
    EXPECT_TRUE(done.text.contains("(then enter, not pressed by the test)"));
}

TEST_F(EndToEndSentenceTest, NothingTypedFailsWithoutAPasteOrAStop) {
    // With no text there is nothing to paste, so no key is pressed and the landing time is 0.0 s.
    // The sentence is returned as failed and not stopped.
    result = {"", std::nullopt, "", std::nullopt, std::nullopt};
    auto outcome =
        finish(oneSentence(sentence("see you at noon"), 1, appOf("textedit"), editorPid, tools));
    ASSERT_TRUE(outcome);
    const Sentence done = outcome->take();
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.text.contains("landed 0.0 s after the paste; clipboard put back"));
    EXPECT_TRUE(done.text.contains("\n     - nothing landed\n"));
    EXPECT_TRUE(presses().empty());
}

// A recording that could not be made stops the sentence; pauses longer than a recording may
// hold are named as such, not as the voice program failing.
TEST_F(EndToEndSentenceTest, ARecordingThatCannotBeMadeSaysWhy) {
    tools.record = [](QString, QString) -> Task<std::optional<std::vector<float>>> {
        co_return std::nullopt;
    };
    // The recorder gives only an absent value, so the reason has to come from the sentence. Pauses
    // are in milliseconds and are added up: 40000 + 30000 is 70 s, over the limit, though neither
    // is alone. The first number doesn't fit in 32 bits and must still count as too long. At 0.5 s
    // the pause isn't to blame, and the general reason is given.
    const std::pair<QString, QString> cases[] = {
        {"wait [[slnc 99999999999]] for it",
         "couldn't make the recording: its [[slnc]] pauses add up to more than 60 s, the most "
         "one recording may pause"},
        {"[[slnc 40000]] wait [[slnc 30000]] now",
         "couldn't make the recording: its [[slnc]] pauses add up to more than 60 s, the most "
         "one recording may pause"},
        {"wait [[slnc 500]] for it", "couldn't make the recording with say"},
    };
    for (const auto& [say, why] : cases)
        EXPECT_EQ(stopOf(oneSentence(sentence(say), 1, appOf("textedit"), editorPid, tools)), why)
            << say.toStdString();
}

TEST_F(EndToEndSentenceTest, ABoxThatNeverFillsStopsTheRunAndNamesTheApplication) {
    // The paste is sent but the box stays as it was. The text might still arrive later, which is
    // why the application must remain noted in leftText after the stop.
    refusesPaste = true;
    EXPECT_EQ(
        stopOf(oneSentence(sentence("see you at noon"), 1, appOf("textedit"), editorPid, tools)),
        "the paste hadn't landed after 5 s, so the test stopped [all]");
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith("FAIL Mousepad #1"));
    EXPECT_EQ(leftText(), "Mousepad");
}

TEST_F(EndToEndSentenceTest, TheUsersWordsAddedMidSentenceKeepTheBlockAndTheBoxUntouched) {
    // The user types while the text lands: the box holds more than the test pasted.
    keys->createTap(Platform::eventMaskBit(EventType::keyDown), [this](const KeyEvent& event) {
        if (event.keyCode == KeyCode::v)
            box->set(AccessibilityAttribute::value, value(box) + " and mine");
    });
    // The words "and mine" aren't the test's to delete, so clearing stops the run and leaves the
    // whole text. The block has to reach keep before that, or what landed would be lost with the
    // stop.
    EXPECT_EQ(
        stopOf(oneSentence(sentence("see you at noon"), 1, appOf("textedit"), editorPid, tools)),
        "the text box holds more than the test pasted, so it wasn't cleared [all]");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].contains("\n     landed:  See you at noon. and mine\n"));
    EXPECT_EQ(value(box), "See you at noon. and mine");
    EXPECT_EQ(leftText(), "Mousepad");
}

TEST_F(EndToEndSentenceTest, AClipboardNotPutBackIsAProblem) {
    // Another program copies while the paste is on the clipboard.
    dictated = [this] {
        // Timed on the simulated clock, one second after the dictation is asked for, so it falls
        // within the same sentence.
        clock->after(1.0, [this] { board->setString("someone else's", ClipboardType::string); });
    };
    auto outcome =
        finish(oneSentence(sentence("see you at noon"), 3, appOf("textedit"), editorPid, tools));
    ASSERT_TRUE(outcome);
    const Sentence done = outcome->take();
    // A clipboard that isn't restored is enough to fail the sentence, but it doesn't raise a Stop.
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.text.contains("; clipboard NOT put back\n"));
    EXPECT_TRUE(done.text.contains("\n     - the clipboard wasn't put back\n"));
}

} // namespace
