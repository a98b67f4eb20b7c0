#pragma once

#include <QPushButton>

namespace dwindle {

// A command button. Never the window's default button; Enter on the focused
// button clicks it, as Space does.
class TButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace dwindle
