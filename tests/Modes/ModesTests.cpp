#include "Model/Preferences.h"
#include "Modes/Modes.h"
#include "Platform/SettingsStore.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ProcessMode : public TextStageTest {
protected:
    void SetUp() override {
        TextStageTest::SetUp();
        Platform::resetDefaultsRegistry();
        preferences =
            std::make_unique<Preferences>(Platform::settingsStore(u"tavrin.processtest"_s));
    }
    void TearDown() override {
        preferences.reset();
        Platform::resetDefaultsRegistry();
        TextStageTest::TearDown();
    }

    std::unique_ptr<Preferences> preferences;
};

TEST_F(ProcessMode, CleansEachTextForTheNamedCategory) {
    const QString said = u"um so I think we should meet tomorrow at noon new line also uh can "
                         u"you bring the notes"_s;
    const QStringList arguments{u"tavrin"_s,     u"--process"_s, said,
                                u"--category"_s, u"messaging"_s, u"see you tomorrow."_s};
    EXPECT_EQ(Modes::processLines(arguments, *preferences),
              (QStringList{said + u"\n  \u2192 So I think we should meet tomorrow at noon\n"
                                  u"Also can you bring the notes?"_s,
                           u"see you tomorrow.\n  \u2192 See you tomorrow"_s}));
}

TEST_F(ProcessMode, UsesTheUsersOwnSettings) {
    preferences->setVocabulary({vocab("Kestrel", "kes trel")});
    preferences->setStyles({{AppCategory::code, WritingStyle::verbatim}});
    EXPECT_EQ(Modes::processLines(
                  {u"tavrin"_s, u"--process"_s, u"--category"_s, u"code"_s, u"um the kes trel"_s},
                  *preferences),
              QStringList{u"um the kes trel\n  \u2192 um the Kestrel"_s});
}

TEST_F(ProcessMode, AnUnknownCategoryMeansOtherAndNoTextPrintsNothing) {
    EXPECT_TRUE(Modes::processLines({u"tavrin"_s, u"--process"_s}, *preferences).isEmpty());
    // "other" is the category finally chosen, so its name is not taken for a text.
    EXPECT_EQ(
        Modes::processLines({u"tavrin"_s, u"--process"_s, u"--category"_s, u"games"_s, u"other"_s},
                            *preferences),
        QStringList{u"games\n  \u2192 Games."_s});
}

} // namespace
