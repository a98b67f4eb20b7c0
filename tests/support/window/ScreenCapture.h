#pragma once
// The screen as a window's last paint left it: what its backing store holds,
// not a fresh rendering of its widgets. Paint tests compare this with what the
// window should show.

#include <QImage>
#include <QObject>

#include <vector>

class QWidget;

namespace dwindle::test {

// The window's backing store as 32-bit pixels; null when the platform does not
// paint into an image.
QImage screenOf(QWidget& window);

// Copies the screen every time the window is about to paint its pending
// changes: each copy is the screen as the previous paint left it. Records from
// its creation until it goes; does not take ownership of the window.
class ScreenRecorder : public QObject {
public:
    explicit ScreenRecorder(QWidget& window);
    ~ScreenRecorder() override;
    const std::vector<QImage>& screens() const { return screens_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::vector<QImage> screens_;
};

} // namespace dwindle::test
