/*
 * Holds Polisher::listsAQuestion() to the expected answer of each reference case, so a wrong yes
 * fails like a wrong no.
 */
#include "Modes.h"

#include "ModeReport.h"
#include "PolishGuardCases.h"
#include "Text/PromptShaping.h"

int Modes::promptGuardTest() {
    ModeReport report("PROMPTGUARDTEST");
    for (const auto& guard : PolishGuardCases::promptGuardCases())
        report.check(Polisher::listsAQuestion(guard.raw, guard.polished) == guard.listsAQuestion,
                     guard.label);
    return report.finish();
}
