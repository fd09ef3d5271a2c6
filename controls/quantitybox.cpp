/*
 * Parses digit-only quantity text and puts it into a QSpinBox as validator and as the
 * text-to-value conversion, so typing, reading and display all go through ParseQuantity.
 */
#include "controls/quantitybox.h"

#include <QLineEdit>

namespace tarsel {

std::optional<int> ParseQuantity(const QString &text)
{
    const QString t = text.trimmed();
    // At most nine digits keeps v below 1,000,000,000, which fits in an int, so the loop cannot
    // overflow.
    if (t.isEmpty() || t.size() > 9) return std::nullopt;
    int v = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

QuantityBox::QuantityBox(QWidget *parent) : QSpinBox(parent)
{
    setGroupSeparatorShown(false);
}

std::optional<int> QuantityBox::quantity() const { return ParseQuantity(cleanText()); }

QValidator::State QuantityBox::validate(QString &input, int &pos) const
{
    // Blanks are refused too: "1 000" is typed as "1000".
    if (input.isEmpty()) return QValidator::Intermediate;
    if (input.trimmed().size() != input.size()) return QValidator::Invalid;
    const std::optional<int> q = ParseQuantity(input);
    if (!q) return QValidator::Invalid;
    // Above the maximum the keystroke is refused. Below the minimum the text is only Intermediate,
    // because more digits may still reach it: with minimum 10, "1" can become "12".
    if (*q > maximum()) return QValidator::Invalid;
    if (*q < minimum()) return QValidator::Intermediate;
    Q_UNUSED(pos);
    return QValidator::Acceptable;
}

// Text that is no quantity falls back to the minimum.
int QuantityBox::valueFromText(const QString &text) const { return ParseQuantity(text).value_or(minimum()); }

QString QuantityBox::textFromValue(int value) const { return QString::number(value); }

}  // namespace tarsel
