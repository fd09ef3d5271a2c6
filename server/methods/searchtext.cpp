#include "server/methods/searchtext.h"

#include <QLocale>

namespace tarsel::server {

// ---- stock search ----------------------------------------------------------------

namespace {

bool IsWordChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

// A character of the normal form as it counts in a word: A-Z and 0-9 as they
// are, a-z raised, other Latin letters by their base letter (Ä -> A);
// 0 for a separator, 1 for a mark that is skipped (combining accents).
char16_t WordChar(QChar ch)
{
    char16_t c = ch.unicode();
    if (IsWordChar(c)) return c;
    if (c >= u'a' && c <= u'z') return char16_t(c - u'a' + u'A');
    if (ch.category() == QChar::Mark_NonSpacing) return 1;
    if (!ch.isLetter()) return 0;
    const QString base = ch.decomposition();
    if (base.isEmpty()) return 0;
    const char16_t b = base.at(0).unicode();
    if (IsWordChar(b)) return b;
    if (b >= u'a' && b <= u'z') return char16_t(b - u'a' + u'A');
    return 0;
}

}  // namespace

QStringList SplitSearchWords(const QString &normal)
{
    QStringList words;
    QString current;
    for (QChar ch : normal) {
        const char16_t c = WordChar(ch);
        if (c == 1) continue;
        if (c == 0) {
            if (!current.isEmpty()) words << current, current.clear();
            continue;
        }
        current.append(QChar(c));
    }
    if (!current.isEmpty()) words << current;
    return words;
}

QStringList SearchWords(const QString &text)
{
    QStringList words = SplitSearchWords(NormalizeSearchText(text));
    words.removeDuplicates();
    return words;
}

// ---- account search ----------------------------------------------------------------

QString FoldForSearch(const QString &text)
{
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QString upper = turkish.toUpper(text);
    QString out;
    out.reserve(upper.size());
    bool blank = true;  // collapses runs of blanks and drops leading ones
    for (QChar ch : upper) {
        switch (ch.unicode()) {
        case 0x0130:  // İ
        case 0x0131:  // ı (toUpper gives I already, kept for safety)
        case 'i':
            ch = QLatin1Char('I');
            break;
        case 0x00D6: ch = QLatin1Char('O'); break;  // Ö
        case 0x00DC: ch = QLatin1Char('U'); break;  // Ü
        case 0x015E: ch = QLatin1Char('S'); break;  // Ş
        case 0x00C7: ch = QLatin1Char('C'); break;  // Ç
        case 0x011E: ch = QLatin1Char('G'); break;  // Ğ
        case 0x00C2: ch = QLatin1Char('A'); break;  // Â
        case 0x00CE: ch = QLatin1Char('I'); break;  // Î
        case 0x00DB: ch = QLatin1Char('U'); break;  // Û
        default: break;
        }
        if (ch.isSpace() || ch.category() == QChar::Other_Control) {
            if (!blank) out += QLatin1Char(' ');
            blank = true;
            continue;
        }
        out += ch;
        blank = false;
    }
    if (out.endsWith(QLatin1Char(' '))) out.chop(1);
    return out;
}

QStringList AccountSearchWords(const QString &text)
{
    return FoldForSearch(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace tarsel::server
