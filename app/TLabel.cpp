#include "TLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace dwindle {

namespace {
constexpr int kLabelTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
} // namespace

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

} // namespace dwindle
