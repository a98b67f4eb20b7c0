/*
 * Copies a window's backing store as RGB32 images, on demand and from an event filter on each
 * update request, which runs before the window's own paint handles it.
 */
#include "ScreenCapture.h"

#include <QBackingStore>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace dwindle::test {

QImage screenOf(QWidget& window)
{
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    // No store, or one not backed by a QImage, gives a null image.
    if (device == nullptr || device->devType() != QInternal::Image)
        return {};
    return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
}

ScreenRecorder::ScreenRecorder(QWidget& window) : window_(window)
{
    window_.installEventFilter(this);
}

ScreenRecorder::~ScreenRecorder()
{
    window_.removeEventFilter(this);
}

bool ScreenRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::UpdateRequest) {
        QImage screen = screenOf(window_);
        if (!screen.isNull())
            screens_.push_back(std::move(screen));
    }
    // False, so the window still handles the event.
    return false;
}

} // namespace dwindle::test
