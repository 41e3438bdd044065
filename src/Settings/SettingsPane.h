#pragma once

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <vector>

class FormSection;
class QCheckBox;
class QVBoxLayout;

// A pane of the settings window: a scrolling column of sections, built once. A change updates
// the controls in place, so the keyboard focus, the control under the pointer and the scroll
// position stay where they are. Updates are queued, so a control may change a setting from its
// own signal.
class SettingsPane : public QScrollArea {
public:
    explicit SettingsPane(QWidget* parent = nullptr);

    // Queues a refresh; several requests before it runs give one.
    void scheduleRefresh();
    // Brings every control up to what it shows now (first showing, tests).
    void refresh();

protected:
    // Builds the sections and shows them as they are now; each pane calls it once, from its
    // constructor.
    void assemble();
    // Adds the pane's sections to `column`, top to bottom.
    virtual void build(QVBoxLayout* column) = 0;
    // Runs `update` on every refresh for as long as `owner` lives.
    void follow(QObject* owner, std::function<void()> update);
    // A switch of a setting in `section`, shown as the setting is.
    QCheckBox* addSwitch(FormSection* section, const QString& title, const QString& description,
                         std::function<bool()> value, std::function<void(bool)> changed);
    // What the pane shows may have changed while it was away, such as whether the language
    // model can be used: it is read again each time the pane comes back.
    void showEvent(QShowEvent* event) override;

private:
    // Tab goes through the controls in the order they are laid out, also those added since the
    // pane was built.
    void prepareKeyboard();

    struct Follower {
        QPointer<QObject> owner;
        // Shared, so what an update keeps from one refresh to the next lives in the one kept here.
        std::shared_ptr<std::function<void()>> update;
    };
    std::vector<Follower> followers;
    bool queued = false;
};
