#pragma once

#include "Microphones.h"

#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;

// The microphone choice: "Automatic" or one of the inputs connected now, with a line that says
// what the choice means for headphones.
class MicrophonePicker : public QWidget {
public:
    MicrophonePicker(QString selection, bool preferBuiltIn,
                     std::function<void(const QString& uid)> choose, QWidget* parent = nullptr);

    // The items as (title, uid) in menu order.
    static std::vector<std::pair<QString, QString>>
    items(const std::vector<Microphones::Device>& devices, const QString& selection);
    static QString hint(const std::vector<Microphones::Device>& devices, const QString& selection,
                        bool preferBuiltIn);

    QComboBox* menu() const { return picker; }

private:
    // The inputs are read when the picker is made and whenever the application comes to the
    // front again.
    void refresh();

    QString selection;
    bool preferBuiltIn;
    std::function<void(const QString&)> choose;
    std::vector<Microphones::Device> devices;
    QComboBox* picker;
    QLabel* hintLabel;
};
