#pragma once

#include <QColor>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>

class DoneLine;

// A set-up page's layout: art over an optional disc, the title, the message, the done line and
// the page's actions, centred one under the other.
class StepLayout : public QWidget {
    Q_OBJECT
public:
    struct Spec {
        QWidget* art = nullptr;
        QString title;
        QString message;
        bool disc = true;
        // Absent: the page colour of the step's pastel.
        std::optional<QColor> discColor;
        QColor pastelColor;
        double artHeight = 132;
    };

    explicit StepLayout(const Spec& spec, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    void setDone(bool done, const QString& text);
    // The page's controls, 10 apart; `clearActions` empties it for a redraw.
    QVBoxLayout* actions() { return actionRows; }
    void clearActions();
    // Empties the actions and builds them anew with `build`; a control that had the keys hands
    // them to the new control of its name, so a choice made from the keyboard keeps its place.
    void rebuildActions(const std::function<void()>& build);

    QString title() const { return titleLabel->text(); }
    QString message() const { return messageLabel->isHidden() ? QString() : messageLabel->text(); }
    bool done() const;
    // How far the done line has come in: 0 gone, 1 whole.
    double doneShown() const;

private:
    QLabel* titleLabel;
    QLabel* messageLabel;
    DoneLine* doneLine;
    QVBoxLayout* actionRows;
};

// Centres `widget` in a row of its own.
QWidget* centred(QWidget* widget);
