#pragma once

#include "Model/Milestone.h"
#include "Model/PillNotice.h"

#include <QObject>
#include <QString>
#include <optional>

// The observable state of the user interface. Main thread only. Every setter announces itself
// through `changed()` once the new value is in place, so observers read what is current.
class AppState : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, listening, loading, transcribing, failed, copied, paused, unlocked };
    // Why a dictation's text was left on the clipboard for the user to paste: no right to paste,
    // the application spoken to left the front, the application in front took no paste, or it
    // showed no way to paste that could be used.
    enum class CopiedReason { noAccessibility, appChanged, notTaken, wayUnknown };

    explicit AppState(QObject* parent = nullptr) : QObject(parent) {}

    Phase phase() const { return phaseValue; }
    double level() const { return levelValue; }
    bool latched() const { return latchedValue; }
    const QString& lastText() const { return lastTextValue; }
    const std::optional<QString>& lastApp() const { return lastAppValue; }
    const std::optional<QString>& errorMessage() const { return errorMessageValue; }
    const std::optional<QString>& pausedFor() const { return pausedForValue; }
    const std::optional<Milestone>& celebrating() const { return celebratingValue; }
    const std::optional<PillNotice>& notice() const { return noticeValue; }
    bool hotkeyListening() const { return hotkeyListeningValue; }
    // The keys that paste in the application a copied text was left for.
    const QString& pasteKeys() const { return pasteKeysValue; }
    CopiedReason copiedReason() const { return copiedReasonValue; }

    void setPhase(Phase value);
    void setLevel(double value);
    void setLatched(bool value);
    void setLastText(const QString& value);
    void setLastApp(const std::optional<QString>& value);
    void setErrorMessage(const std::optional<QString>& value);
    void setPausedFor(const std::optional<QString>& value);
    void setCelebrating(const std::optional<Milestone>& value);
    void setNotice(const std::optional<PillNotice>& value);
    void setHotkeyListening(bool value);
    void setPasteKeys(const QString& value);
    void setCopiedReason(CopiedReason value);

    // Moves `level` toward a raw microphone level: quickly up, slowly down.
    void pushLevel(float raw);

signals:
    void changed();

private:
    template <class T> void assign(T& field, const T& value) {
        field = value;
        emit changed();
    }

    Phase phaseValue = Phase::idle;
    double levelValue = 0;
    bool latchedValue = false;
    QString lastTextValue;
    std::optional<QString> lastAppValue;
    std::optional<QString> errorMessageValue;
    std::optional<QString> pausedForValue;
    std::optional<Milestone> celebratingValue;
    std::optional<PillNotice> noticeValue;
    bool hotkeyListeningValue = false;
    QString pasteKeysValue = QStringLiteral("Ctrl+V");
    CopiedReason copiedReasonValue = CopiedReason::noAccessibility;
};
