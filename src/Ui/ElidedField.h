#pragma once

#include <QLineEdit>

// A text field whose text, while the field is not being edited and is narrower than its text,
// ends with "…" and shows whole in a tooltip. Editing shows it as typed.
class ElidedField : public QLineEdit {
public:
    explicit ElidedField(const QString& text, QWidget* parent = nullptr);

    // The text as drawn now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Where the field draws its text.
    QRect textArea() const;
};
