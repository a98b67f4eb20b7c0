#include "TButton.h"

#include <QKeyEvent>

namespace dwindle {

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

} // namespace dwindle
