#pragma once
// A quantity box: a spin box of whole pieces that takes digits only.
//
// A quantity is typed without separators: "1000", never "1.000", "2.5" or
// "2,5". A separator means something different under different regional
// settings (a Turkish "1.000" is a thousand, an English one is one piece),
// so the box refuses the keystroke instead of guessing. Whatever the box
// holds is read by ParseQuantity alone, so every reader of the box (the
// figures shown next to it and the quantity that is sent) sees the same
// number.

#include <QSpinBox>

#include <optional>

namespace tarsel {

// The whole number a quantity text stands for: ASCII digits only, leading
// and trailing blanks ignored, at most nine digits. Anything else (empty,
// a sign, a group or decimal separator, a letter) is no quantity.
std::optional<int> ParseQuantity(const QString &text);

class QuantityBox : public QSpinBox {
    Q_OBJECT
public:
    explicit QuantityBox(QWidget *parent = nullptr);

    // The box's current text read with ParseQuantity (nullopt while the
    // text is empty); unlike value(), it follows every keystroke.
    std::optional<int> quantity() const;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
};

}  // namespace tarsel
