/*
 * Turns an escaped failure into a modal critical box, either at once (handleException) or queued
 * on the application object until the current event has been dispatched (postException); both
 * swallow any failure of their own.
 */
#include "DefaultHandler.h"

#include "ApplicationTitle.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

namespace dwindle {

void handleException(std::exception_ptr failure) noexcept
{
    try {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        const FailureDescription d = describeFailure(failure);
        if (d.silent)
            return;
        QMessageBox box(QMessageBox::Critical, applicationTitle(), QString::fromStdString(failureText(d.message)),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setObjectName(QStringLiteral("DefaultHandlerBox"));
        box.exec();
    } catch (...) {
        // Nothing is left to show a failure with (out of memory while building
        // the box); the program goes on.
    }
}

void postException(std::exception_ptr failure) noexcept
{
    try {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // The lambda holds a copy of the exception_ptr, which keeps the exception alive until
            // the queued call runs.
            QMetaObject::invokeMethod(
                app, [failure] { handleException(failure); }, Qt::QueuedConnection);
            return;
        }
    } catch (...) {
    }
    // Reached when no application object exists or when queuing the call throws: the box then
    // opens at once.
    handleException(failure);
}

} // namespace dwindle
