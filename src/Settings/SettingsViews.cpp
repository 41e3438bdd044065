/*
 * Builds the pieces settings panes are made of, from tinted symbols and labels to form sections
 * and the tip card. A symbol starts as an SVG drawing, becomes an alpha mask in inkOf() and is
 * filled with a colour in symbol(), which icon tiles, status lines and tip lines share. Colours
 * come from the widget's palette or the tab's look. Most widgets are put together in their
 * constructors and owned by their Qt parents, and callers hear of clicks and toggles through the
 * functions they pass in.
 */
#include "Settings/SettingsViews.h"

#include "Runtime/Resources.h"
#include "Ui/AccessibleControls.h"
#include "Ui/KeyboardFocus.h"
#include "Ui/LinkProblemLine.h"
#include "Ui/WrappingCheckBox.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace SettingsViews {

namespace {

// The drawing's dark parts are ink, its white parts holes.
QImage inkOf(const QString& name, int pixels) {
    const auto path = Runtime::Resources::resourcePath(name, "svg", "Symbols");
    if (!path)
        return {};
    // ARGB32 is not premultiplied, so the grey value read below is the drawing's own colour, not
    // one darkened by its alpha.
    QImage drawn =
        QIcon(*path).pixmap(pixels, pixels).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < drawn.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(drawn.scanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            // Opaque black gives 255 * 255 / 255 = 255, full ink; opaque white gives 0, a hole;
            // opaque grey 128 gives 127, about half. A transparent pixel stays empty whatever its
            // colour.
            const int ink = qAlpha(line[x]) * (255 - qGray(line[x])) / 255;
            line[x] = qRgba(0, 0, 0, ink);
        }
    }
    return drawn;
}

} // namespace

QPixmap symbol(const QString& name, const QColor& color, int size, qreal pixelRatio) {
    // Counts device pixels: size 16 at ratio 2 draws 32 by 32. The lower bound of 1 keeps the
    // image valid for a size of zero.
    const int pixels = qMax(1, qRound(size * pixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QImage ink = inkOf(name, pixels);
    // Without a drawing the result is a transparent pixmap of the same size, so layouts around it
    // do not shift.
    if (!ink.isNull()) {
        QPainter painter(&image);
        painter.drawImage(QRect(0, 0, pixels, pixels), ink);
        // SourceIn keeps the mask's alpha and takes the colour from the fill, so the ink must be
        // drawn first.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // Set only after painting, since the drawing above counts in device pixels; from here on the
    // image measures `size` in layout units.
    image.setDevicePixelRatio(pixelRatio);
    return QPixmap::fromImage(image);
}

QString markdown(const QString& text) {
    // Pieces at odd positions lie between two marks: "a **b** c" splits into "a ", "b", " c" and
    // gives "a <b>b</b> c". "a **b" has its last piece at position 1, with no closing mark, and
    // comes out unchanged.
    const QStringList pieces = text.split("**");
    QString html;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Escaped before the tags are added, so a "<" in the text shows as typed while the bold
        // tags still work.
        const QString escaped = pieces[i].toHtmlEscaped();
        // An unmatched "**" at the end stays as typed.
        if (i % 2 == 1 && i == pieces.size() - 1)
            html += "**" + escaped;
        else
            html += i % 2 == 1 ? "<b>" + escaped + "</b>" : escaped;
    }
    return html;
}

QColor secondary(const QWidget* widget) {
    QColor color = widget->palette().color(QPalette::WindowText);
    // Thinning the text colour instead of picking a grey lets it suit light and dark palettes
    // alike.
    color.setAlphaF(0.55f);
    return color;
}

QColor tertiary(const QWidget* widget) {
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.3f);
    return color;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = wrappingLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary(label));
    label->setPalette(palette);
    // Inside a button a label would take the button's text colour, the primary one.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

void showChecked(QAbstractButton* button, bool on) {
    // Holds back the button's signals until the end of the function, so showing a state does not
    // run the handlers meant for the user's own toggles.
    const QSignalBlocker quiet(button);
    button->setChecked(on);
}

void drawFocusRing(QPainter& painter, const QWidget& widget, const QRectF& shape, qreal radius) {
    // The window attribute is set once the keyboard moves the focus, so a mouse click alone brings
    // up no ring.
    if (!widget.hasFocus() || !widget.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(KeyboardFocus::ringColor(widget), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path; the inset of 1 keeps the whole stroke inside the
    // shape.
    painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

QLabel* wrappingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Left to itself a label guesses whether its text is markup. Text from markdown() needs
    // another format set by the caller, or its tags would show.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace SettingsViews

FlatButton::FlatButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
}

// A row laid out inside the button is as tall as its words wrap to: the button's own size knows
// only its title.
QSize FlatButton::sizeHint() const {
    // The layout's wish is raised to the minimum size set on the button; without a layout the
    // plain button's hint applies.
    return layout() ? layout()->totalSizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
}

QSize FlatButton::minimumSizeHint() const {
    return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
}

// An enclosing layout asks for heightForWidth() only when this is true, so the two must agree.
bool FlatButton::hasHeightForWidth() const {
    return layout() ? layout()->hasHeightForWidth() : QPushButton::hasHeightForWidth();
}

int FlatButton::heightForWidth(int width) const {
    if (!layout() || !layout()->hasHeightForWidth())
        return QPushButton::heightForWidth(width);
    // Narrower widths wrap the words onto more lines and give a greater height, but never less
    // than the minimum set on the button.
    return std::max(minimumHeight(), layout()->totalHeightForWidth(width));
}

namespace {
const QString openingText = QStringLiteral("Opening…");
} // namespace

// The title is kept apart from the shown text, which open() replaces for a while and then
// restores.
LinkButton::LinkButton(const QString& title, std::function<std::optional<QUrl>()> address,
                       LinkProblemLine* problems, QWidget* parent)
    : QAbstractButton(parent), title(title), address(std::move(address)), problems(problems) {
    AccessibleControls::link(this);
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &LinkButton::open);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Room for the focus ring around the words.
    return {metrics.horizontalAdvance(text()) + 12, metrics.height() + 6};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    QColor ink = palette().color(QPalette::Link);
    if (isDown())
        ink.setAlphaF(0.6f);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
    SettingsViews::drawFocusRing(painter, *this, rect(), 6);
}

void LinkButton::open() {
    // Asked anew at each click, so the address may change over the button's life; an empty answer
    // makes the click do nothing.
    const auto url = address();
    if (!url || !problems || opening)
        return;
    // Set before the call below, so a callback that runs at once still finds it set and clears it.
    // Until then further clicks are ignored.
    opening = true;
    setText(openingText);
    // The callback may come after the button is gone; the guarded pointer is null then and the
    // callback returns.
    QPointer<LinkButton> self(this);
    problems->open(*url, [self] {
        if (!self)
            return;
        self->opening = false;
        self->setText(self->title);
    });
}

IconTile::IconTile(QString symbol, QColor tint, int size, QWidget* parent)
    : QWidget(parent), symbolName(std::move(symbol)), tint(std::move(tint)), tileSize(size) {
    setFixedSize(size, size);
}

QPixmap IconTile::pixmap(const QString& symbol, const QColor& tint, int size) {
    constexpr qreal ratio = 2;
    QPixmap tile(size * ratio, size * ratio);
    tile.fill(Qt::transparent);
    // From here the painter counts in layout units, so the measures below use `size` and not the
    // doubled pixel size.
    tile.setDevicePixelRatio(ratio);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, tint.lighter(118));
    gradient.setColorAt(1, tint);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, size, size), 0.26 * size, 0.26 * size);
    painter.fillPath(shape, gradient);
    // For size 20 the symbol is 0.58 * 20 = 11.6, rounded to 12, and the inset is (20 - 12) / 2 =
    // 4 on each side.
    const int glyph = qRound(0.58 * size);
    const int inset = (size - glyph) / 2;
    painter.drawPixmap(inset, inset, SettingsViews::symbol(symbol, Qt::white, glyph, ratio));
    return tile;
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap(symbolName, tint, tileSize));
}

PaneHeader::PaneHeader(SettingsTab tab, QWidget* parent) : QWidget(parent) {
    const auto& tabLook = look(tab);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 14);
    column->setSpacing(8);
    column->addWidget(new IconTile(tabLook.symbol, tabLook.tint, 52, this), 0, Qt::AlignHCenter);
    auto* title = new QLabel(tabLook.title, this);
    QFont font = title->font();
    font.setPointSizeF(17);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle = SettingsViews::secondaryLabel(tabLook.subtitle, this);
    subtitle->setAlignment(Qt::AlignHCenter);
    // Added without an alignment, so the label spans the full width and can wrap; its text is
    // centred by the label itself.
    column->addWidget(subtitle);
}

StatusLine::StatusLine(const QColor& color, const QString& symbol, const QString& text,
                       QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon = new QLabel(this);
    // Held at the top, the icon stays beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    label = SettingsViews::wrappingLabel({}, this);
    row->addWidget(label, 1);
    set(color, symbol, text);
}

QString StatusLine::text() const {
    return label->text();
}

void StatusLine::set(const QColor& color, const QString& symbol, const QString& text) {
    // Making a symbol means loading and tinting a drawing, so it is redone only when symbol or
    // colour differs. The text is set on each call.
    if (symbol != shownSymbol || color != shownColor) {
        icon->setPixmap(SettingsViews::symbol(symbol, color, 16));
        shownSymbol = symbol;
        shownColor = color;
    }
    label->setText(text);
}

FormSection::FormSection(const QString& header, QWidget* parent) : QWidget(parent) {
    outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title = new QLabel(header, this);
        QFont font = title->font();
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        title->setContentsMargins(10, 0, 0, 0);
        outer->addWidget(title);
    }
    box = new QFrame(this);
    // The style names this one object because labels are frames too: a rule for QFrame would also
    // put a border round the labels in the rows.
    box->setObjectName("formBox");
    box->setStyleSheet("#formBox { background: palette(base); border-radius: 10px;"
                       " border: 1px solid palette(midlight); }");
    rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(10);
    outer->addWidget(box);
    // Hidden until addRow() brings the first row, so a section without rows shows no empty frame.
    box->hide();
}

void FormSection::addRow(QWidget* row) {
    box->show();
    rows->addWidget(row);
}

void FormSection::addLayoutRow(QLayout* layout) {
    auto* holder = new QWidget(box);
    // Clears the margins the caller's layout came with; the box already has its own.
    layout->setContentsMargins(0, 0, 0, 0);
    holder->setLayout(layout);
    addRow(holder);
}

void FormSection::setFooter(const QString& text) {
    auto* footer = SettingsViews::secondaryLabel(text, this);
    footer->setContentsMargins(10, 0, 10, 0);
    // Lands below the box, which the constructor has added already, whether rows come before or
    // after this call. Each call adds another footer.
    outer->addWidget(footer);
}

QCheckBox* FormSection::addSwitch(const QString& title, const QString& description, bool on,
                                  std::function<void(bool)> changed) {
    auto* row = new QWidget(box);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* toggle = new WrappingCheckBox(title, row);
    // Set before the connection below, so the starting state does not reach `changed`. Later
    // changes do, unless made through showChecked().
    toggle->setChecked(on);
    // With the row as context, the connection ends when the row is destroyed.
    QObject::connect(toggle, &QCheckBox::toggled, row, std::move(changed));
    column->addWidget(toggle);
    if (!description.isEmpty()) {
        auto* line = SettingsViews::secondaryLabel(description, row);
        line->setObjectName("description");
        column->addWidget(line);
    }
    addRow(row);
    return toggle;
}

const SettingsTip* SettingsTip::forTab(SettingsTab tab) {
    // The list lives as long as the program, so callers may keep the pointer returned. The first
    // string of a tip is the id that SettingsView stores once the tip is dismissed: a changed id
    // would bring the tip back for users who have seen it. It need not match the tab's raw value,
    // as "customization" for the pill tab shows.
    static const std::vector<SettingsTip> tips{
        {"dictionary",
         SettingsTab::dictionary,
         "Teach Tavrin your words",
         {{"textformat.abc", "Add the names, products and jargon Tavrin keeps getting wrong."},
          {"mic", "A spoken form is how you say a word. It also works as a shortcut: say “my "
                  "email” and get your address."},
          {"wand.and.stars", "Fix a name by hand and Tavrin adds it here. You can turn that off "
                             "under Learning."}}},
        {"customization",
         SettingsTab::pill,
         "Make Tavrin yours",
         {{"cursorarrow.motionlines", "Point at any shape, color or face to see it on Tavrin."},
          {"hand.tap", "Click one to keep it."},
          {"lock.open", "Dictate more to unlock more looks. Only the word count is saved."}}},
    };
    for (const auto& tip : tips)
        if (tip.tab == tab)
            return &tip;
    // Tabs without a tip get null, which callers must test for.
    return nullptr;
}

// The parent must not be null: the card takes its size from it and watches it for changes.
TipCard::TipCard(const SettingsTip& tip, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent) {
    const auto& tabLook = look(tip.tab);
    card = new QFrame(this);
    card->setObjectName("tipCard");
    card->setStyleSheet("#tipCard { background: palette(window); border-radius: 16px;"
                        " border: 1px solid palette(mid); }");
    card->setFixedWidth(380);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(new IconTile(tabLook.symbol, tabLook.tint, 44, card), 0, Qt::AlignHCenter);
    auto* title = new QLabel(tip.title, card);
    QFont font = title->font();
    font.setPointSizeF(17);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    column->addWidget(title, 0, Qt::AlignHCenter);
    for (const auto& [symbolName, text] : tip.lines) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        auto* icon = new QLabel(card);
        icon->setFixedWidth(20);
        icon->setPixmap(SettingsViews::symbol(symbolName, tabLook.tint, 18));
        line->addWidget(icon, 0, Qt::AlignTop);
        line->addWidget(SettingsViews::wrappingLabel(text, card), 1);
        column->addLayout(line);
    }
    gotIt = new QPushButton("Got it", card);
    gotIt->setDefault(true);
    // A default button answers Return by itself only in a dialog; the shortcut makes the key work
    // in other windows too.
    gotIt->setShortcut(QKeySequence(Qt::Key_Return));
    // The card does not close itself. `dismiss` records the tip as seen, and the view that made
    // the card then removes it.
    QObject::connect(gotIt, &QPushButton::clicked, this, std::move(dismiss));
    column->addWidget(gotIt, 0, Qt::AlignHCenter);
    auto* centre = new QVBoxLayout(this);
    centre->addWidget(card, 0, Qt::AlignCenter);
    // The card is in no layout of the parent, so it follows the parent's size through
    // eventFilter().
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    // Puts the card above the parent's other children, among them the pane it covers.
    raise();
}

void TipCard::takeFocus() {
    gotIt->setFocus(Qt::OtherFocusReason);
    // Setting the focus where it already is repaints nothing, but the window may just have turned
    // to keyboard focus, and the ring has to appear.
    gotIt->update();
}

bool TipCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only observed; returning true would keep the parent from handling its own
    // resize.
    return false;
}

void TipCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Black at alpha 56 of 255, about 22 percent, dims the pane around the card. This widget spans
    // the whole parent, so clicks beside the card do not reach the pane.
    painter.fillRect(rect(), QColor(0, 0, 0, 56));
}
