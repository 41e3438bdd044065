#pragma once

#include "Model/Updates.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

// One release note drawn in full: banner, version line with its badge and date, headline,
// summary and the coloured sections of change items.
class RichReleaseNote : public QWidget {
    Q_OBJECT

public:
    // `badge` is "New" or "Installed"; `date` is already formatted for display.
    RichReleaseNote(const ReleaseNote& note, const std::vector<ReleaseNote::Section>& sections,
                    const std::optional<QString>& badge, const QString& date,
                    QWidget* parent = nullptr);

    // A section's colour by its title, in any capitalisation.
    static QColor color(const QString& sectionTitle);
};
