#pragma once

#include <QProgressBar>

namespace dwindle {

// A continuous horizontal bar without text. Max and Position keep the values
// they were given (Position clamped to 0..Max); a bar whose Max is 0 shows
// empty, not Qt's busy indicator. A new Position marks for painting only the
// columns around the end of the filled part, where the bar changes.
class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TProgressBar(QWidget* parent = nullptr);
    int Max() const { return max_; }
    void SetMax(int value);
    int Position() const { return position_; }
    void SetPosition(int value);

private:
    void Sync();
    // The columns around the end of the filled part as it is drawn now.
    QRect FillEnd() const;

    int max_ = 100;
    int position_ = 0;
};

} // namespace dwindle
