/*
 * Runs the opening advert dialog. Ac takes copies of the connection and the session and requests
 * advert 1. REsimGoster fetches one advert on a background task: it opens the connection with
 * retry, reads the count and the advert at index i-1, and decodes its hex picture into an
 * AdvertFetch. A continuation on the user-interface thread applies the result. The fetching_ flag
 * allows one fetch at a time and disables navigation meanwhile. Buttons and keys move within
 * CanGoPrevious/CanGoNext. A click on the picture accepts when AdvertClickable(arama) holds,
 * otherwise it closes.
 */
#include "promo/acilisreklam.h"

#include "promo/promologic.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/gifresim.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace tarsel {

namespace {

// What one background fetch brought; applied by the window if it still exists.
struct AdvertFetch {
    // Kept apart from count, so a count of 0 that was really read differs from one never read, and
    // adet updates even when the advert itself fails.
    bool countRead = false;
    qint32 count = 0;
    // Set only after the title, search text and picture all succeeded; partial results are not
    // shown.
    bool complete = false;
    QString title, arama;
    QImage picture;
};

}  // namespace

Tacilisreklam::Tacilisreklam(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("acilisreklam"));
    setWindowTitle(QString());
    // Width: the 600-pixel image plus 3-pixel margins on each side gives 606.
    setFixedSize(606, 480);
    setFocusPolicy(Qt::StrongFocus);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(3, 3, 3, 3);
    v->setSpacing(2);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont tf = Label1->font();
    tf.setBold(true);
    tf.setPixelSize(16);
    Label1->setFont(tf);
    v->addWidget(Label1);

    cxImage1 = new QLabel(this);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setFixedSize(600, 400);
    cxImage1->setAlignment(Qt::AlignCenter);
    cxImage1->setCursor(Qt::PointingHandCursor);
    cxImage1->setFocusPolicy(Qt::NoFocus);
    // Clicks on the label reach eventFilter, which turns a left release into pictureClicked.
    cxImage1->installEventFilter(this);
    v->addWidget(cxImage1);

    auto *bar = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("◀"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("▶"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    busy = TGifResim::busyIndicator(this);
    busy->setFixedSize(24, 24);
    busy->hide();
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Button1xxx = new QPushButton(QStringLiteral("Kapat"), this);
    Button1xxx->setObjectName(QStringLiteral("Button1xxx"));
    for (QPushButton *b : {Button1, Button2, Button1xxx}) {
        // Without focus on the buttons, keys reach the dialog's keyPressEvent instead of moving
        // focus between buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    bar->addWidget(Button1);
    bar->addWidget(Button2);
    bar->addWidget(busy);
    bar->addWidget(Label2);
    bar->addStretch(1);
    bar->addWidget(Button1xxx);
    v->addLayout(bar);

    connect(Button1, &QPushButton::clicked, this, [this] { Previous(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Next(); });
    connect(Button1xxx, &QPushButton::clicked, this, &QDialog::reject);
}

Tacilisreklam::~Tacilisreklam() = default;

void Tacilisreklam::Ac(QWidget *owner, const DSConnection &c, const TSonucBilgisi &b)
{
    if (owner) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        // Centres the dialog over the owner. Example: owner centre (800,500) and size 606×480 give
        // a top-left of (497,260).
        move(centre - QPoint(width() / 2, height() / 2));
    }
    // The task captures its own shared_ptr to this copy, so the connection stays alive even if the
    // window goes away mid-fetch.
    con_ = std::shared_ptr<DSConnection>(c.CloneDescription());
    Bilgim_ = std::make_shared<TSonucBilgisi>();
    Bilgim_->Kopyala(b);
    // sirasi is 1-based; the server index is sirasi-1.
    sirasi = 1;
    REsimGoster(1);
}

void Tacilisreklam::setCounter() { Label2->setText(QStringLiteral("%1 / %2").arg(sirasi).arg(adet)); }

void Tacilisreklam::REsimGoster(int i)
{
    // Also returns when Ac has not set a connection yet.
    if (fetching_ || !con_) return;  // one fetch at a time on the window's connection
    fetching_ = true;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    busy->GosterAnim();
    auto result = std::make_shared<AdvertFetch>();
    std::shared_ptr<DSConnection> con = con_;
    RunInBackground(
        [con, result, i] {
            // A failed open leaves both flags false; the continuation then only re-enables the
            // controls.
            if (!OpenConnectionWithRetry(*con, true)) return;
            // Closes the connection on every exit from the task, including the throws below.
            struct Closer {
                DSConnection &c;
                ~Closer() { c.Close(); }
            } closer{*con};
            TServerMethods1Client proxy(*con);
            result->count = proxy.AcilisReklamAdet();
            result->countRead = true;
            const TAcilisEkran *e = proxy.AcilisREklamVer(i - 1);
            if (!e) throw std::runtime_error("Reklam bulunamadı");
            result->title = e->Baslik();
            result->arama = e->Arama();
            const QByteArray bytes = HexTextToBytes(e->Resim());
            // An empty picture leaves it null, so the image is cleared. Otherwise the bytes are
            // tried as JPEG, then with format detection; if both fail the task throws.
            if (!bytes.isEmpty() && !result->picture.loadFromData(bytes, "JPEG") &&
                !result->picture.loadFromData(bytes))
                throw std::runtime_error("Reklam resmi okunamadı");
            result->complete = true;
        },
        [this, result] {
            if (result->countRead) adet = result->count;
            if (result->complete) {
                Label1->setText(result->title);
                // Scaled to the 600×400 label, keeping the aspect ratio.
                cxImage1->setPixmap(result->picture.isNull()
                                        ? QPixmap()
                                        : QPixmap::fromImage(result->picture.scaled(
                                              cxImage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
                arama = result->arama;
                setCounter();
            }
            // Reset whether or not the fetch completed, so navigation works again.
            fetching_ = false;
            ++fetchesDone_;
            Button1->setEnabled(true);
            Button2->setEnabled(true);
            busy->GizleDurdur();
            Q_EMIT fetchFinished();
        },
        this);
}

void Tacilisreklam::Previous()
{
    // Refused while fetching, because REsimGoster would return early and sirasi would no longer
    // match the advert shown.
    if (fetching_ || !CanGoPrevious(sirasi)) return;
    --sirasi;
    REsimGoster(sirasi);
    // The counter shows the new number at once, while the fetch is still running.
    setCounter();
}

void Tacilisreklam::Next()
{
    if (fetching_ || !CanGoNext(sirasi, adet)) return;
    ++sirasi;
    REsimGoster(sirasi);
    setCounter();
}

void Tacilisreklam::pictureClicked()
{
    // Any click on a non-clickable advert closes the dialog.
    if (AdvertClickable(arama)) accept();
    else reject();
}

void Tacilisreklam::keyPressEvent(QKeyEvent *event)
{
    switch (AdvertKeyAction(event->key())) {
    case AdvertKey::Previous: Previous(); break;
    case AdvertKey::Next: Next(); break;
    case AdvertKey::Close: reject(); break;
    case AdvertKey::Ignore: break;
    }
    // The base handler is never called, so every key, Escape included, acts only through
    // AdvertKeyAction.
    event->accept();
}

bool Tacilisreklam::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxImage1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        pictureClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarsel
