/*
 * Converts values between their stored and client forms: money rounded to cents, OLE day numbers
 * (whole days since kOleEpoch, with the fraction as the time of day), fixed-width UTC texts and
 * local QDateTime. CalendarDay and CalendarDays check client day numbers and turn a pair into a
 * DayRange of half-open bounds for queries. The caller functions load a users row through LoadUser
 * and refuse a missing or inactive user. The account checks let staff reach any account and
 * everyone else only their own carino.
 */
#include "server/methods/support.h"

#include "remote/baglantiu.h"
#include "server/db/columns.h"
#include "server/db/pool.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace tarsel::server {

namespace {

// Day 0 of OLE numbers: 1.0 is the next day, and 2.5 is noon two days after it.
const QDate kOleEpoch(1899, 12, 30);

std::string Utf8(const QString &s) { return s.toStdString(); }

}  // namespace

// ---- values ------------------------------------------------------------------

QString Text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// llround rounds halves away from zero, so 2.5 becomes 250 cents and -2.5 becomes -250.
qint64 ToCents(const QVariant &v) { return qint64(std::llround(v.toDouble() * 100.0)); }

double Cents(double v) { return std::round(v * 100.0) / 100.0; }

// ---- dates -------------------------------------------------------------------

double OleFromDateTime(const QDateTime &local)
{
    // An invalid time gives 0, the same number as midnight of the epoch.
    if (!local.isValid()) return 0;
    // For a time two days after the epoch at 18:00, days is 2 and the fraction is 64800000 /
    // 86400000 = 0.75, giving 2.75.
    const double days = double(kOleEpoch.daysTo(local.date()));
    return days + local.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DateTimeFromOle(double day)
{
    if (!std::isfinite(day)) return {};
    // floor keeps the fraction in [0, 1), so 2.75 gives day 2 and 64800000 ms, which is 18:00.
    const double whole = std::floor(day);
    qint64 msecs = qint64(std::llround((day - whole) * 86400000.0));
    QDate date = kOleEpoch.addDays(qint64(whole));
    // A fraction such as 0.9999999999 rounds to 86400000 ms, which QTime cannot hold, so it
    // becomes midnight of the following day.
    if (msecs >= 86400000) {  // rounded up to the next midnight
        msecs = 0;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QDate DateFromOle(double day)
{
    // Drops the time of day: any number in [2, 3) gives the same date as 2.
    if (!std::isfinite(day)) return {};
    return kOleEpoch.addDays(qint64(std::floor(day)));
}

namespace {

// The number written with `len` digits at `pos`, -1 when they are not all digits.
int Digits(QStringView s, qsizetype pos, int len)
{
    // The caller must keep pos + len within s, because there is no bounds check here. With at most
    // four digits, v cannot overflow.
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
    // The size check comes before indexing s[4] and s[7].
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-') return {};
    const int y = Digits(s, 0, 4), m = Digits(s, 5, 2), d = Digits(s, 8, 2);
    if (y < 0 || m < 0 || d < 0) return {};
    // Numbers that are digits but not a real day, such as month 13, give an invalid QDate, which
    // the callers test.
    return QDate(y, m, d);
}

}  // namespace

QDateTime LocalFromUtcText(const QString &text)
{
    // Accepts "YYYY-MM-DD" alone, or followed by a blank or 'T' and "HH:MM:SS". Anything after the
    // 19th character is ignored, and lengths 11 to 18 are refused.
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
    // The text is read as UTC and returned in local time.
    return QDateTime(day, time, QTimeZone::utc()).toLocalTime();
}

QDate DateFromDayText(const QString &text)
{
    const QStringView s = QStringView(text).trimmed();
    return s.size() == 10 ? ParseDay(s) : QDate();
}

QString UtcTextFromLocal(const QDateTime &local)
{
    // The fixed-width form makes text comparison follow time order, which the DayRange bounds rely
    // on.
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString NowUtcText() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString DayText(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// A text of up to 10 characters is read as an ISO date. A longer one is tried in the stored
// format, then as ISO. A text that fails to parse gives a null cell rather than an error.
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
    // The upper test "< kOleLastDay + 1" lets any fraction of the last day pass, while the
    // whole-day check uses DateFromOle's floor.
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
    // Equal days are allowed and give a one-day range.
    if (r.first > r.last)
        throw MethodError("Başlangıç tarihi (" + Utf8(r.first.toString(QStringLiteral("dd.MM.yyyy"))) +
                          ") bitiş tarihinden (" + Utf8(r.last.toString(QStringLiteral("dd.MM.yyyy"))) +
                          ") sonra olamaz");
    // The day after the range; past the calendar's end every stored text
    // compares below "9999-12-31 99".
    const QDate after = r.last.addDays(1);
    const bool open = after.year() > 9999;
    // The bounds are half-open: a stored time t is in the range when fromUtc <= t < toUtc. Both
    // bounds are local midnights converted to UTC.
    r.fromUtc = UtcTextFromLocal(QDateTime(r.first, QTime(0, 0)));
    r.toUtc = open ? QStringLiteral("9999-12-31 99") : UtcTextFromLocal(QDateTime(after, QTime(0, 0)));
    r.fromDay = DayText(r.first);
    r.toDay = open ? QStringLiteral("9999-12-31 99") : DayText(after);
    return r;
}

// ---- the caller ----------------------------------------------------------------

namespace {

struct UserRow {
    Caller caller;
    bool active = false;
};

// User `sirano` as the users table has it; false when there is none.
bool LoadUser(Db &db, qint64 sirano, UserRow &row)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT sirano, adi, musteri_tipi, carino, satici_no, aktif "
                                         "FROM users WHERE sirano = ?"),
                          {sirano});
    if (!q.next()) return false;
    const auto [no, adi, tipi, carino, satici, aktif] =
        ColumnIndexes(q, "sirano", "adi", "musteri_tipi", "carino", "satici_no", "aktif");
    Caller &c = row.caller;
    c.sirano = q.value(no).toLongLong();
    c.name = q.value(adi).toString();
    c.type = q.value(tipi).toInt();
    // A null carino becomes 0, and a null satici_no leaves hasSalesperson false with saticiNo 0.
    c.carino = q.value(carino).isNull() ? 0 : q.value(carino).toInt();
    c.hasSalesperson = !q.value(satici).isNull();
    c.saticiNo = c.hasSalesperson ? q.value(satici).toLongLong() : 0;
    // Only aktif exactly 1 counts as active; NULL or any other value does not.
    row.active = q.value(aktif).toInt() == 1;
    return true;
}

}  // namespace

// The checks run in order: missing record, non-positive sirano, unknown user, inactive user. Each
// raises its own message.
Caller ResolveCaller(Db &db, const TSonucBilgisi *record)
{
    if (!record) throw MethodError("Oturum bilgisi gönderilmedi");
    if (record->Sirano() <= 0) throw MethodError("Oturum bilgisinde kullanıcı yok; lütfen yeniden giriş yapın");
    UserRow u;
    if (!LoadUser(db, record->Sirano(), u))
        throw MethodError("Kullanıcı bulunamadı (sıra no " + std::to_string(record->Sirano()) + ")");
    if (!u.active) throw MethodError("Kullanıcı hesabı etkin değil: " + Utf8(u.caller.name));
    return u.caller;
}

Caller RequireUser(Db &db, qint64 sirano, int carino)
{
    UserRow u;
    if (!LoadUser(db, sirano, u)) throw MethodError("Kullanıcı bulunamadı (" + std::to_string(sirano) + ")");
    if (!u.active) throw MethodError("Kullanıcı etkin değil: " + Utf8(u.caller.name));
    // Staff may act on any account; other users only on the carino stored in their users row.
    if (!u.caller.isStaff() && u.caller.carino != carino) throw MethodError("Bu cari hesapta işlem yetkiniz yok");
    return u.caller;
}

void CheckAccountExists(Db &db, int carino)
{
    if (carino <= 0) throw MethodError("Cari hesap seçilmedi");
    // A result that is not valid counts as no such customers row.
    if (!db.scalar(QStringLiteral("SELECT carino FROM customers WHERE carino = ?"), {carino}).isValid())
        throw MethodError("Cari hesap bulunamadı (cari no " + std::to_string(carino) + ")");
}

void CheckAccountAccess(Db &db, const Caller &caller, int carino)
{
    // Existence is checked first, so an unknown account reports "not found" even to a user who
    // could not reach it anyway.
    CheckAccountExists(db, carino);
    if (!caller.isStaff() && caller.carino != carino)
        throw MethodError("Bu cari hesap için yetkiniz yok (cari no " + std::to_string(carino) + ")");
}

}  // namespace tarsel::server
