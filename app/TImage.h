#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

namespace dwindle {

class TJPEGImage;

// A picture box: draws its picture at the picture's own size from its top-left
// corner, clipped; the rest shows the window's background. It keeps a copy of
// its own of the picture it is given, which decodes at its first drawing (only
// the part that the box shows, where that gives the same pixels). A failure
// while drawing goes to the default handler after the paint.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;
    // Takes a copy (ShareFrom) of image; null empties the box.
    void SetPicture(const TJPEGImage* image);
    const TJPEGImage* Picture() const noexcept { return picture_.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TJPEGImage> picture_;
    // What the box shows of picture_ (VisiblePart), made at its first paint;
    // null until then.
    QImage shown_;
};

} // namespace dwindle
