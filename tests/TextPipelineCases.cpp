/*
 * Supplies worked examples for the whole clean-up of dictated text, from the raw words to the text
 * put at the caret. A row pairs an input and its settings with the exact text expected, so several
 * steps act on it together: fillers go, corrections and lists are resolved, names are matched, the
 * style sets case and closing marks, and the context decides on a leading space and the first
 * letter. Two small helpers build contexts for a field that can be read. A change to one step can
 * therefore break rows that are named after another.
 */
#include "TextPipelineCases.h"

#include "TextTestSupport.h"

namespace {

// Describes a field that can be read and has nothing before the caret, as at its start. There the
// text goes in with its capital and without a leading space, which the "start of field" row pins.
// It differs from the plain {} of most rows, where `known` keeps its default and the text is left
// as the style made it. previous() starts from this context and adds a character, so a change here
// reaches the rows built with either helper.
InsertionContext known() {
    InsertionContext context;
    context.known = true;
    return context;
}

// Sets the one character before the caret and nothing further back, so a rule that needs more text
// has nothing to read. For "The results look good.", a "d" gives a space and a small letter, a "."
// gives a space and keeps the capital, and a " " gives no space but a small letter, since no
// sentence end can be seen behind it. The name in the "mid keeps name" row keeps its capital even
// after a "d". The argument is a string and not a char, so a character of several UTF-8 bytes fits
// too.
InsertionContext previous(const char* character) {
    InsertionContext context = known();
    context.previousCharacter = qs(character);
    return context;
}

} // namespace

// Returns one table shared by its callers. Being local to the function, it is built on the first
// call, so it is ready even if another file's static initialiser asks for it. Rows are filled by
// position: name, spoken text, style, app category, context before the caret, expected text. Some
// rows count on vocabulary or snippets that the row does not carry, such as build-runner, QRSV and
// the path ~/Dev, so these must be set up before the table is run, and changing that setup can
// break rows here.
const std::vector<PipelineCase>& pipelineCases() {
    // Many rows come in pairs, one where a rule acts and one where it must hold back. "At 4, 5 pm"
    // is a restarted time and gives "at 5 pm", but "at four, five, or six" offers choices and
    // "four, five chairs" has no "at" before it, so both stay. Numbered items become a list when
    // they count up from one: "number two" before "number one" and a lone "number one fan" stay
    // prose. "Scratch that" takes back one sentence: the meeting at six goes, the one at five
    // stays. Words after the last item move to their own paragraph.
    static const std::vector<PipelineCase> cases{
        {"fillers", "Um, so I think, uh, we should go.", WritingStyle::formal, AppCategory::other, {}, "So I think, we should go."},
        {"formal adds period", "see you tomorrow", WritingStyle::formal, AppCategory::other, {}, "See you tomorrow."},
        {"casual drops period", "See you tomorrow.", WritingStyle::casual, AppCategory::other, {}, "See you tomorrow"},
        {"casual keeps question", "Are you coming?", WritingStyle::casual, AppCategory::other, {}, "Are you coming?"},
        {"very casual", "Hey. I think it works. Are you free?", WritingStyle::veryCasual, AppCategory::other, {}, "hey. I think it works. are you free?"},
        {"verbatim untouched", "um so yeah", WritingStyle::verbatim, AppCategory::other, {}, "um so yeah"},
        {"fuzzy vocab", "the para keet model is fast", WritingStyle::formal, AppCategory::other, {}, "The Parakeet model is fast."},
        {"fuzzy vocab typo", "I tested parakeat today.", WritingStyle::formal, AppCategory::other, {}, "I tested Parakeet today."},
        {"spoken form", "I go to q r s v in Quarrow.", WritingStyle::formal, AppCategory::other, {}, "I go to QRSV in Quarrow."},
        {"snippet", "Send it to my email address.", WritingStyle::formal, AppCategory::other, {}, "Send it to hello@example.com."},
        {"hyphen join", "open build runner please", WritingStyle::formal, AppCategory::other, {}, "Open build-runner please."},
        {"new line", "Hi Tobin, new line thanks for the notes.", WritingStyle::formal, AppCategory::other, {}, "Hi Tobin,\nThanks for the notes."},
        {"new paragraph", "First part. New paragraph. Second part.", WritingStyle::formal, AppCategory::other, {}, "First part.\n\nSecond part."},
        {"scratch that", "Meet at five. Actually meet at six. Scratch that. Meet at seven.", WritingStyle::formal, AppCategory::other, {}, "Meet at five. Meet at seven."},
        {"lowercase i", "i think i'm done", WritingStyle::formal, AppCategory::other, {}, "I think I'm done."},
        {"mid-sentence", "The results look good.", WritingStyle::formal, AppCategory::other, previous("d"), " the results look good."},
        {"after space", "The results look good.", WritingStyle::formal, AppCategory::other, previous(" "), "the results look good."},
        {"start of field", "The results look good.", WritingStyle::formal, AppCategory::other, known(), "The results look good."},
        {"after period", "The results look good.", WritingStyle::formal, AppCategory::other, previous("."), " The results look good."},
        {"no false fuzzy", "The theses were long.", WritingStyle::formal, AppCategory::other, {}, "The theses were long."},
        {"mid keeps name", "Theseus is on.", WritingStyle::formal, AppCategory::other, previous("d"), " Theseus is on."},
        {"real parakeet output", "Um, so I think we should meet tomorrow at noon, new line, also, uh, can you bring the notes", WritingStyle::formal, AppCategory::other, {}, "So I think we should meet tomorrow at noon.\nAlso, can you bring the notes?"},
        {"question casual", "hey can you send it", WritingStyle::casual, AppCategory::other, {}, "Hey can you send it?"},
        {"not a question", "whatever works for me", WritingStyle::formal, AppCategory::other, {}, "Whatever works for me."},
        {"numbered list", "Groceries, number one, milk, number two, eggs, number three, bread.", WritingStyle::formal, AppCategory::other, {}, "Groceries:\n1. Milk\n2. Eggs\n3. Bread"},
        {"numbered digits", "Steps: number 1 open the app number 2 hold fn", WritingStyle::formal, AppCategory::other, {}, "Steps:\n1. Open the app\n2. Hold fn"},
        {"ordinal list", "First, clone the repo. Second, run the build. Third, install it.", WritingStyle::formal, AppCategory::other, {}, "1. Clone the repo\n2. Run the build\n3. Install it"},
        {"list then trailing", "To do, number one, laundry, number two, dishes. Thanks!", WritingStyle::formal, AppCategory::other, {}, "To do:\n1. Laundry\n2. Dishes\n\nThanks!"},
        {"bullets", "Bring bullet point snacks bullet point water", WritingStyle::formal, AppCategory::other, {}, "Bring:\n- Snacks\n- Water"},
        {"not a list", "He was my number one fan.", WritingStyle::formal, AppCategory::other, {}, "He was my number one fan."},
        {"out of order not a list", "Number two pencils and number one pens.", WritingStyle::formal, AppCategory::other, {}, "Number two pencils and number one pens."},
        {"correction number", "Let's meet at five, actually six on Tuesday.", WritingStyle::formal, AppCategory::other, {}, "Let's meet at six on Tuesday."},
        {"correction name", "Send it to Tobin, I mean Bram.", WritingStyle::formal, AppCategory::other, {}, "Send it to Bram."},
        {"correction weekday", "Can you send the report by Friday, no wait, Thursday? Thanks.", WritingStyle::formal, AppCategory::other, {}, "Can you send the report by Thursday? Thanks."},
        {"correction repeat word", "Book it for the morning, sorry, for the evening.", WritingStyle::formal, AppCategory::other, {}, "Book it for the evening."},
        {"actually no-op", "It's good, actually.", WritingStyle::formal, AppCategory::other, {}, "It's good, actually."},
        {"actually no-op 2", "I actually think it works.", WritingStyle::formal, AppCategory::other, {}, "I actually think it works."},
        {"actually unrelated", "That's fine, actually I love it.", WritingStyle::formal, AppCategory::other, {}, "That's fine, actually I love it."},
        {"camel case", "rename it to camel case user profile data please", WritingStyle::casual, AppCategory::code, {}, "Rename it to userProfileData please"},
        {"snake at start", "snake case max retries should be five", WritingStyle::casual, AppCategory::code, {}, "max_retries should be five"},
        {"pascal + constant", "make a pascal case app state with constant case api key", WritingStyle::casual, AppCategory::code, {}, "Make a AppState with API_KEY"},
        {"dot join in code", "open index dot ts and main dot tamsel", WritingStyle::casual, AppCategory::code, {}, "Open index.ts and main.tamsel"},
        {"dot not joined outside code", "the dot com bubble", WritingStyle::formal, AppCategory::other, {}, "The dot com bubble."},
        {"real list output", "Um, can you grab a few things from the store? Number one, milk, number two, eggs, number three, uh, bread, oh and we should leave at five, actually six.", WritingStyle::formal, AppCategory::other, {}, "Can you grab a few things from the store?\n1. Milk\n2. Eggs\n3. Bread\n\nOh and we should leave at six."},
        {"correction after period", "We should leave at five. Actually, six.", WritingStyle::formal, AppCategory::other, {}, "We should leave at six."},
        {"period actually unrelated", "I tried. Actually, it worked fine.", WritingStyle::formal, AppCategory::other, {}, "I tried. Actually, it worked fine."},
        {"question fix", "I think we should meet tomorrow at noon. New line, can you bring the notes.", WritingStyle::formal, AppCategory::other, {}, "I think we should meet tomorrow at noon.\nCan you bring the notes?"},
        {"underscore vocab", "Open Spotify player in the terminal.", WritingStyle::formal, AppCategory::other, {}, "Open spotify_player in the terminal."},
        {"underscore vocab in code", "run spotify player", WritingStyle::casual, AppCategory::code, {}, "Run spotify_player"},
        {"lowercase command at start", "b top", WritingStyle::formal, AppCategory::code, {}, "btop."},
        {"longest spoken form, one pass", "open z s h r c in n vim", WritingStyle::casual, AppCategory::code, {}, "Open .zshrc in n vim"},
        {"snippet flag", "btop dash dash help", WritingStyle::casual, AppCategory::code, {}, "btop --help"},
        {"snippets never fuzzy-match words", "Can you help me? I'm a dev.", WritingStyle::formal, AppCategory::other, {}, "Can you help me? I'm a dev."},
        {"path snippet", "cd tilde slash dev", WritingStyle::casual, AppCategory::code, {}, "Cd ~/Dev"},
        {"terminal: command", "Run btop dash dash help.", WritingStyle::veryCasual, AppCategory::terminal, {}, "run btop --help"},
        {"terminal: prompt keeps names", "Can you ask Tobin to review the build?", WritingStyle::veryCasual, AppCategory::terminal, {}, "can you ask Tobin to review the build?"},
        {"terminal: git misheard", "Get status", WritingStyle::veryCasual, AppCategory::terminal, {}, "git status"},
        {"terminal: get stays in a sentence", "Can you get the logs?", WritingStyle::veryCasual, AppCategory::terminal, {}, "can you get the logs?"},
        {"time restart bare", "Let's meet at four, five o'clock.", WritingStyle::formal, AppCategory::other, {}, "Let's meet at five o'clock."},
        {"time restart digits", "Call me at 4, 5 pm.", WritingStyle::formal, AppCategory::other, {}, "Call me at 5 pm."},
        {"time restart no", "Meet at four, no, five.", WritingStyle::formal, AppCategory::other, {}, "Meet at five."},
        {"time restart no bare", "Meet at four no five tomorrow.", WritingStyle::formal, AppCategory::other, {}, "Meet at five tomorrow."},
        {"time list kept", "Pick a time at four, five, or six.", WritingStyle::formal, AppCategory::other, {}, "Pick a time at four, five, or six."},
        {"number list kept", "Bring four, five chairs.", WritingStyle::formal, AppCategory::other, {}, "Bring four, five chairs."},
        {"back: after a sentence and space", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("s done. ")), "The results look good."},
        {"back: two spaces", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("done.  ")), "The results look good."},
        {"back: quote after period", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("\"done.\" ")), "The results look good."},
        {"back: bracket after period", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("notes.) ")), "The results look good."},
        {"back: question and space", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("ready? ")), "The results look good."},
        {"back: new line", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("done.\n")), "The results look good."},
        {"back: word and space", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("the end ")), "the results look good."},
        {"back: comma and space", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("Hi Tobin, ")), "the results look good."},
        {"back: quoted word and space", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("said \"hi\" ")), "the results look good."},
        {"back: opening quote", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("he said \"")), "The results look good."},
        {"back: question, no space", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("really?")), " The results look good."},
        {"back: word, no space", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("thing")), " the results look good."},
        {"back: keeps I", "I think so.", WritingStyle::formal, AppCategory::other, back(qs("Yes, ")), "I think so."},
        {"back: comma in quotes", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("\"Hello,\" ")), "the results look good."},
        {"back: dash", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("waited - ")), "the results look good."},
        {"back: abbreviation", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("like e.g. ")), "the results look good."},
        {"back: terminal prompt", "Git status", WritingStyle::formal, AppCategory::other, back(qs("~/Dev $ ")), "git status."},
        {"back: percent", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("up 50% ")), "the results look good."},
        {"back: only spaces, window full", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("        ")), "the results look good."},
        {"back: only spaces, start of box", "The results look good.", WritingStyle::formal, AppCategory::other, back(qs("  ")), "The results look good."},
    };
    // The rows made with back() give several characters before the caret, so the state of the
    // sentence can be read past a space: "s done. " keeps the capital where previous(" ") loses
    // it. Eight spaces fill the window and hide what came before, so the first word is lowercased,
    // while two spaces mean the start of the box and keep the capital. The reference stays valid
    // until the program ends, and the table is const, so callers can share it without a copy.
    return cases;
}
