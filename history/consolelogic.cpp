/*
 * Window-free helpers of the customer console, each working only from its arguments: the search
 * text, the captions of the count buttons, the customer card of one table row, what a report menu
 * entry requests, the report's file path and the server's day number for a date.
 */
#include "history/consolelogic.h"

#include "remote/baglantiu.h"
#include "util/money.h"
#include "util/text.h"
#include "wire/datatable.h"

namespace tarsel {

QString CustomerSearchText(const QString &editText)
{
    QString t = editText;
    t.replace(QChar(0x0131), QLatin1Char('i'));
    return TrimBlanks(t);
}

// A count of 0 or less gives an empty caption, and 3 gives "3".
QString BasketCountCaption(qint32 count) { return count < 1 ? QString() : QString::number(count); }

QString StateCountCaption(qint32 count) { return QString::number(count); }

CustomerCard CardFromRow(const DataTable &t, std::size_t row, const QLocale &locale)
{
    auto s = [&](const char *col) { return t.text(row, QLatin1String(col)); };
    CustomerCard c;
    c.carikod = s("CARIKOD");
    c.cariadi = s("CARIADI");
    c.yetkili = s("YETKILI");
    c.ozelkod = s("OZELKOD");
    c.anagrup = s("ANAGRUP");
    c.altgrup = s("ALTGRUP");
    c.adres1 = s("ADRES1");
    c.adres2 = s("ADRES2");
    c.ilce = s("ILCE") + QLatin1Char('/') + s("IL");
    c.vergi = s("VERGIDAIRESI") + QLatin1Char('/') + s("VERGINO");
    c.telefon1 = s("TEL1");
    c.telefon2 = s("TEL2");
    c.fax1 = s("FAX1");
    c.fax2 = s("FAX2");
    c.gsm = s("GSM");
    c.email = s("EMAIL");
    // Numbers in the user's regional format ("7,5", not "7.5").
    c.indirim = DisplayText(t, row, QStringLiteral("INDIRIM"), locale);
    c.vade = DisplayText(t, row, QStringLiteral("VADE"), locale);
    // The balance is the money text of TLBAKIYE, a blank and the DURUM text of the same row.
    c.bakiye = FormatMoney(t.number(row, QStringLiteral("TLBAKIYE")), locale) + QLatin1Char(' ') + s("DURUM");
    return c;
}

ReportPlan PlanReport(ConsoleReport entry, bool rowFocused, qint32 focusedCarino, const QString &focusedSatici,
                      const TSonucBilgisi &session)
{
    ReportPlan p;
    switch (entry) {
    case ConsoleReport::CariOzeti:
        p.allowed = rowFocused && focusedCarino > 0;
        p.raporno = 6;
        p.carino = focusedCarino;
        p.saticiadi = focusedSatici;
        break;
    case ConsoleReport::AlisSatisTablosu:
        p.allowed = rowFocused && focusedCarino > 0;
        p.twoDates = true;
        p.raporno = 7;
        // This report takes the session's own account number, while the seller name still comes
        // from the focused row.
        p.carino = session.CARINO();
        p.saticiadi = focusedSatici;
        break;
    case ConsoleReport::TopluAlacakVadeleri:
        p.allowed = true;
        p.raporno = 6;
        p.carino = 0;
        // No row is needed here: the account is 0, and the seller is the session's name for user
        // type 1, otherwise ".".
        p.saticiadi = session.MusteriTipi() == 1 ? session.ADI() : QStringLiteral(".");
        break;
    }
    return p;
}

QString ReportFilePath(const QString &documentsFolder, qint32 raporno, qint32 carino)
{
    // The sum is taken in 64 bits so it cannot overflow; raporno 6 with carino 1234 gives
    // "rapor1240.pdf" in the folder.
    return documentsFolder + QStringLiteral("/rapor") + QString::number(qint64(raporno) + carino) +
           QStringLiteral(".pdf");
}

// The base day itself gives 0, the day right after it 1, and earlier days negative numbers.
double DayNumber(const QDate &date) { return double(QDate(1899, 12, 30).daysTo(date)); }

}  // namespace tarsel
