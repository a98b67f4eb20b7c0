#include "TImage.h"

#include "DefaultHandler.h"
#include "picture/JPEGImage.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace dwindle {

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
