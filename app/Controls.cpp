#include "Controls.h"

#include "DefaultHandler.h"
#include "JPEGImage.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace dwindle {

namespace {
constexpr int kLabelTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
} // namespace

// ---- TButton

void TButton::keyPressEvent(QKeyEvent* event)
{
    // Qt lets Enter click only a default button; here the button that has the
    // focus answers it, and no button becomes the window's default.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// ---- TLabel

QString TLabel::Caption() const
{
    return text();
}

void TLabel::SetCaption(const QString& caption)
{
    // A label already showing this text looks the same: no new measuring and
    // no new painting (a batch run writes every label on every row, most of
    // them with the text they had).
    if (caption == text())
        return;
    setText(caption);
    adjustSize(); // keeps the left and top edges; width and height follow the text
    update();
}

QSize TLabel::sizeHint() const
{
    // An empty text (or a lone access-key mark) still takes the height of a
    // line, measured as one blank.
    QString measured = text();
    if (measured.isEmpty() || measured == QStringLiteral("&"))
        measured += u' ';
    return fontMetrics().size(kLabelTextFlags, measured);
}

QSize TLabel::minimumSizeHint() const
{
    return sizeHint();
}

void TLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), kLabelTextFlags, text());
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustSize();
}

// ---- TProgressBar

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setOrientation(Qt::Horizontal);
    setTextVisible(false);
    Sync();
}

void TProgressBar::SetMax(int value)
{
    max_ = value;
    if (position_ > max_)
        position_ = max_;
    Sync();
    update(); // every column may change with the scale
}

void TProgressBar::SetPosition(int value)
{
    // Only the columns around the old and the new end of the filled part
    // change, and only when the end moves to another pixel or the bar stops
    // or starts being empty or full: then those columns are marked for the
    // next paint, which draws a strip a few dozen pixels wide instead of the
    // whole bar. (QProgressBar itself repaints the whole bar at once only
    // when the filled part has grown by a chunk's width since its last paint.)
    auto emptyOrFull = [this](int position) { return position <= 0 || position >= max_; };
    const int was = position_;
    const QRect before = FillEnd();
    position_ = std::clamp(value, 0, std::max(max_, 0));
    Sync();
    const QRect after = FillEnd();
    if (after != before || (position_ != was && (emptyOrFull(was) || emptyOrFull(position_))))
        update(before.united(after));
}

QRect TProgressBar::FillEnd() const
{
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    const qint64 steps = qint64(option.progress) - option.minimum;
    const qint64 total = std::max<qint64>(1, qint64(option.maximum) - option.minimum);
    const auto length = static_cast<int>(std::clamp<qint64>(steps, 0, total) * contents.width() / total);
    // Right to left (a right-to-left desktop) the bar fills from the right.
    const bool fromRight = (option.direction == Qt::RightToLeft) != option.invertedAppearance;
    const int end = fromRight ? contents.right() + 1 - length : contents.left() + length;
    // Room on both sides for the end's rounded corners, edge lines and
    // antialiasing, as wide as the bar is high.
    const int margin = height();
    return QRect(end - margin, 0, 2 * margin + 1, height()).intersected(rect());
}

void TProgressBar::Sync()
{
    if (max_ > 0) {
        setRange(0, max_);
        setValue(position_);
    } else {
        // Qt draws a range of 0..0 as a busy indicator; an empty bar is meant.
        setRange(0, 1);
        setValue(0);
    }
}

// ---- TImage

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    // The box paints each of its pixels itself, the picture's and the
    // window's colour around it, so the window need not paint its background
    // under the box before every paint of the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TImage::~TImage() = default;

void TImage::SetPicture(const TJPEGImage* image)
{
    if (image) {
        auto copy = std::make_unique<TJPEGImage>();
        copy->ShareFrom(*image);
        picture_ = std::move(copy);
    } else {
        picture_.reset();
    }
    shown_ = QImage();
    update();
}

void TImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    shown_ = QImage(); // another part of the picture shows now
}

void TImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QRegion background = event->region();
    if (picture_) {
        try {
            // The picture at its own size from the top-left corner, clipped
            // to the box: only that corner is decoded where it can be. It is
            // taken once per picture, in the 32-bit form that a window's
            // backing store takes as it is, so that a paint is a plain copy
            // of its rows.
            if (shown_.isNull())
                shown_ = picture_->VisiblePart(size());
        } catch (...) {
            // No modal box may open inside a paint; the failure is shown once
            // the paint is over.
            postException(std::current_exception());
        }
        if (!shown_.isNull()) {
            painter.drawImage(QPoint(0, 0), shown_);
            background -= QRect(QPoint(0, 0), shown_.size());
        }
    }
    // Beside a smaller picture, and in an empty box, the window's background
    // shows: the window's colour.
    const QBrush windowColour = window()->palette().brush(window()->backgroundRole());
    for (const QRect& r : background)
        painter.fillRect(r, windowColour);
}

} // namespace dwindle
