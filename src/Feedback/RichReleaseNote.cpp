/*
 * Builds one release note as a single column: an optional banner, a version row, the headline and
 * summary, then a coloured block for each section. The constructor lays everything out once, from
 * top to bottom, using the helpers in the anonymous namespace. They return widgets without a
 * parent, which gain their owner when their layout joins the note's. Only the banner changes
 * afterwards: it starts a download when built and repaints itself if a usable image arrives.
 */
#include "Feedback/RichReleaseNote.h"

#include "Ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Without a colour the text takes the palette's placeholder tone, which is how the version, date
// and body texts end up quieter than headings.
QLabel* label(const QString& text, const QFont& chosen, std::optional<QColor> colour = {}) {
    auto* shown = new QLabel(text);
    shown->setFont(chosen);
    // QLabel guesses at rich text by default; plain format shows any markup in a note as literal
    // characters.
    shown->setTextFormat(Qt::PlainText);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText,
                     colour.value_or(palette.color(QPalette::PlaceholderText)));
    shown->setPalette(palette);
    return shown;
}

// For text of unknown length: an unwrapped label asks for the width of its whole line and would
// push the note wider.
QLabel* wrapping(const QString& text, const QFont& chosen, std::optional<QColor> colour = {}) {
    auto* shown = label(text, chosen, colour);
    shown->setWordWrap(true);
    return shown;
}

// One manager serves every banner. It is created on first use and never deleted, so no destructor
// runs for it during static teardown.
QNetworkAccessManager& network() {
    static auto* manager = new QNetworkAccessManager;
    return *manager;
}

// The banner: the image at 2 : 1 once loaded, the gradient while it loads or when it cannot.
class Banner : public QWidget {
public:
    explicit Banner(const QUrl& address) {
        setObjectName("banner");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QNetworkReply* reply = network().get(QNetworkRequest(address));
        // The reply, not the banner, is the context of the connection, so the handler still runs
        // and releases the reply after the banner is destroyed. The guarded pointer then reads
        // null.
        QPointer<Banner> self(this);
        QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply] {
            reply->deleteLater();
            // The note may have left the screen before its banner arrived.
            if (!self || reply->error() != QNetworkReply::NoError)
                return;
            QImage loaded;
            // Bytes that do not decode as an image leave `image` null, and the gradient stays.
            if (loaded.loadFromData(reply->readAll())) {
                self->image = loaded;
                self->update();
            }
        });
    }

    bool hasHeightForWidth() const override { return true; }
    // Integer halving, so a width of 400 gives the 200 that sizeHint() also names.
    int heightForWidth(int width) const override { return width / 2; }
    QSize sizeHint() const override { return {400, 200}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The box is derived from the width alone, so the picture keeps its ratio even if the
        // layout hands the widget another height.
        const QRectF box(0, 0, width(), width() / 2.0);
        QPainterPath clip;
        clip.addRoundedRect(box, 12, 12);
        // Set before either branch draws, so the image and the gradient get the same rounded
        // corners.
        painter.setClipPath(clip);
        if (!image.isNull()) {
            painter.drawImage(box, image);
            return;
        }
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, QColor::fromRgbF(1.0f, 0.31f, 0.55f));
        fill.setColorAt(0.5, QColor::fromRgbF(0.48f, 0.36f, 1.0f));
        fill.setColorAt(1, QColor::fromRgbF(0.16f, 0.78f, 1.0f));
        painter.fillRect(box, fill);
    }

private:
    QImage image;
};

// A 5-point dot in the section's colour at half strength.
class Dot : public QWidget {
public:
    explicit Dot(QColor colour) : colour(colour) { setFixedSize(5, 5); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Works on a copy: the stored colour keeps its full strength from one repaint to the next.
        QColor half = colour;
        half.setAlphaF(0.5f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(half);
        painter.drawEllipse(rect());
    }

private:
    QColor colour;
};

// Only the exact text "New" gets the red fill and any other badge is grey. Unlike section titles,
// the comparison is case-sensitive.
QWidget* badgeCapsule(const QString& badge) {
    auto* capsule = label(badge, TextStyles::sized(11, QFont::Bold), Qt::white);
    const QColor fill = badge == "New" ? QColor(255, 45, 85) : QColor(128, 128, 128);
    capsule->setContentsMargins(5, 1, 5, 1);
    capsule->setStyleSheet(
        QString("QLabel { background: %1; border-radius: 7px; }").arg(fill.name()));
    return capsule;
}

// Two columns: the dot keeps its own width, and the texts take the remaining width through their
// stretch factor of 1.
QWidget* itemRow(const ReleaseNote::Item& item, const QColor& colour) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* dot = new QVBoxLayout;
    // The top margin lowers the 5-point dot so that its centre lies 8.5 below the row's top. The
    // stretch under it holds it there when the text wraps onto more lines.
    dot->setContentsMargins(0, 6, 0, 0);
    dot->addWidget(new Dot(colour));
    dot->addStretch();
    layout->addLayout(dot);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // An empty title counts as none, so it does not leave a blank line above the text.
    if (item.title && !item.title->isEmpty())
        texts->addWidget(wrapping(*item.title, TextStyles::sized(13, QFont::DemiBold),
                                  row->palette().color(QPalette::WindowText)));
    texts->addWidget(wrapping(item.text, TextStyles::sized(12)));
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

// Lower-casing first makes "New" and "NEW" equal. Any title other than the two named ones, an
// empty one included, gets the violet.
QColor RichReleaseNote::color(const QString& sectionTitle) {
    const QString title = sectionTitle.toLower();
    if (title == "new")
        return QColor::fromRgbF(0.85f, 0.21f, 0.44f);
    if (title == "fixes")
        return QColor::fromRgbF(0.11f, 0.56f, 0.78f);
    return QColor::fromRgbF(0.42f, 0.30f, 0.94f);
}

RichReleaseNote::RichReleaseNote(const ReleaseNote& note,
                                 const std::vector<ReleaseNote::Section>& sections,
                                 const std::optional<QString>& badge, const QString& date,
                                 QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 6, 0, 6);
    stack->setSpacing(12);
    if (note.image) {
        // Strict parsing makes a malformed address invalid instead of repairing it. The scheme
        // test also drops relative addresses such as "img/a.png", which are valid but name nothing
        // to fetch. In both cases no banner is added and no space is kept for it.
        const QUrl address(*note.image, QUrl::StrictMode);
        if (address.isValid() && !address.scheme().isEmpty())
            stack->addWidget(new Banner(address));
    }

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(6);
    versionRow->addWidget(label("Version " + note.version, TextStyles::sized(12)));
    if (badge)
        versionRow->addWidget(badgeCapsule(*badge));
    // The stretch pushes the date to the right edge whether or not there is a badge.
    versionRow->addStretch();
    versionRow->addWidget(label(date, TextStyles::sized(12)));
    heading->addLayout(versionRow);
    heading->addWidget(wrapping(note.headline(), TextStyles::sized(15, QFont::Bold),
                                palette().color(QPalette::WindowText)));
    heading->addWidget(wrapping(note.notes, TextStyles::sized(12)));
    stack->addLayout(heading);

    for (const auto& section : sections) {
        // Looked up from the title as given, then shared by the caption and the dots, which halve
        // its opacity themselves.
        const QColor colour = color(section.title);
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        QFont caption = TextStyles::sized(10, QFont::Bold);
        caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        column->addWidget(label(section.title.toUpper(), caption, colour));
        for (const auto& item : section.items)
            column->addWidget(itemRow(item, colour));
        stack->addLayout(column);
    }
}
