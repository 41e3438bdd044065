/*
 * Keeps a combo box and a hint line in step with two things that change apart: the connected
 * inputs, which refresh() reads, and the stored choice, which present() brings. Both end in
 * showItems(), which rebuilds the list only when it differs and then selects the choice again. A
 * pick by the user goes out through the callback alone; the selection held here stays as it was
 * until present() is called.
 */
#include "Settings/MicrophonePicker.h"

#include "Settings/Picker.h"
#include "Settings/SettingsViews.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

MicrophonePicker::MicrophonePicker(QString selection, bool preferBuiltIn,
                                   std::function<void(const QString&)> choose, QWidget* parent)
    : QWidget(parent), selection(std::move(selection)), preferBuiltIn(preferBuiltIn),
      choose(std::move(choose)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel("Microphone", this));
    hintLabel = SettingsViews::secondaryLabel({}, this);
    texts->addWidget(hintLabel);
    row->addLayout(texts, 1);
    picker = new Picker(this);
    picker->setAccessibleName("Microphone");
    // A long device name must not widen the page past a narrow window: the picker keeps a
    // modest width and its list opens as wide as the names.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(18);
    row->addWidget(picker, 0, Qt::AlignTop);
    // activated comes only from the user's own pick, so setCurrentIndex() in showItems() does not
    // call back. Automatic hands on an empty uid. The this-> is needed because the constructor's
    // parameter hides the member of the same name.
    connect(picker, &QComboBox::activated, this,
            [this](int index) { this->choose(picker->itemData(index).toString()); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            refresh();
    });
    refresh();
}

QComboBox* MicrophonePicker::menu() const {
    return picker;
}

void MicrophonePicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // only the application's own showing reads the inputs here.
    if (!event->spontaneous())
        refresh();
}

void MicrophonePicker::present(const QString& chosen, bool preferred) {
    selection = chosen;
    preferBuiltIn = preferred;
    showItems();
}

void MicrophonePicker::refresh() {
    devices = Microphones::all();
    showItems();
}

void MicrophonePicker::showItems() {
    const auto listed = items(devices, selection);
    // Title and uid are both compared, so a renamed device also rebuilds the list.
    bool same = picker->count() == int(listed.size());
    for (int i = 0; same && i < picker->count(); ++i)
        same = picker->itemText(i) == listed[std::size_t(i)].first &&
               picker->itemData(i).toString() == listed[std::size_t(i)].second;
    // The same list stays as it is, so an open list is not pulled from under the pointer.
    if (!same) {
        picker->clear();
        for (const auto& [title, uid] : listed)
            picker->addItem(title, uid);
        picker->view()->setMinimumWidth(picker->view()->sizeHintForColumn(0) + 24);
    }
    // items() always includes the selection, so some index matches; after a rebuild this replaces
    // the first item, which Qt selects by itself.
    for (int i = 0; i < picker->count(); ++i)
        if (picker->itemData(i).toString() == selection)
            picker->setCurrentIndex(i);
    hintLabel->setText(hint(devices, selection, preferBuiltIn));
}

std::vector<std::pair<QString, QString>>
MicrophonePicker::items(const std::vector<Microphones::Device>& devices, const QString& selection) {
    std::vector<std::pair<QString, QString>> list{{"Automatic", QString()}};
    bool listed = false;
    for (const auto& device : devices) {
        list.emplace_back(device.name, device.uid);
        listed = listed || device.uid == selection;
    }
    // An unplugged choice keeps an entry, or the menu would show another item as chosen. With only
    // device a connected and b selected, the list is Automatic, a, then this entry with uid b.
    if (!selection.isEmpty() && !listed)
        list.emplace_back("Chosen mic (not connected)", selection);
    return list;
}

QString MicrophonePicker::hint(const std::vector<Microphones::Device>& devices,
                               const QString& selection, bool preferBuiltIn) {
    // A connected Bluetooth choice is handled first, since the later line for a chosen mic says
    // nothing of sound quality. The uid of an unplugged mic matches no device and falls through to
    // that line.
    const auto chosen = std::find_if(devices.begin(), devices.end(),
                                     [&](const auto& device) { return device.uid == selection; });
    if (chosen != devices.end() && chosen->isBluetooth)
        return "Headphones switch to call-quality sound while their mic is on.";
    if (selection.isEmpty() && preferBuiltIn) {
        const auto automatic = Microphones::automatic(Microphones::all(), Microphones::lidClosed(),
                                                      Microphones::resolve(QString()));
        if (automatic && automatic->isBluetooth)
            return "The lid is closed, so your headphones' mic is used and they switch to "
                   "call-quality sound while you talk. Open the lid or plug in a mic to keep music "
                   "at full quality.";
    }
    if (!selection.isEmpty())
        return "Always this mic, when it’s connected.";
    if (preferBuiltIn)
        return "A mic you plugged in, otherwise this computer's mic. With the lid closed, your "
               "Bluetooth headset.";
    return "A Bluetooth headset when it’s on, this computer’s mic when it’s not.";
}
