#include "server/base/values.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace tarsel::server {

namespace {

const QDate kOleEpoch(1899, 12, 30);

std::string Utf8(const QString &s) { return s.toStdString(); }

}  // namespace

// ---- values ------------------------------------------------------------------

QString Text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

qint64 ToCents(const QVariant &v) { return qint64(std::llround(v.toDouble() * 100.0)); }

double Cents(double v) { return std::round(v * 100.0) / 100.0; }

void CheckWholeQuantity(double v, const char *what, double minimum)
{
    if (!std::isfinite(v) || v != std::floor(v))
        throw MethodError(std::string(what) + " tam sayı olmalıdır");
    if (v < minimum)
        throw MethodError(std::string(what) + (minimum > 0 ? " en az 1 olmalıdır" : " sıfırdan küçük olamaz"));
    if (v > kMaxQuantity)
        throw MethodError(std::string(what) + " en fazla " +
                          QLocale(QLocale::Turkish).toString(kMaxQuantity, 'f', 0).toStdString() + " olabilir");
}

void CheckPrice(double v, const char *what)
{
    if (!std::isfinite(v) || v < 0) throw MethodError(std::string(what) + " sıfırdan küçük olamaz");
    if (v > kMaxPrice)
        throw MethodError(std::string(what) + " en fazla " +
                          QLocale(QLocale::Turkish).toString(kMaxPrice, 'f', 0).toStdString() + " olabilir");
}

void CheckFiniteAmounts(std::initializer_list<double> amounts)
{
    for (double a : amounts)
        if (!std::isfinite(a)) throw MethodError("Hesaplanan tutar geçerli bir sayı değil; satır kaydedilmedi");
}

// ---- dates -------------------------------------------------------------------

double OleFromDateTime(const QDateTime &local)
{
    if (!local.isValid()) return 0;
    const double days = double(kOleEpoch.daysTo(local.date()));
    return days + local.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DateTimeFromOle(double day)
{
    if (!std::isfinite(day)) return {};
    const double whole = std::floor(day);
    qint64 msecs = qint64(std::llround((day - whole) * 86400000.0));
    QDate date = kOleEpoch.addDays(qint64(whole));
    if (msecs >= 86400000) {  // rounded up to the next midnight
        msecs = 0;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QDate DateFromOle(double day)
{
    if (!std::isfinite(day)) return {};
    return kOleEpoch.addDays(qint64(std::floor(day)));
}

namespace {

// The number written with `len` digits at `pos`, -1 when they are not all digits.
int Digits(QStringView s, qsizetype pos, int len)
{
    int v = 0;
    for (qsizetype i = pos; i < pos + len; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// "YYYY-MM-DD" at the start of s (lists convert thousands of these, so no
// general date parser).
QDate ParseDay(QStringView s)
{
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-') return {};
    const int y = Digits(s, 0, 4), m = Digits(s, 5, 2), d = Digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0) return {};
    return QDate(y, m, d);
}

}  // namespace

QDateTime LocalFromUtcText(const QString &text)
{
    const QStringView s = QStringView(text).trimmed();
    const QDate day = ParseDay(s);
    if (!day.isValid()) return {};
    QTime time(0, 0);
    if (s.size() >= 19 && (s[10] == u' ' || s[10] == u'T') && s[13] == u':' && s[16] == u':') {
        const int h = Digits(s, 11, 2), mi = Digits(s, 14, 2), sec = Digits(s, 17, 2);
        if (h < 0 || mi < 0 || sec < 0) return {};
        time = QTime(h, mi, sec);
        if (!time.isValid()) return {};
    } else if (s.size() != 10) {
        return {};
    }
    return QDateTime(day, time, QTimeZone::utc()).toLocalTime();
}

QDate DateFromDayText(const QString &text)
{
    const QStringView s = QStringView(text).trimmed();
    return s.size() == 10 ? ParseDay(s) : QDate();
}

QString UtcTextFromLocal(const QDateTime &local)
{
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString NowUtcText() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString DayText(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QVariant DateCell(const QVariant &stored)
{
    if (stored.isNull()) return QVariant();
    const QString s = stored.toString().trimmed();
    if (s.size() <= 10) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
    return dt.isValid() ? QVariant(dt) : QVariant();
}

QDate CalendarDay(double tarih)
{
    if (!std::isfinite(tarih) || tarih < kOleFirstDay || tarih >= kOleLastDay + 1)
        throw MethodError("Geçersiz tarih: " + Utf8(QString::number(tarih, 'g', 15)) +
                          " (01.01.1900 ile 31.12.9999 arasında bir gün olmalı)");
    return DateFromOle(tarih);
}

DayRange CalendarDays(double tarih1, double tarih2)
{
    DayRange r;
    r.first = CalendarDay(tarih1);
    r.last = CalendarDay(tarih2);
    if (r.first > r.last)
        throw MethodError("Başlangıç tarihi (" + Utf8(r.first.toString(QStringLiteral("dd.MM.yyyy"))) +
                          ") bitiş tarihinden (" + Utf8(r.last.toString(QStringLiteral("dd.MM.yyyy"))) +
                          ") sonra olamaz");
    // The day after the range; past the calendar's end every stored text
    // compares below "9999-12-31 99".
    const QDate after = r.last.addDays(1);
    const bool open = after.year() > 9999;
    r.fromUtc = UtcTextFromLocal(QDateTime(r.first, QTime(0, 0)));
    r.toUtc = open ? QStringLiteral("9999-12-31 99") : UtcTextFromLocal(QDateTime(after, QTime(0, 0)));
    r.fromDay = DayText(r.first);
    r.toDay = open ? QStringLiteral("9999-12-31 99") : DayText(after);
    return r;
}

}  // namespace tarsel::server
