#pragma once

#include "Dictation/Microphones.h"

#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class Picker;

// The microphone choice: "Automatic" or one of the inputs connected now, with a line that says
// what the choice means for headphones.
class MicrophonePicker : public QWidget {
    Q_OBJECT

public:
    MicrophonePicker(QString selection, bool preferBuiltIn,
                     std::function<void(const QString& uid)> choose, QWidget* parent = nullptr);

    // The items as (title, uid) in menu order.
    static std::vector<std::pair<QString, QString>>
    items(const std::vector<Microphones::Device>& devices, const QString& selection);
    static QString hint(const std::vector<Microphones::Device>& devices, const QString& selection,
                        bool preferBuiltIn);

    // Shows the stored choice and what it means, over the inputs last read.
    void present(const QString& selection, bool preferBuiltIn);

    QComboBox* menu() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The inputs are read when the picker is made, each time it comes on screen and whenever the
    // application comes to the front again.
    void refresh();
    void showItems();

    QString selection;
    bool preferBuiltIn;
    std::function<void(const QString&)> choose;
    std::vector<Microphones::Device> devices;
    Picker* picker;
    QLabel* hintLabel;
};
