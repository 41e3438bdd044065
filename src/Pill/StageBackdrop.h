#pragma once

#include <QRectF>
#include <QString>
#include <array>
#include <optional>

class QPainter;

// What a preview stage shows behind the pill: a dark or a light desktop, or a colourful one to
// judge glass against.
struct StageBackdrop {
    enum Case { dark, light, colorful };
    static constexpr std::array<Case, 3> all{dark, light, colorful};

    Case value = dark;

    // The stored name: the case's own name.
    QString rawValue() const;
    static std::optional<StageBackdrop> fromRawValue(const QString& raw);
    // The name of the symbol its picker segment shows.
    QString symbol() const;
    // The stored name with its first letter capitalised.
    QString helpText() const;

    // Fills `rect` of the painter with the backdrop; nothing is drawn outside it.
    void view(QPainter& painter, const QRectF& rect) const;

    bool operator==(const StageBackdrop&) const = default;
};
