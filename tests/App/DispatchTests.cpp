/*
 * Checks how a command line is turned into a mode to run, a text to print or a one-line refusal.
 * Dispatch::modes() is the shared table: match picks a row from it, usage is generated from it,
 * and the refusals take their wording from it. The narrower rules (unknown, repeated and unused
 * arguments) are tested on their own first, then through answer, which returns nothing when the
 * command line may run and a text with a status otherwise. The readers of values come after that,
 * and last the runner that turns a task's error into a failed status. Most tests are tables of
 * argument lists whose first element is the program's path.
 */
#include "App/Dispatch.h"
#include "Modes/ModeOptions.h"

#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Puts a program path in front, as in a real argument list; the dispatch functions skip that
// element, so a test that builds its list by hand has to supply one too.
QStringList line(std::initializer_list<const char*> words) {
    QStringList arguments{"/usr/bin/tavrin"};
    for (const auto* word : words)
        arguments << word;
    return arguments;
}

// The flag of the mode a command line selects, or "" when none.
QString selected(const QStringList& arguments) {
    const auto* mode = Dispatch::match(arguments);
    // A row goes by its first flag, so a command line with --skindemo reads as "--pilldemo" here.
    // The empty string stands for the null that match returns when no row fits.
    return mode ? mode->flags.first() : QString();
}

TEST(Dispatch, TableHasEveryModeInItsOrder) {
    // The order is behaviour and not just layout: when two modes' flags are present, the higher
    // row wins. Moving a row therefore changes which mode some command lines select. Only first
    // flags are compared here; the further flags of the last row are checked below.
    const QStringList expected{"--trialload",
                               "--orbtest",
                               "--bloomtest",
                               "--pixeltest",
                               "--polishguardtest",
                               "--detaillogtest",
                               "--finishtest",
                               "--facetest",
                               "--trytest",
                               "--colortest",
                               "--texttest",
                               "--hotkeytest",
                               "--usage",
                               "--gamecheck",
                               "--mics",
                               "--micpicktest",
                               "--btreleasetest",
                               "--ducktest",
                               "--process",
                               "--export-icon",
                               "--menuiconsheet",
                               "--transcribe",
                               "--qualitycheck",
                               "--e2e",
                               "--promptguardtest",
                               "--categorytest",
                               "--prompttest",
                               "--learntest",
                               "--boosttest",
                               "--speechcheck",
                               "--bench-prep",
                               "--bench",
                               "--selftest",
                               "--hudloop",
                               "--hudpreview",
                               "--modeldownloadtest",
                               "--bugreportpreview",
                               "--reviewpreview",
                               "--reviewtest",
                               "--settingspreview",
                               "--onboardingpreview",
                               "--pilldemo"};
    QStringList actual;
    for (const auto& mode : Dispatch::modes())
        actual << mode.flags.first();
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(Dispatch::modes().back().flags,
              (QStringList{"--pilldemo", "--skindemo", "--celebratedemo", "--effectdemo"}));
}

TEST(Dispatch, EachFlagAloneSelectsItsOwnRow) {
    for (const auto& mode : Dispatch::modes())
        for (const auto& flag : mode.flags) {
            // A flag that takes a value does not match when it is the last argument, so such a row
            // gets a dummy word after it.
            QStringList arguments{"tavrin", flag};
            if (mode.takesValue())
                arguments << "value";
            const auto* found = Dispatch::match(arguments);
            ASSERT_NE(found, nullptr) << flag.toStdString();
            // Compares addresses, not contents: match has to return a pointer into the table
            // itself, and modes() has to hand out the same table on each call.
            EXPECT_EQ(found, &mode) << flag.toStdString();
        }
}

TEST(Dispatch, RowOrderBeatsArgumentOrder) {
    struct Case {
        QStringList arguments;
        QString expected;
    };
    // With "--texttest --orbtest fixture.json" the --orbtest row stands higher and has its value,
    // so it wins; drop the file and it no longer matches, which leaves --texttest. --process is
    // selected even as the last word, so its missing text is not match's concern but is refused by
    // answer. In the last two rows a flag from a higher row is skipped because it sits where a
    // value belongs.
    const std::vector<Case> cases{
        {line({"--hotkeytest", "--texttest"}), "--texttest"},
        {line({"--texttest", "--hotkeytest"}), "--texttest"},
        {line({"--texttest", "--orbtest", "fixture.json"}), "--orbtest"},
        {line({"--texttest", "--orbtest"}), "--texttest"}, // a value flag given last is no match
        {line({"--bench", "clips", "--bench-prep", "clips"}), "--bench-prep"},
        {line({"--effectdemo", "--reviewtest"}), "--reviewtest"},
        {line({"--keep", "--btreleasetest"}), "--btreleasetest"},
        {line({"--category", "code", "--process"}), "--process"},
        {line({"notaflag"}), ""},
        {line({}), ""},
        {line({"--Texttest"}), ""}, // case-sensitive, whole-argument comparison
        {line({"--texttest=1"}), ""},
        // The value of an option is no mode, even one that names a mode.
        {line({"--transcribe", "a.wav", "--expect", "--usage"}), "--transcribe"},
        {line({"--prompttest", "--texttest"}), "--prompttest"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selected(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}

TEST(Dispatch, UnknownOptionIsTheFirstDoubleDashArgumentElseTheFirstArgument) {
    struct Case {
        QStringList arguments;
        std::optional<QString> expected;
    };
    // Double-dash arguments are looked for first: "plain --second --third" gives --second, though
    // plain comes earlier. A single dash earns no such preference; -x is named in "-x words" just
    // because it is first. --orbtest is a real flag, yet it is named here because without its
    // value it selects nothing. The last row shows that the program's path is skipped even when it
    // looks like an option.
    const std::vector<Case> cases{
        {line({"--bogus"}), "--bogus"},
        {line({"--orbtest"}), "--orbtest"},
        {line({"--keep"}), "--keep"},
        {line({"notaflag"}), "notaflag"},
        {line({"-h"}), "-h"},
        {line({"-x", "words"}), "-x"},
        {line({"two", "words"}), "two"},
        {line({}), std::nullopt},
        {line({"plain", "--second", "--third"}), "--second"},
        {QStringList{"--program-path-is-not-an-option"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dispatch::unknownOption(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
    EXPECT_EQ(Dispatch::refusal("--bogus"), "Tavrin: unknown option --bogus; not starting the "
                                            "app. Run tavrin --help for the modes.");
}

// Only one of the values would count, so an option given twice is refused, whatever follows it.
TEST(Dispatch, AnOptionGivenMoreThanOnceIsRefusedByName) {
    struct Case {
        QStringList arguments;
        std::optional<QString> expected;
    };
    // Only options count as repeats: the value 1 after both --seconds and --slow is fine, and so
    // are equal plain words. The two values need not differ, as the two "--gain 2" show. Two flags
    // of the same row, such as --pilldemo and --skindemo, are different options for this rule; it
    // is the second --skindemo that is refused. An unknown double-dash word given twice does
    // count, as the readable-line test below shows, while an unknown -x does not.
    const std::vector<Case> cases{
        {line({"--hudloop", "--seconds", "1", "--seconds", "nan"}), "--seconds"},
        {line({"--transcribe", "a.wav", "--gain", "2", "--pad", "1", "--gain", "2"}), "--gain"},
        {line({"--transcribe", "a.wav", "--polish", "--polish"}), "--polish"},
        {line({"--texttest", "--texttest"}), "--texttest"},
        {line({"--help", "--help"}), "--help"},
        {line({"-h", "--texttest", "-h"}), "-h"},
        {line({"-x", "-x"}), std::nullopt}, // no option of ours: refused as unknown
        {line({"--pilldemo", "--skindemo", "--zoom", "2", "--skindemo", "--zoom", "3"}),
         "--skindemo"},
        {line({"--hudloop", "--seconds", "1", "--slow", "1"}), std::nullopt},
        {line({"--process", "same words", "same words"}), std::nullopt},
        {line({"--speechcheck", "a.wav", "a.wav"}), std::nullopt},
        {line({}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dispatch::repeatedOption(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
    EXPECT_EQ(Dispatch::repeatRefusal("--seconds"), "Tavrin: --seconds is given more than once.");
}

// Every argument of a command line that selects a mode is used by that mode or refused in one
// line: a second mode, an option the mode does not take or one joined to its value, an option
// without its value, a word the mode does not take.
TEST(Dispatch, EveryArgumentIsUsedOrRefused) {
    // The wordings the rows below share. After the first one comes the same option with its equals
    // sign turned into a space, so --gain=0.01 is answered with "--gain 0.01".
    const QString apart = " is not understood; give the value apart, as in ";
    const QString noOption = "; run tavrin --help for its options.";
    const QString noValue = " is not understood; ";
    struct Case {
        QStringList arguments;
        std::optional<QString> refusal;
    };
    // Two modes are named in the order they were typed, unlike match, which goes by row: "--usage
    // --transcribe" and the reverse give different lines. A second mode is named even when it
    // lacks its own value, as --orbtest does after --texttest. A word in a value's place is not
    // judged as a mode, so "--expect --usage" passes. A mode that takes one kind of app refuses
    // the second: in "email code" it is code that is left over. With no mode selected the result
    // is empty, and the unknown-option rule has to speak.
    const std::vector<Case> cases{
        {line({"--transcribe", "a.wav", "--gain", "0.01"}), std::nullopt},
        {line({"--transcribe", "a.wav", "--gain=0.01"}),
         "Tavrin: --gain=0.01" + apart + "--gain 0.01."},
        {line({"--hudloop", "--seconds=2"}), "Tavrin: --seconds=2" + apart + "--seconds 2."},
        {line({"--transcribe", "a.wav", "--expect=hello there"}),
         "Tavrin: --expect=hello there" + apart + "--expect hello there."},
        {line({"--hudloop", "--quick=yes"}),
         "Tavrin: --quick=yes" + noValue + "--quick takes no value."},
        {line({"--transcribe", "a.wav", "--polish=yes"}),
         "Tavrin: --polish=yes" + noValue + "--polish takes no value."},
        // Joined or not, an option the mode does not take is refused as not taken.
        {line({"--usage", "--gain=1"}), "Tavrin: --usage does not take --gain=1" + noOption},
        {line({"--transcribe", "a.wav", "--gian", "0.01"}),
         "Tavrin: --transcribe does not take --gian" + noOption},
        {line({"--usage", "--bogus"}), "Tavrin: --usage does not take --bogus" + noOption},
        {line({"--ducktest", "--keep"}), "Tavrin: --ducktest does not take --keep" + noOption},
        {line({"--texttest", "hello"}), "Tavrin: --texttest does not take hello" + noOption},
        {line({"--texttest", "-x"}), "Tavrin: --texttest does not take -x" + noOption},
        {line({"--transcribe", "a.wav", "--usage"}),
         "Tavrin: --transcribe and --usage are two modes; run one at a time."},
        {line({"--usage", "--transcribe", "a.wav"}),
         "Tavrin: --usage and --transcribe are two modes; run one at a time."},
        {line({"--texttest", "--orbtest"}),
         "Tavrin: --texttest and --orbtest are two modes; run one at a time."},
        {line({"--pilldemo", "--skindemo"}),
         "Tavrin: --pilldemo and --skindemo are two modes; run one at a time."},
        {line({"--transcribe", "a.wav", "--expect"}), "Tavrin: --expect needs a value after it."},
        {line({"--transcribe", "a.wav", "email", "--polish", "--expect", "--usage"}), std::nullopt},
        {line({"--transcribe", "a.wav", "email", "code"}),
         "Tavrin: --transcribe does not take code; it takes one kind of app: messaging, email, "
         "documents, code, terminal, aiChat or other."},
        {line({"--transcribe", "a.wav", "mail"}),
         "Tavrin: --transcribe does not take mail; it takes one kind of app: messaging, email, "
         "documents, code, terminal, aiChat or other."},
        {line({"--transcribe", "a.wav", "--category", "code"}), std::nullopt},
        {line({"--transcribe", "a.wav", "--category", "mail"}),
         "Tavrin: --category needs a kind of app: messaging, email, documents, code, terminal, "
         "aiChat or other, not mail."},
        {line({"--process", "hello", "there", "--category", "email"}), std::nullopt},
        {line({"--speechcheck", "a.wav", "b.wav"}), std::nullopt},
        {line({"--settingspreview", "dictonary"}),
         "Tavrin: --settingspreview does not take dictonary; it takes one settings tab: "
         "shortcut, writing, dictionary, pill or general."},
        {line({"--settingspreview", "--tall", "general"}), std::nullopt},
        {line({"--settingspreview", "general", "--tall", "900", "--fakeupdate", "9.9"}),
         std::nullopt},
        {line({"--hudpreview", "failed", "--message", "No mic", "--text"}), std::nullopt},
        {line({"--onboardingpreview", "color", "--tinted", "--snapshot", "x.png"}), std::nullopt},
        {line({"--qualitycheck", "corpus.json", "--audio", "--repeat", "2"}), std::nullopt},
        {line({"--qualitycheck", "corpus.txt"}),
         "Tavrin: --qualitycheck does not take corpus.txt; it takes one corpus file, a name "
         "ending in .json."},
        {line({"--e2e", "--apps", "textedit", "--count", "1"}), std::nullopt},
        {line({"--pilldemo", "--clip", "--skin", "mint", "--seconds", "1"}), std::nullopt},
        {line({"--btreleasetest", "--keep"}), std::nullopt},
        {line({"--prompttest", "--usage"}), std::nullopt},
        {line({"--bogus"}), std::nullopt}, // no mode: the unknown-option rule refuses it
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dispatch::unusedArgument(c.arguments), c.refusal)
            << c.arguments.join(' ').toStdString();
}

// Whatever stands beside "--help", "-h" or "--version", a word meant for a mode, an option with
// its value or the other one of them, would go unread: the command line is refused in one line
// with status 2, as is a mode's command line that leaves an argument unread or asks for
// opposite things. What every argument is used by starts.
TEST(Dispatch, ACommandLineIsAnsweredOnlyWhenEveryArgumentIsUsed) {
    // Shared by the rows that refuse a kind of app; the list is spelled in the exact order the
    // refusal prints it.
    const QString kinds = "messaging, email, documents, code, terminal, aiChat or other";
    struct Case {
        QStringList arguments;
        std::optional<QString> refusal; // the one line; nothing when the command line runs
    };
    // The help or version flag is the one named even when typed second, as in "--texttest --help",
    // but as the value of --expect it is a plain word and the mode runs. "--process --category
    // email" still lacks a text, since email belongs to --category. The 1e-300 rows are positive
    // numbers that a mere check against zero would let through, so each option needs a real lower
    // limit. --tall may stand without a number, but a number given to it must be in range.
    const std::vector<Case> cases{
        {line({"--version", "--bogus"}), "Tavrin: --version does not take --bogus; give it alone."},
        {line({"--version", "--usage"}), "Tavrin: --version does not take --usage; give it alone."},
        {line({"--help", "--transcribe", "x"}),
         "Tavrin: --help does not take --transcribe; give it alone."},
        {line({"-h", "--version"}), "Tavrin: -h does not take --version; give it alone."},
        {line({"--texttest", "--help"}), "Tavrin: --help does not take --texttest; give it alone."},
        {line({"-h", "words"}), "Tavrin: -h does not take words; give it alone."},
        {line({"--process"}), "Tavrin: --process needs a text."},
        {line({"--process", "--category", "email"}), "Tavrin: --process needs a text."},
        {line({"--speechcheck"}), "Tavrin: --speechcheck needs an audio file."},
        {line({"--process", "hello", "--category", "bogus"}),
         "Tavrin: --category needs a kind of app: " + kinds + ", not bogus."},
        {line({"--transcribe", "F", "--polish", "--no-polish"}),
         "Tavrin: --transcribe takes --polish or --no-polish, not both."},
        {line({"--pilldemo", "--zoom", "1e-300"}),
         "Tavrin: --zoom needs a number from 0.1 to 100, not 1e-300."},
        {line({"--settingspreview", "--tall", "1e-300"}),
         "Tavrin: --tall needs a number from 460 to 16384, not 1e-300."},
        {line({"--pilldemo", "--record", "frames", "--scale", "1e-300"}),
         "Tavrin: --scale needs a number from 0.1 to 100, not 1e-300."},
        {line({"--pilldemo", "--record", "frames", "--scale", "1e308"}),
         "Tavrin: --scale needs a number from 0.1 to 100, not 1e308."},
        // Without frames to record there is nothing to scale or to time.
        {line({"--pilldemo", "--scale", "2"}),
         "Tavrin: --scale goes with --record, which is not given."},
        {line({"--effectdemo", "--fps", "24"}),
         "Tavrin: --fps goes with --record, which is not given."},
        {line({"--settingspreview", "--windowsize", "1e-300x200"}),
         "Tavrin: --windowsize needs WIDTHxHEIGHT, two numbers from 1, not 1e-300x200."},
        {line({"--onboardingpreview", "--modelstate", "bogus"}),
         "Tavrin: --modelstate needs a model state: downloading, preparing, checking or failed, "
         "not bogus."},
        {line({"--onboardingpreview", "--modelstate", "failed"}), std::nullopt},
        {line({"--pilldemo", "--skin", "bogus"}),
         "Tavrin: --skin needs a skin: glass, rainbow, accent, off, mint, sky, blush, peach, "
         "sunset, ocean, aurora, galaxy, gold or custom, not bogus."},
        {line({"--pilldemo", "--clip", "--thinking", "spiral"}),
         "Tavrin: --thinking needs a thinking style: ribbon, ring, orbits, web or wave, not "
         "spiral."},
        {line({"--pilldemo", "--size", "huge"}),
         "Tavrin: --size needs a pill size: small, medium or large, not huge."},
        {line({"--pilldemo", "--clip", "--skin", "galaxy", "--glasses", "wayfarer", "--face", "cat",
               "--effect", "face", "--finish", "solid", "--marshmallow", "mint", "--shape",
               "circle", "--build", "smooth"}),
         std::nullopt},
        {line({"--process", "hello", "--category", "email"}), std::nullopt},
        {line({"--transcribe", "F", "--no-polish"}), std::nullopt},
        {line({"--transcribe", "F", "--expect", "--help"}), std::nullopt},
        {line({"--pilldemo", "--record", "frames", "--scale", "2", "--fps", "24"}), std::nullopt},
        {line({"--settingspreview", "--tall"}), std::nullopt},
        {line({}), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto answered = Dispatch::answer(c.arguments);
        const auto label = c.arguments.join(' ').toStdString();
        if (!c.refusal) {
            // The streamed message reads answered->text, which is valid because gtest evaluates it
            // only when the expectation fails, that is, when there is an answer.
            EXPECT_EQ(answered.has_value(), false) << label << ": " << answered->text.toStdString();
            continue;
        }
        // An ASSERT and not an EXPECT: the lines below dereference the optional, so the test has
        // to stop here when it is empty.
        ASSERT_TRUE(answered.has_value()) << label;
        EXPECT_EQ(answered->text, *c.refusal + "\n") << label;
        // Status 2 marks a command line that was refused, as distinct from 1, which a mode returns
        // when it ran and failed.
        EXPECT_EQ(answered->status, 2) << label;
        EXPECT_TRUE(answered->isRefusal()) << label;
    }
    // Alone they answer at once, as the output asked for.
    EXPECT_EQ(Dispatch::answer(line({"--version"}))->text, Dispatch::versionLine() + "\n");
    EXPECT_FALSE(Dispatch::answer(line({"--version"}))->isRefusal());
    for (const char* help : {"--help", "-h"}) {
        // Both spellings must give exactly the text of usage(), with status 0 because the help was
        // asked for and is no refusal.
        const auto answered = Dispatch::answer(line({help}));
        EXPECT_EQ(answered->text, Dispatch::usage());
        EXPECT_EQ(answered->status, 0);
        EXPECT_FALSE(answered->isRefusal());
    }
}

// Whatever was typed or pasted, a refusal is one line a person can read: every argument it
// names is shown with its control characters escaped and cut when long, wherever the refusal
// comes from (an unknown option, a repeated one, one beside --version, a value a mode does not
// take, a number out of range, a value joined to its option).
TEST(Dispatch, ARefusalIsOneReadableLineWhateverTheArguments) {
    const QString unknown = "; not starting the app. Run tavrin --help for the modes.";
    const QString longWord(5000, u'w');
    // Long enough to be cut. The cut form keeps the first shownLength characters, then adds an
    // ellipsis and the full length, so the reader can tell that something is left out and how
    // much.
    const QString cutWord =
        QString(ModeOptions::shownLength, u'w') + u"\u2026 (5000 characters)"_qs;
    struct Case {
        QStringList arguments;
        QString refusal;
    };
    const std::vector<Case> cases{
        {line({"\n"}), "Tavrin: unknown option \\n" + unknown},
        {line({"--bo\ngus"}), "Tavrin: unknown option --bo\\ngus" + unknown},
        {QStringList{"tavrin", "--" + longWord}, "Tavrin: unknown option --" +
                                                     QString(ModeOptions::shownLength - 2, u'w') +
                                                     u"\u2026 (5002 characters)"_qs + unknown},
        {line({"--a\tb", "--a\tb"}), "Tavrin: --a\\tb is given more than once."},
        {line({"--version", "\u202Eevil"}),
         "Tavrin: --version does not take \\u202eevil; give it alone."},
        {QStringList{"tavrin", "--texttest", longWord},
         "Tavrin: --texttest does not take " + cutWord + "; run tavrin --help for its options."},
        {line({"--usage", "--x\x1b[2J"}),
         "Tavrin: --usage does not take --x\\x1b[2J; run tavrin --help for its options."},
        {line({"--hudpreview", "fail\red"}),
         "Tavrin: --hudpreview does not take fail\\red; it takes one phase: loading, "
         "transcribing, failed, latched, copied, paused or listening."},
        {line({"--hudloop", "--seconds", "1\n2"}),
         "Tavrin: --seconds needs a number from 0.1 to 3600, not 1\\n2."},
        {line({"--transcribe", "a.wav", "--gain=\x7f"}),
         "Tavrin: --gain=\\x7f is not understood; give the value apart, as in --gain \\x7f."},
        {QStringList{"tavrin", "--pilldemo", "--effect", longWord},
         "Tavrin: --effect needs an effect: comet, core, face, pixels, gradient or equalizer, "
         "not " +
             cutWord + "."},
    };
    for (const auto& c : cases) {
        const auto label = c.arguments.join(' ').toStdString();
        const auto answered = Dispatch::answer(c.arguments);
        ASSERT_TRUE(answered.has_value()) << label;
        EXPECT_TRUE(answered->isRefusal()) << label;
        EXPECT_EQ(answered->text, c.refusal + "\n") << label;
        // The single newline is the one that ends the line; a second would mean that an argument
        // had broken the refusal in two.
        EXPECT_EQ(answered->text.count('\n'), 1) << label;
    }
}

// Each kind of word an option needs is named with the article it reads with: "an effect", "a
// skin".
TEST(Dispatch, AKindOfWordReadsWithItsArticle) {
    for (const auto& mode : Dispatch::modes())
        for (const auto& choice : mode.choices) {
            // A kind is stored with its article, such as "an effect": the first word is the
            // article and the rest the noun. A kind of one word would leave the noun empty, and
            // front() needs at least one character.
            const QString noun = choice.kind.section(' ', 1);
            // The rule goes by the first letter and not by sound, so a noun such as "hour" or
            // "unit" would need this check changed.
            const bool vowel = QStringLiteral("aeiou").contains(noun.front());
            EXPECT_EQ(choice.kind.section(' ', 0, 0), QString(vowel ? "an" : "a"))
                << choice.option.toStdString() << ": " << choice.kind.toStdString();
        }
}

// A preview or a demo shown on no display shows nobody anything: refused with a line that says
// why, unless it saves its picture or records its frames, or Qt's platform was chosen by hand.
TEST(Dispatch, AWindowNobodyCanSeeIsRefused) {
    using Dispatch::Display;
    struct Case {
        QStringList arguments;
        Display display;
        bool offscreenChosen;
        std::optional<QString> refusal;
    };
    // The flag in the line is the one that was typed, so --skindemo is named and not the first
    // flag of its row. An unreachable display is named in the line, while a missing one has no
    // name to give. --snapshot and --record lift the refusal because the result goes to a file.
    // With offscreenChosen false even a missing display passes, and --texttest passes in every
    // case because it shows no window.
    const std::vector<Case> cases{
        {line({"--hudpreview"}), Display::unreachable, true,
         "Tavrin: the display :77 cannot be reached to show --hudpreview on."},
        {line({"--skindemo", "--seconds", "2"}), Display::missing, true,
         "Tavrin: no display to show --skindemo on."},
        {line({"--settingspreview", "general"}), Display::missing, true,
         "Tavrin: no display to show --settingspreview on."},
        {line({"--bugreportpreview", "--snapshot", "x.png"}), Display::unreachable, true,
         std::nullopt},
        {line({"--pilldemo", "--record", "frames"}), Display::missing, true, std::nullopt},
        {line({"--hudpreview"}), Display::missing, false, std::nullopt},
        {line({"--hudpreview"}), Display::reachable, false, std::nullopt},
        {line({"--texttest"}), Display::unreachable, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dispatch::unseenWindow(c.arguments, c.display, ":77", c.offscreenChosen),
                  c.refusal)
            << c.arguments.join(' ').toStdString();
}

// A mode's flag without the value it needs says what it needs instead of calling the flag
// unknown; a flag joined to a value says how to give it; a sub-option without its mode is
// unknown, joined or not.
TEST(Dispatch, AModeFlagWithoutItsValueSaysWhatItNeeds) {
    // refusal sees a single word and no command line around it. That is why --keep, which
    // --btreleasetest accepts, is unknown here, and why --gain=0.01 is as well: neither is a
    // mode's flag. An equals sign with nothing after it, as in "--version=", still counts as a
    // joined value.
    const std::pair<QString, QString> cases[] = {
        {"--transcribe", "Tavrin: --transcribe needs an audio file."},
        {"--boosttest", "Tavrin: --boosttest needs a WAV file."},
        {"--orbtest", "Tavrin: --orbtest needs a fixture file."},
        {"--bench", "Tavrin: --bench needs a folder of clips."},
        {"--keep",
         "Tavrin: unknown option --keep; not starting the app. Run tavrin --help for the modes."},
        {"--transcribe=a.wav",
         "Tavrin: --transcribe=a.wav is not understood; give the value apart, as in --transcribe "
         "a.wav."},
        // A flag that stands alone joined to a value is refused as an option of a mode is.
        {"--texttest=1", "Tavrin: --texttest=1 is not understood; --texttest takes no value."},
        {"--help=1", "Tavrin: --help=1 is not understood; --help takes no value."},
        {"--version=", "Tavrin: --version= is not understood; --version takes no value."},
        {"--gain=0.01", "Tavrin: unknown option --gain=0.01; not starting the app. Run tavrin "
                        "--help for the modes."},
    };
    // Here line is the expected text and hides the helper function of the same name.
    for (const auto& [option, line] : cases)
        EXPECT_EQ(Dispatch::refusal(option), line);
    // Ties the wording to the table: a mode flag is said to need something exactly when its row
    // takes a value, so a new row is covered without a new case above.
    for (const auto& mode : Dispatch::modes())
        for (const auto& flag : mode.flags)
            EXPECT_EQ(Dispatch::refusal(flag).contains(" needs "), mode.takesValue())
                << flag.toStdString();
}

// The usage is made from the dispatch table itself: every flag that selects a mode is on it
// exactly once, on a line of its own under one of the four headings; the program's internal
// modes are not.
TEST(Dispatch, UsageListsEveryModeOnceUnderItsHeading) {
    const QString text = Dispatch::usage();
    const QStringList lines = text.split('\n');
    const QStringList headings{"Dictation tools:", "Previews and demos:",
                               "Self-tests (status 0 when every check passed, 1 when one failed):",
                               "Benchmarks and tools:"};
    // Starts at -1 because indexOf returns -1 for a heading that is absent: the comparison then
    // fails even for the first one. Each heading also has to come after the one before it.
    qsizetype previous = -1;
    for (const auto& heading : headings) {
        const auto at = lines.indexOf(heading);
        EXPECT_GT(at, previous) << heading.toStdString();
        previous = at;
    }
    EXPECT_TRUE(lines.first().startsWith("Usage: tavrin"));
    EXPECT_TRUE(text.contains("Right Ctrl"));
    qsizetype modeLines = 0;
    for (const auto& mode : Dispatch::modes()) {
        // This is a plain substring search, stricter than the whole-word one below: an internal
        // flag must not even be the beginning of a flag that is listed.
        if (mode.group == Dispatch::Group::internal) {
            EXPECT_FALSE(text.contains(mode.flags.first())) << mode.flags.first().toStdString();
            continue;
        }
        for (const auto& flag : mode.flags) {
            // The lookarounds refuse a word character or a dash on either side. Without them
            // --bench would also be counted inside --bench-prep and come to two.
            const QRegularExpression whole("(?<![\\w-])" + QRegularExpression::escape(flag) +
                                           "(?![\\w-])");
            EXPECT_EQ(text.count(whole), 1) << flag.toStdString();
        }
        // Finds the line that starts the mode's entry, indented by two spaces. The space after the
        // flag keeps --bench from stopping at the line of --bench-prep; the second form covers a
        // flag that has the line to itself.
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& shown) {
            return shown.startsWith("  " + mode.flags.first() + " ") ||
                   shown == "  " + mode.flags.first();
        });
        ASSERT_NE(line, lines.end()) << mode.flags.first().toStdString();
        // An entry too wide for one line goes on over lines indented further.
        QString entry = *line;
        // Continuation lines are told by an indent of at least four spaces. They are joined back
        // together, and simplified() then folds the runs of spaces, so a summary that was wrapped
        // can still be found as one string.
        for (auto next = line + 1; next != lines.end() && next->startsWith("    "); ++next)
            entry += ' ' + *next;
        EXPECT_TRUE(entry.simplified().contains(mode.summary)) << entry.toStdString();
        EXPECT_FALSE(mode.summary.isEmpty()) << mode.flags.first().toStdString();
        ++modeLines;
    }
    // Closes the other direction: as many flag lines as listed modes means that the usage has no
    // entry without a row in the table. Continuation lines do not match, since they are indented
    // further.
    EXPECT_EQ(lines.filter(QRegularExpression("^  --")).size(), modeLines);
    // The two literals are joined at compile time, so TAVRIN_VERSION has to be defined as a quoted
    // string.
    EXPECT_EQ(Dispatch::versionLine(), "Tavrin " TAVRIN_VERSION);
}

// The usage is read in a terminal: no line of it wraps there.
TEST(Dispatch, NoUsageLineIsWiderThanATerminal) {
    // Counts code points, not UTF-16 units, so that a character stored as a surrogate pair counts
    // once and not twice.
    for (const QString& line : Dispatch::usage().split('\n'))
        EXPECT_LE(line.toUcs4().size(), 80) << line.toStdString();
}

TEST(Dispatch, ArgAfterTakesTheFirstOccurrenceOnly) {
    EXPECT_EQ(Dispatch::argAfter(line({"--expect"}), "--expect"), std::nullopt);
    EXPECT_EQ(Dispatch::argAfter(line({"--expect", "a", "--expect", "b"}), "--expect"), "a");
    // The next word is returned whatever it looks like, even another option. Telling a missing
    // value from a given one is therefore not argAfter's job but that of the refusals.
    EXPECT_EQ(Dispatch::argAfter(line({"--gain", "--polish"}), "--gain"), "--polish");
    EXPECT_EQ(Dispatch::argAfter(line({"a", "b"}), "--gain"), std::nullopt);
    // The search ends at the first occurrence; the bare one at the end does not turn the result
    // into nothing.
    EXPECT_EQ(Dispatch::argAfter(line({"--expect", "a", "--expect"}), "--expect"), "a");
}

// These readers refuse nothing. A value that is missing or cannot be read gives the default, since
// bad values are turned away earlier by answer, which a mode's command line has to pass.
TEST(Dispatch, ValuesReadForModes) {
    EXPECT_EQ(Dispatch::processCategory(line({"--process", "--category", "code"})),
              AppCategory::code);
    // Names of kinds are compared with their case, so "Code" is not code and falls back to other.
    EXPECT_EQ(Dispatch::processCategory(line({"--process", "--category", "Code"})),
              AppCategory::other);
    EXPECT_EQ(Dispatch::processCategory(line({"--process"})), AppCategory::other);
    // Words that name no kind are skipped, such as the audio file; of several kinds the first one
    // counts.
    EXPECT_EQ(Dispatch::firstCategory(line({"--transcribe", "a.wav", "email", "code"})),
              AppCategory::email);
    EXPECT_EQ(Dispatch::firstCategory(line({"--transcribe", "a.wav"})), AppCategory::other);

    // The first word ending in .json is taken, so x.txt is passed over and b.json comes too late.
    // The default is a relative path and so depends on the folder the program is started from.
    EXPECT_EQ(Dispatch::corpusPath(line({"--e2e", "x.txt", "my.json", "b.json"})), "my.json");
    EXPECT_EQ(Dispatch::corpusPath(line({"--e2e"})), "spec/quality-corpus.json");

    // Empty pieces between commas are dropped and the keys are lowercased, so "TextEdit,,Notes"
    // gives two keys.
    EXPECT_EQ(Dispatch::appKeys(line({"--e2e", "--apps", "TextEdit,,Notes"})),
              (QStringList{"textedit", "notes"}));
    EXPECT_EQ(Dispatch::appKeys(line({"--e2e"})), QStringList{});
    // The count is 3 although "a,,B" holds only two names, so it must not be taken for the number
    // of app keys.
    EXPECT_EQ(Dispatch::endToEndCount(line({"--e2e", "--apps", "a,,B"})), 3);
    EXPECT_EQ(Dispatch::endToEndCount(line({"--e2e", "--count", "7"})), 7);
    EXPECT_EQ(Dispatch::endToEndCount(line({"--e2e", "--count", "seven"})), 3);

    EXPECT_EQ(Dispatch::seconds(line({"--hudloop", "--seconds", "2.5"}), 20), 2.5);
    EXPECT_EQ(Dispatch::seconds(line({"--hudloop", "--seconds", "soon"}), 20), 20);
    EXPECT_EQ(Dispatch::seconds(line({"--pilldemo"}), 14), 14);
    // Qt parses "nan" as a number, so a successful conversion is not enough. A NaN duration would
    // compare false with every limit, and the reader has to fall back to the default instead.
    EXPECT_EQ(Dispatch::seconds(line({"--pilldemo", "--seconds", "nan"}), 14), 14);

    EXPECT_EQ(Dispatch::settingsTab(line({"--settingspreview", "dictionary"})), "dictionary");
    EXPECT_EQ(Dispatch::settingsTab(line({"--settingspreview"})), "shortcut");
}

TEST(Dispatch, HudPreviewStateFromPhaseWord) {
    using Phase = AppState::Phase;
    struct Case {
        QStringList arguments;
        Phase phase;
        bool latched;
        std::optional<QString> error;
        std::optional<QString> paused;
    };
    // The first phase word decides, so "copied paused" is copied and sets no paused name. latched
    // is not a phase of its own but listening with the latched flag set. A failed or paused
    // preview needs something to show, so each has a built-in text; --message replaces the one for
    // failed.
    const std::vector<Case> cases{
        {line({"--hudpreview"}), Phase::listening, false, {}, {}},
        {line({"--hudpreview", "listening"}), Phase::listening, false, {}, {}},
        {line({"--hudpreview", "loading"}), Phase::loading, false, {}, {}},
        {line({"--hudpreview", "transcribing"}), Phase::transcribing, false, {}, {}},
        {line({"--hudpreview", "failed"}), Phase::failed, false, "Model load timed out", {}},
        {line({"--hudpreview", "failed", "--message", "No mic"}),
         Phase::failed,
         false,
         "No mic",
         {}},
        {line({"--hudpreview", "latched"}), Phase::listening, true, {}, {}},
        {line({"--hudpreview", "copied"}), Phase::copied, false, {}, {}},
        {line({"--hudpreview", "paused"}), Phase::paused, false, {}, "Minecraft"},
        {line({"--hudpreview", "copied", "paused"}), Phase::copied, false, {}, {}},
    };
    for (const auto& c : cases) {
        // A fresh state for each row, so that an error or a latch set by one row cannot make a
        // later one pass or fail.
        AppState state;
        Dispatch::prepareHudPreview(c.arguments, state);
        const auto label = c.arguments.join(' ').toStdString();
        EXPECT_EQ(state.phase(), c.phase) << label;
        EXPECT_EQ(state.latched(), c.latched) << label;
        EXPECT_EQ(state.errorMessage(), c.error) << label;
        EXPECT_EQ(state.pausedFor(), c.paused) << label;
    }
}

} // namespace

namespace {

// Taken by value on purpose: a coroutine copies its parameters into its frame, so the error stays
// valid for as long as the task lives. A reference could outlive what it points to.
Task<int> failing(std::exception_ptr error) {
    // Does not suspend; the co_await is what makes this function a coroutine, so the error is
    // thrown inside the task and not at the caller. No co_return is needed, because
    // rethrow_exception does not return.
    co_await std::suspend_never{};
    std::rethrow_exception(error);
}

// A task that ends on an error instead of an answer fails the mode with a line that says so,
// never silently.
TEST(Dispatch, ATaskThatThrowsFailsWithItsLine) {
    // One row for each way an error can be described: an ordinary exception is quoted by its own
    // message, running out of memory gets fixed words in place of the library's, and the thrown
    // int has no message at all because it does not derive from std::exception.
    const struct {
        std::exception_ptr error;
        const char* line;
    } cases[] = {
        {std::make_exception_ptr(std::runtime_error("the corpus went away")),
         "TAVRIN FAIL: the corpus went away\n"},
        {std::make_exception_ptr(std::bad_alloc()), "TAVRIN FAIL: it ran out of memory\n"},
        {std::make_exception_ptr(42), "TAVRIN FAIL: it stopped on an unknown error\n"},
    };
    for (const auto& row : cases) {
        // The capture has to be started anew in each pass, because GetCapturedStdout ends it. The
        // check in between is an EXPECT, so a wrong status does not leave the test with the output
        // still captured.
        testing::internal::CaptureStdout();
        EXPECT_EQ(Dispatch::runTask(failing(row.error)), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.line);
    }
}

} // namespace
