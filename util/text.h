#pragma once
// Typed text: blanks trimmed, and the normal form of a search text (the
// client sends it, the server compares with it).

#include <QString>

namespace tarsel {

// Removes every character at or below U+0020 (blanks and control
// characters) from both ends.
QString TrimBlanks(const QString &text);

// A text is blank when nothing is left of it after TrimBlanks: the one
// test for "empty" wherever the program asks whether a text was given.
bool IsBlank(const QString &text);

// The normal form of a search text: blanks and control characters trimmed
// from both ends, a-z in capitals, and the Turkish letters İ ı Ş ş Ö ö Ç ç
// Ğ ğ Ü ü replaced by I I S S O O C C G G U U. No other character changes
// ("  fren balatası " -> "FREN BALATASI", "çağrı" -> "CAGRI").
QString NormalizeSearchText(const QString &text);

}  // namespace tarsel
