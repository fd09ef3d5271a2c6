/*
 * Finds and renders the program's SVG pictures compiled in as Qt resources. AppIcon and AppPixmap
 * both build their path through AppPicturePath, which registers the resource bundle first, so no
 * picture is opened before registration.
 */
#include "controls/appicons.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-scope function.
static void initAppIconResources() { Q_INIT_RESOURCE(appicons); }

namespace tarsel {

namespace {

void ensureResources()
{
    // The local static's initialiser runs once, so the bundle is registered only on the first
    // lookup.
    static const bool done = [] {
        initAppIconResources();
        return true;
    }();
    Q_UNUSED(done);
}

}  // namespace

QStringList AppPictureNames()
{
    return {QStringLiteral("tarsel-logo"),       QStringLiteral("tarsel-amblem"),   QStringLiteral("giris-arka-plan"),
            QStringLiteral("menu"),
            QStringLiteral("ara"),               QStringLiteral("stok-listesi"),    QStringLiteral("sepet"),
            QStringLiteral("onceki-siparisler"), QStringLiteral("cari-ekstre"),     QStringLiteral("yeni-stoklar"),
            QStringLiteral("kampanyali"),        QStringLiteral("duyurular"),       QStringLiteral("bakiyeler"),
            QStringLiteral("dosyalar"),          QStringLiteral("iletisim"),        QStringLiteral("cari-liste"),
            QStringLiteral("alindi"),            QStringLiteral("onaylandi"),       QStringLiteral("goruldu"),
            QStringLiteral("parcali-hazirlandi"), QStringLiteral("hazirlandi"),     QStringLiteral("sevk-edildi")};
}

QString AppPicturePath(const QString &name)
{
    ensureResources();
    return QStringLiteral(":/tarsel/controls/icons/") + name + QStringLiteral(".svg");
}

QIcon AppIcon(const QString &name) { return QIcon(AppPicturePath(name)); }

QPixmap AppPixmap(const QString &name, const QSize &size, qreal dpr)
{
    QSvgRenderer renderer(AppPicturePath(name));
    // A missing or unreadable drawing, or an empty size, yields a null pixmap.
    if (!renderer.isValid() || size.isEmpty()) return {};
    // Device pixels: 24x24 at dpr 2 gives a 48x48 buffer, painted in logical coordinates.
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QSizeF natural = renderer.defaultSize();
    if (natural.isEmpty()) natural = size;
    // A 100x50 drawing into 24x24 becomes 24x12, placed at y = (24-12)/2 = 6.
    natural.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - natural.width()) / 2.0, (size.height() - natural.height()) / 2.0,
                        natural.width(), natural.height());
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, target);
    return pm;
}

}  // namespace tarsel
