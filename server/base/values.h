#pragma once
// Values every room of the server works with: the method error, texts of
// possibly-null values, cents, dates (OLE automation day numbers and the
// stored forms) and the order states.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace tarsel::server {

// A business error of a method: its text goes to the client as it is (HTTP 500).
class MethodError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- values ------------------------------------------------------------------

// A text for a NOT NULL column: a null QString would be bound as SQL NULL.
QString Text(const QString &s);

// An amount in whole cents, and an amount rounded to cents (half away from zero).
qint64 ToCents(const QVariant &v);
double Cents(double v);

// Largest quantity of one basket or order line; the quantity dialog allows 10000.
inline constexpr double kMaxQuantity = 1000000;
// Largest unit price anyone may give.
inline constexpr double kMaxPrice = 1e9;

// Throws MethodError unless v is a whole number from `minimum` up to
// kMaxQuantity ("what" names it in the message).
void CheckWholeQuantity(double v, const char *what, double minimum);
// Throws MethodError unless v is a price from 0 up to kMaxPrice.
void CheckPrice(double v, const char *what = "Birim fiyat");
// Throws MethodError unless every amount computed for storing is a finite
// number (what is written must be readable, and answerable, again).
void CheckFiniteAmounts(std::initializer_list<double> amounts);

// ---- dates ---------------------------------------------------------------------
// Dates travel as OLE automation day numbers: whole days since 1899-12-30,
// the time of day as the fraction. The database keeps moments (order times)
// as UTC text "YYYY-MM-DD HH:MM:SS" and days (account movements) as
// "YYYY-MM-DD"; the client sees moments in the server's local time.

inline constexpr double kOleFirstDay = 2.0;        // 1900-01-01
inline constexpr double kOleLastDay = 2958465.0;   // 9999-12-31

double OleFromDateTime(const QDateTime &local);  // 0 for an invalid time
QDateTime DateTimeFromOle(double day);  // local time
QDate DateFromOle(double day);          // the calendar day (time of day dropped)

// A stored UTC moment in local time; invalid for an empty or unreadable text.
QDateTime LocalFromUtcText(const QString &text);
// A stored day ("YYYY-MM-DD"); invalid for an empty or unreadable text.
QDate DateFromDayText(const QString &text);
QString UtcTextFromLocal(const QDateTime &local);  // "YYYY-MM-DD HH:MM:SS" in UTC
QString NowUtcText();                              // the same for now
QString DayText(const QDate &date);                // "YYYY-MM-DD"
// A stored day ("YYYY-MM-DD") or moment ("YYYY-MM-DD HH:MM:SS") as a date
// cell of a table as it is stored (no time zone change); null when unreadable.
QVariant DateCell(const QVariant &stored);

// A report range of whole local calendar days, first to last. Stored UTC
// moments m on those days satisfy fromUtc <= m < toUtc; stored days d
// satisfy fromDay <= d < toDay. Throws MethodError for a day number outside
// the calendar, or a first day after the last.
struct DayRange {
    QDate first, last;
    QString fromUtc, toUtc;
    QString fromDay, toDay;
};
DayRange CalendarDays(double tarih1, double tarih2);
// Checks one day number the same way and returns its calendar day.
QDate CalendarDay(double tarih);

// ---- order states ----------------------------------------------------------------
// The states of an order (order_states), in processing order; the customer
// console numbers its lists the same way (1 is the basket).
inline constexpr int kStateReceived = 2;     // Alındı
inline constexpr int kStateApproved = 3;     // Onaylandı
inline constexpr int kStateSeen = 4;         // Görüldü
inline constexpr int kStatePartlyReady = 5;  // Parçalı Hazırlandı
inline constexpr int kStateReady = 6;        // Hazırlandı
inline constexpr int kStateShipped = 7;      // Sevk Edildi

}  // namespace tarsel::server
