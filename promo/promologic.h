#pragma once
// The rules of the promotion screens, free of windows: badge captions, the
// advert click targets and navigation, pictures written as hexadecimal text,
// document icons, download progress and safe document names, the mail body,
// the checks of the account request window, and the coalescing of server
// notifications.

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarsel {

// ---- badges ----

// The account balance as a badge count: up to 15 significant digits, the
// locale's decimal separator, no grouping, no exponent for balances below
// 10^15; -0 and values that round to 0 give "0" ("18450,75", "-250,75").
QString BalanceBadgeCount(double balance, const QLocale &locale = QLocale());
// "18450,75=Bakiyeler".
QString BalanceBadgeCaption(double balance, const QLocale &locale = QLocale());

// Captions written by the badge fetch, from one row of BalonGetir.
struct BadgeRow {
    qint32 basketLines = 0;
    qint32 newItems = 0;
    qint32 campaignItems = 0;
    qint32 announcements = 0;  // not shown
    double balance = 0;
};
struct BadgeCaptions {
    QString basket, newItems, campaign, balance;
};
BadgeCaptions CaptionsForBadgeRow(const BadgeRow &row, const QLocale &locale = QLocale());

inline const QString kBasketBadgeTitle = QStringLiteral("Sepet");
inline const QString kNewItemsBadgeTitle = QStringLiteral("Yeni Stoklar");
inline const QString kCampaignBadgeTitle = QStringLiteral("Kampanyalı");
inline const QString kBalanceBadgeTitle = QStringLiteral("Bakiyeler");
inline const QString kAnnouncementsBadgeTitle = QStringLiteral("Duyurular");
inline const QString kDocumentsBadgeTitle = QStringLiteral("Dosyalar");

// ---- adverts ----

inline const QString kCampaignTarget = QStringLiteral("#KAMPANYA#");
inline const QString kNewItemsTarget = QStringLiteral("#YENİ#");

enum class AdvertAction { None, ShowCampaign, ShowNewItems, Search };

// What a click on an advert with this search text does. Exact comparison;
// a blank text does nothing, and so does "#KAMPANYA#" for a user without
// the campaign tab.
AdvertAction AdvertActionFor(const QString &arama, bool campaignTabVisible = true);
// A blank search text makes the advert not clickable.
bool AdvertClickable(const QString &arama);

// Navigation of the advert window (1-based position, count as last known).
inline bool CanGoPrevious(int position) { return position > 1; }
inline bool CanGoNext(int position, int count) { return position < count; }

enum class AdvertKey { Previous, Next, Close, Ignore };
// Left and Right move; a modifier key alone does nothing; any other key closes.
AdvertKey AdvertKeyAction(int qtKey);

// A picture written as hexadecimal text: two digits a byte, a last single
// digit gives one byte. Anything else than 0-9, a-f, A-F throws.
struct HexTextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
QByteArray HexTextToBytes(const QString &text);

// ---- documents ----

// Icon index by the extension of the file name part (0 generic, 1 database,
// 2 picture, 3 word processor, 4 PDF, 5 presentation, 6 spreadsheet).
int DocumentIconIndex(const QString &path);
inline constexpr int kDocumentIconCount = 7;

// Progress in percent after `received` of `size` bytes: the remainder
// dropped, never above 100; 0 when size is 0 or below.
int DownloadProgress(qint64 received, qint64 size);
// Progress after each chunk when `size` bytes arrive in chunks of `chunk`.
std::vector<int> ProgressSequence(qint64 size, qint64 chunk = 1024);

// The name a document is saved under: the last path component of the name
// the server gave ("/" and "\" both separate), characters that are invalid in
// file names replaced by "_", blanks and dots trimmed at the ends; "belge"
// when nothing usable is left.
QString SafeDocumentName(const QString &serverName);
inline const QString kFallbackDocumentName = QStringLiteral("belge");
// Types that are programs or scripts: never started, their folder is opened.
bool IsExecutableDocument(const QString &fileName);

// ---- mail form ----

// The body's lines as delimited text: joined with ","; a line with a blank,
// a control character, a double quote or a comma between double quotes with
// its quotes doubled. One trailing empty line is dropped (the editor's last
// line break); a body of exactly one empty line gives "\"\"".
QString MailBodyDelimited(const QString &body);
QString DelimitedLines(const QStringList &lines);

inline const QString kMailSubjectMissing = QStringLiteral("Lütfen Başlık Giriniz !");
inline const QString kMailBodyMissing = QStringLiteral("Lütfen Konu Giriniz !");
inline const QString kMailSent = QStringLiteral("Mail Gönderildi !");
inline const QString kMailFailed = QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !");

enum class MailInputProblem { None, Subject, Body };
MailInputProblem CheckMailInput(const QString &subject, const QString &body);

}  // namespace tarsel

namespace tarsel {

// Server notifications and the refresh they start. A notification that
// arrives while a refresh runs is kept as one pending refresh, however many
// arrive; the refresh that ends starts it. A notification with a spread
// window (many clients are connected) waits a random part of it first;
// notifications during that wait are covered by the one refresh that follows.
class RefreshGate {
public:
    enum class Start {
        Now,    // run the refresh now
        Later,  // wait (a random part of the spread window), then call due()
        No,     // covered by a refresh that runs or waits
    };
    // A notification arrived, with the server's spread window in milliseconds.
    Start notify(int spreadMs = 0)
    {
        if (running_) {
            pending_ = true;
            return Start::No;
        }
        if (waiting_) return Start::No;
        if (spreadMs > 0) {
            waiting_ = true;
            return Start::Later;
        }
        running_ = true;
        return Start::Now;
    }
    // The wait is over: the refresh starts now.
    void due()
    {
        waiting_ = false;
        running_ = true;
    }
    // The running refresh ended: true when the pending one starts now
    // (the gate stays running).
    bool finish()
    {
        if (pending_) {
            pending_ = false;
            return true;
        }
        running_ = false;
        return false;
    }
    bool running() const { return running_; }
    bool pending() const { return pending_; }
    bool waiting() const { return waiting_; }

private:
    bool running_ = false;
    bool pending_ = false;
    bool waiting_ = false;
};

// The moment within a spread window at which this client refreshes: a
// uniformly drawn 0..spreadMs (0 for no window); `draw` gives a random
// number below its argument.
int SpreadDelayMs(int spreadMs, const std::function<int(int bound)> &draw);

}  // namespace tarsel
