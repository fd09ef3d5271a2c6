#pragma once
// A number box: a line edit holding a floating-point value, shown in the
// money format "#,###,##0.00" with the user's separators. When it is
// editable, what the user types is read back as the value (the user's
// separators, or a plain "1234.5"); text that is no number reads as 0.
// A unit suffix (" TL") and a maximum are optional.

#include <QLineEdit>

namespace tarsel {

class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(QWidget *parent = nullptr);

    double value() const { return value_; }
    // Stores the value and shows it formatted.
    void setValue(double v);
    // A unit written after the number (" TL"); typed text may carry it or not.
    void setSuffix(const QString &suffix);
    // The greatest value the box holds: a larger typed value reads as it.
    void setMaximum(double maximum) { maximum_ = maximum; }

    // The value a typed text stands for; nullopt-like false when it is no number.
    static bool ParseNumber(const QString &text, double *out);

private:
    double value_ = 0;
    double maximum_ = 0;
    bool hasMaximum() const { return maximum_ > 0; }
    QString suffix_;
};

}  // namespace tarsel
