#pragma once

#include "Model/Preferences.h"
#include "Settings/SettingsPane.h"
#include "Text/AppCategory.h"

#include <QToolButton>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLineEdit;
class QPushButton;

// Which kinds of application a word is used in; absent or empty means everywhere.
using AppScope = std::optional<std::vector<AppCategory>>;

// The menu that shows and edits one word's scope.
class AppScopeMenu : public QToolButton {
public:
    AppScopeMenu(const AppScope& apps, bool compact, std::function<void(const AppScope&)> changed,
                 QWidget* parent = nullptr);

    // A kind switched on or off: the kinds in declaration order, absent when none or all.
    static AppScope toggled(const AppScope& apps, AppCategory kind, bool on);
    static QString summary(const AppScope& apps);
    static bool isEverywhere(const AppScope& apps);

    // Shows this scope, in the summary and in the menu's checks.
    void setScope(const AppScope& apps);

    QSize sizeHint() const override;
    // Narrower than its summary where the row has no room: the summary then ends with "…".
    QSize minimumSizeHint() const override;
    // Where the summary and the menu's arrow are drawn: side by side, never over each other.
    QRect textRect() const;
    QRect arrowRect() const;
    // The summary as drawn now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    AppScope scope;
    bool compact;
    QAction* everywhere;
    std::vector<std::pair<AppCategory, QAction*>> kindItems;
};

// The Dictionary tab: a form to teach a word, the learning switches and the user's words.
class DictionaryPane : public SettingsPane {
public:
    explicit DictionaryPane(Preferences& prefs);

    // The form's state, which lives as long as the pane.
    QString written;
    QString spoken;
    AppScope apps;

    // Adds the form's word, or merges it into the first entry written the same way.
    void add();
    // The list after adding a word; nothing when the written form is blank.
    static std::optional<Preferences::Vocabulary> added(const Preferences::Vocabulary& list,
                                                        const QString& written,
                                                        const QString& spoken, const AppScope& apps,
                                                        const QUuid& newID);

    QLineEdit* writtenField() const { return writtenInput; }

protected:
    void build(QVBoxLayout* column) override;

private:
    void buildForm(QVBoxLayout* column);
    void buildLearning(QVBoxLayout* column);
    void buildWords(QVBoxLayout* column);
    QWidget* wordRow(const QUuid& id, QWidget* parent);
    // The stored entry with this id, if it is still there.
    const VocabEntry* entry(const QUuid& id) const;

    Preferences& prefs;
    QLineEdit* writtenInput = nullptr;
    QLineEdit* spokenInput = nullptr;
    AppScopeMenu* formScope = nullptr;
    QPushButton* addButton = nullptr;
};
