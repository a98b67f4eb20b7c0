#include "TProgressBar.h"

#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace dwindle {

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

} // namespace dwindle
