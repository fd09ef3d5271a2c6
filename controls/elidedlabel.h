#pragma once
// A one-line label that ends its text with "…" where it is narrower than the
// text, instead of cutting it or widening its window. text() stays whole;
// the tool tip shows it whole while it is elided.

#include <QLabel>

namespace tarsel {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn at the label's width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace tarsel
