#pragma once

#include "Feedback/ReviewPrompt.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The command-line modes of the review request, the bug-report window and the icon export.
namespace FeedbackModes {

// One situation of the review-timing check, in days before the moment of the check.
struct ReviewCase {
    QString label;
    double clockStartDaysAgo;
    std::optional<double> lastAskDaysAgo;
    bool expected;
};
const std::vector<ReviewCase>& reviewCases();
// Runs every case through `rule`, printing "FAIL " and the label for each that fails and then
// the summary line; the mode's status.
int reviewTest(const std::function<bool(const ReviewPrompt::Situation&)>& rule,
               const std::function<void(const QString&)>& print);
// "--reviewtest".
int reviewTest();

// "--export-icon": "ICON OK: " and the folder as given, or "ICON FAIL: " and why.
int exportIcon(const QString& folder);

// "--bugreportpreview": the bug-report window alone for 8 s.
int bugReportPreview(const QStringList& arguments);
// "--reviewpreview": the review window, or with "--feedback" the feedback window, for 8 s.
int reviewPreview(const QStringList& arguments);

} // namespace FeedbackModes
