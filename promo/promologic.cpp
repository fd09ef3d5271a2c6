/*
 * Window-free rules of the promotion screens, each computed only from its arguments (SpreadDelayMs
 * also calls its draw callback). It covers badge captions, the decisions for advert clicks and
 * keys, decoding of hexadecimal picture text, document icons, progress and file names, the
 * delimited mail body and its input check, and the random delay inside a spread window.
 */
#include "promo/promologic.h"

#include <algorithm>

#include "util/text.h"

#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace tarsel {

// ---------------------------------------------------------------- badges

QString BalanceBadgeCount(double balance, const QLocale &locale)
{
    // NaN and infinities give "0" rather than locale text for them.
    if (!std::isfinite(balance)) return QStringLiteral("0");
    // A copy, so the caller's locale keeps its number options.
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Round to 15 significant digits first, so that 0.30000000000000004
    // is written 0,3 and a -0 that remains is written 0.
    QString text = l.toString(balance, 'g', 15);
    // For example 1e-7 gives "1e-07" with 'g'. Written 'f' with 15 decimals and trimmed, it
    // becomes "0,0000001" in a Turkish locale. Magnitudes of 1e15 and above keep the exponent.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive) && std::fabs(balance) < 1e15) {
        // 'g' writes small magnitudes with an exponent: write them fixed.
        text = l.toString(balance, 'f', 15);
        const QChar dec = l.decimalPoint().at(0);
        // Zeros are trimmed only after a separator, so the integer part is never cut.
        if (text.contains(dec)) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(dec)) text.chop(1);
        }
    }
    // A tiny negative value such as -1e-20 trims to "-0" above; it is written "0".
    const QString minusZero = l.negativeSign() + QLatin1Char('0');
    if (text == minusZero) text = QStringLiteral("0");
    return text;
}

QString BalanceBadgeCaption(double balance, const QLocale &locale)
{
    return BalanceBadgeCount(balance, locale) + QLatin1Char('=') + kBalanceBadgeTitle;
}

BadgeCaptions CaptionsForBadgeRow(const BadgeRow &row, const QLocale &locale)
{
    // Counts use QString::number, not the locale, unlike the balance.
    auto caption = [](qint64 n, const QString &title) { return QString::number(n) + QLatin1Char('=') + title; };
    return {caption(row.basketLines, kBasketBadgeTitle), caption(row.newItems, kNewItemsBadgeTitle),
            caption(row.campaignItems, kCampaignBadgeTitle), BalanceBadgeCaption(row.balance, locale)};
}

// ---------------------------------------------------------------- adverts

bool AdvertClickable(const QString &arama) { return !TrimBlanks(arama).isEmpty(); }

AdvertAction AdvertActionFor(const QString &arama, bool campaignTabVisible)
{
    if (!AdvertClickable(arama)) return AdvertAction::None;
    // Comparisons are exact, so " #KAMPANYA#" with a blank is not blank and leads to a Search.
    if (arama == kCampaignTarget) return campaignTabVisible ? AdvertAction::ShowCampaign : AdvertAction::None;
    if (arama == kNewItemsTarget) return AdvertAction::ShowNewItems;
    return AdvertAction::Search;
}

AdvertKey AdvertKeyAction(int key)
{
    // A modifier pressed alone (for example Shift on its way to a combination), 0 and Key_unknown
    // are ignored, so they don't close the advert window.
    switch (key) {
    case Qt::Key_Left: return AdvertKey::Previous;
    case Qt::Key_Right: return AdvertKey::Next;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown:
    case 0: return AdvertKey::Ignore;
    default: return AdvertKey::Close;
    }
}

namespace {

int HexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

QByteArray HexTextToBytes(const QString &text)
{
    QByteArray out;
    out.reserve((text.size() + 1) / 2);
    // Steps two characters at a time. An odd last digit stands alone as a byte: "ABC" gives 0xAB
    // then 0x0C.
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text.at(i));
        const bool pair = i + 1 < text.size();
        const int lo = pair ? HexDigit(text.at(i + 1)) : 0;
        if (hi < 0 || lo < 0)
            throw HexTextError("Resim verisi bozuk: '" + text.mid(i, 2).toStdString() + "' onaltılık bir değer değil");
        out.append(char(pair ? (hi << 4 | lo) : hi));
    }
    return out;
}

// ---------------------------------------------------------------- documents

namespace {

QString LastPathComponent(const QString &path)
{
    // lastIndexOf gives -1 when absent, so with neither separator mid(0) keeps the whole string.
    // "a/b\\c.pdf" gives "c.pdf".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

}  // namespace

int DocumentIconIndex(const QString &path)
{
    const QString name = LastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return 0;
    // Upper-cased so the match ignores case. Only the last extension counts: "x.tar.gz" gives 0,
    // and ".pdf" alone gives 4.
    const QString ext = name.mid(dot).toUpper();
    if (ext == QLatin1String(".PDF")) return 4;
    if (ext == QLatin1String(".XLSX") || ext == QLatin1String(".XLS")) return 6;
    if (ext == QLatin1String(".BMP") || ext == QLatin1String(".PNG") || ext == QLatin1String(".JPG")) return 2;
    if (ext == QLatin1String(".DOC") || ext == QLatin1String(".DOCX")) return 3;
    if (ext == QLatin1String(".PPT") || ext == QLatin1String(".PPTX")) return 5;
    if (ext == QLatin1String(".MDB")) return 1;
    return 0;
}

int DownloadProgress(qint64 received, qint64 size)
{
    if (size <= 0 || received <= 0) return 0;
    if (received >= size) return 100;
    // The remainder is dropped: 3 of 7 bytes gives 300/7 = 42.
    return int(received * 100 / size);
}

std::vector<int> ProgressSequence(qint64 size, qint64 chunk)
{
    std::vector<int> out;
    if (size <= 0 || chunk <= 0) return out;
    // The last chunk may be short: size 2500 with chunk 1024 gives {40, 81, 100}.
    for (qint64 got = 0; got < size;) {
        got = std::min(size, got + chunk);
        out.push_back(DownloadProgress(got, size));
    }
    return out;
}

QString SafeDocumentName(const QString &serverName)
{
    QString name = LastPathComponent(serverName);
    for (QChar &c : name) {
        const ushort u = c.unicode();
        // Control characters, DEL and characters invalid in Windows names become "_": "a:b?.txt"
        // gives "a_b_.txt".
        if (u < 0x20 || u == 0x7F || QStringLiteral("<>:\"/\\|?*").contains(c)) c = QLatin1Char('_');
    }
    // Blanks and dots at the ends: a name of dots only would mean a folder,
    // a leading dot a hidden file.
    qsizetype b = 0, e = name.size();
    while (b < e && (name.at(b).isSpace() || name.at(b) == QLatin1Char('.'))) ++b;
    while (e > b && (name.at(e - 1).isSpace() || name.at(e - 1) == QLatin1Char('.'))) --e;
    // For example "..report.pdf. " keeps "report.pdf".
    name = name.mid(b, e - b);
    if (name.isEmpty()) return kFallbackDocumentName;
    // Keep it within the usual 255-byte limit of file systems, extension kept.
    while (name.toUtf8().size() > 200) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot > 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
        name = name.left(name.size() - ext.size() - 1) + ext;
    }
    return name;
}

bool IsExecutableDocument(const QString &fileName)
{
    static const QSet<QString> kTypes = {
        QStringLiteral("exe"),     QStringLiteral("com"),  QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"),     QStringLiteral("scr"),  QStringLiteral("pif"), QStringLiteral("vbs"),
        QStringLiteral("vbe"),     QStringLiteral("js"),   QStringLiteral("jse"), QStringLiteral("wsf"),
        QStringLiteral("wsh"),     QStringLiteral("ps1"),  QStringLiteral("lnk"), QStringLiteral("reg"),
        QStringLiteral("sh"),      QStringLiteral("bash"), QStringLiteral("csh"), QStringLiteral("zsh"),
        QStringLiteral("run"),     QStringLiteral("bin"),  QStringLiteral("appimage"), QStringLiteral("desktop"),
        QStringLiteral("jar"),     QStringLiteral("py"),   QStringLiteral("pl"),  QStringLiteral("rb"),
        QStringLiteral("deb"),     QStringLiteral("rpm"),  QStringLiteral("elf"), QStringLiteral("out"),
        QStringLiteral("so"),      QStringLiteral("dll"),  QStringLiteral("cpl"), QStringLiteral("hta"),
        QStringLiteral("command"), QStringLiteral("app"),
    };
    const QString name = LastPathComponent(fileName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return true;  // no type at all: nothing tells what would run
    // Compared lower-cased, so "SETUP.EXE" is a program. Only the last extension counts.
    return kTypes.contains(name.mid(dot + 1).toLower());
}

// ---------------------------------------------------------------- mail form

QString DelimitedLines(const QStringList &lines)
{
    // A single empty line is sent as a pair of quotes rather than as empty text.
    if (lines.size() == 1 && lines.front().isEmpty()) return QStringLiteral("\"\"");
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines) {
        bool quote = false;
        for (QChar c : line)
            if (c.unicode() <= 0x20 || c == QLatin1Char('"') || c == QLatin1Char(',')) {
                quote = true;
                break;
            }
        if (!quote) {
            out << line;
            continue;
        }
        QString q = line;
        // Quotes are doubled: the line say "hi" becomes "say ""hi""".
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        out << QLatin1Char('"') + q + QLatin1Char('"');
    }
    return out.join(QLatin1Char(','));
}

QString MailBodyDelimited(const QString &body)
{
    QString text = body;
    // CRLF is replaced before lone CR, so "a\r\nb" gives two lines, not three.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The editor's final line break is dropped: "a\n" gives "a", and "\n" gives one empty line.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    return DelimitedLines(lines);
}

MailInputProblem CheckMailInput(const QString &subject, const QString &body)
{
    // A subject of blanks only counts as missing, as does such a body.
    if (TrimBlanks(subject).isEmpty()) return MailInputProblem::Subject;
    if (TrimBlanks(body).isEmpty()) return MailInputProblem::Body;
    return MailInputProblem::None;
}

int SpreadDelayMs(int spreadMs, const std::function<int(int bound)> &draw)
{
    // With no window or no draw callback the refresh waits 0 ms.
    if (spreadMs <= 0 || !draw) return 0;
    // draw(spreadMs + 1) asks for 0..spreadMs. For a 500 ms window that is draw(501), and the
    // clamp bounds whatever draw returns to 0..500.
    return std::clamp(draw(spreadMs + 1), 0, spreadMs);
}

}  // namespace tarsel
