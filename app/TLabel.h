#pragma once

#include <QLabel>

namespace dwindle {

// A label that sizes itself to its text on one line, its left edge fixed, and
// shows "&" as an access-key mark (the next character underlined, "&&" as "&").
// Its background is the window's colour, so a long text covers what lies below.
// Write the text with SetCaption: QLabel::setText does not resize the label.
class TLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QString Caption() const;
    void SetCaption(const QString& caption);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace dwindle
