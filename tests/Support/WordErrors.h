#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

// The words `heard` got wrong against `reference`: substitutions, insertions and deletions, the
// edit distance over space-separated words. The recognition tests and benchmarks both score by it.
inline int wordErrors(const QString& reference, const QString& heard) {
    const QStringList want = reference.split(' ', Qt::SkipEmptyParts);
    const QStringList got = heard.split(' ', Qt::SkipEmptyParts);
    std::vector<int> row(got.size() + 1);
    for (int j = 0; j <= got.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= want.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= got.size(); ++j) {
            const int above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (want[i - 1] == got[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[got.size()];
}
