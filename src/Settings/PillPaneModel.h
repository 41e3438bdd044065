#pragma once

#include "Model/Milestone.h"
#include "Model/PillStyle.h"
#include "Pill/StageMoment.h"
#include "Runtime/Scheduler.h"

#include <QString>
#include <functional>
#include <optional>

// One look choice being tried on under the pointer, or a locked one that was clicked.
struct TryOn {
    QString id;
    QString title;
    PillLook look;
    std::optional<Milestone> lock;
    std::optional<StageMoment> moment;
    std::optional<QString> hint;

    bool operator==(const TryOn&) const = default;
};

// The Look tab's state and the rules every choice row follows, apart from any widget. The
// owner redraws on `changed`.
class PillPaneModel {
public:
    // `words` reads the dictated total whenever the caption needs it.
    explicit PillPaneModel(std::function<int()> words);
    ~PillPaneModel();
    PillPaneModel(const PillPaneModel&) = delete;
    PillPaneModel& operator=(const PillPaneModel&) = delete;

    std::function<void()> changed;

    QString caption() const;
    const std::optional<TryOn>& trying() const { return tried; }
    const std::optional<TryOn>& lockedNote() const { return note; }
    const std::optional<QString>& picked() const { return confirmation; }
    double stageHeight() const { return stage; }
    double chrome() const { return chromeHeight; }

    // The pointer entered or left an applicable choice.
    void enter(const TryOn& choice);
    void leave(const TryOn& choice);
    // A click on a locked choice: nothing is worn, the caption says how far away it is.
    void clickLocked(const TryOn& choice);
    // A click wore the choice `id`, which leaves `worn` in force. While the pointer stays on the
    // choice, the stage shows that look: a mix, or what the settings' own rules made of it, can
    // differ from the look the choice tried on.
    void wore(const QString& id, const PillLook& worn);
    // Shows `text` as the confirmation of a choice just worn, for 1.8 s.
    void confirm(const QString& text);

    // The content column measured `contentHeight` tall; refits to `pageHeight`.
    void measured(double contentHeight, double pageHeight);
    // Fits the stage to a visible page `pageHeight` tall.
    void fit(double pageHeight);

private:
    void notify();

    std::function<int()> wordCount;
    std::optional<TryOn> tried;
    std::optional<TryOn> note;
    std::optional<QString> confirmation;
    std::optional<Runtime::Scheduler::TimerId> pickedClear;
    double chromeHeight = 420;
    double stage = 150;
};
