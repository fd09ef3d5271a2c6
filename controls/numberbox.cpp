/*
 * A line edit that keeps a double value next to its text. setValue caps the value at the maximum
 * and writes it back money-formatted with the suffix. Each user edit strips the suffix, parses the
 * rest with ParseNumber and caps the result, but leaves the text as typed.
 */
#include "controls/numberbox.h"

#include "util/money.h"

#include <QLocale>

namespace tarsel {

NumberBox::NumberBox(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(0);
    // textEdited is emitted only for user typing, not for setText, so setValue's own formatting
    // never comes back through this parse.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString t = text;
        if (!suffix_.isEmpty() && t.trimmed().endsWith(suffix_.trimmed())) t = t.trimmed().chopped(suffix_.trimmed().size());
        double v = 0;
        // Any text that does not parse, the empty box included, reads as 0.
        value_ = ParseNumber(t, &v) ? v : 0.0;
        if (hasMaximum() && value_ > maximum_) value_ = maximum_;
    });
}

void NumberBox::setValue(double v)
{
    value_ = hasMaximum() && v > maximum_ ? maximum_ : v;
    setText(FormatMoney(value_) + suffix_);
}

void NumberBox::setSuffix(const QString &suffix)
{
    suffix_ = suffix;
    setValue(value_);
}

bool NumberBox::ParseNumber(const QString &text, double *out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    // The parse tries the user's locale first, then the C locale ("1234.5"), then the user's
    // decimal separator with grouping removed.
    double v = QLocale().toDouble(t, &ok);
    if (!ok) v = QLocale::c().toDouble(t, &ok);
    if (!ok) {
        // The user's decimal separator without grouping ("1234,5").
        QString plain = t;
        plain.remove(QLocale().groupSeparator());
        plain.replace(QLocale().decimalPoint(), QLatin1String("."));
        v = QLocale::c().toDouble(plain, &ok);
    }
    if (ok && out) *out = v;
    return ok;
}

}  // namespace tarsel
