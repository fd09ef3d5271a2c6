/*
 * Builds the modal dialog that shows the access request web form for this machine in an embedded
 * WebPage, with one centred button below it. RequestPageAddress joins the deployment's web site
 * base, the fixed query and the computer id; the constructor lays out page and button, fixes the
 * size, centres the window on the primary screen and only then starts loading the page.
 */
#include "signin/accessrequestpage.h"

#include "controls/webpage/webpage.h"
#include "util/deployment.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace tarsel {

QString RequestPageAddress(const QString &computerId)
{
    // The computer id is appended as it is, after the other parameters, so it is always the last
    // value of the query.
    return Deployment().webSiteBase + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") + computerId;
}

AccessRequestPage::AccessRequestPage(QWidget *owner, const QString &computerId) : QDialog(owner)
{
    setObjectName(QStringLiteral("istekformu"));
    setWindowTitle(QStringLiteral("Tarsel Otomotiv B2B İstek Formu"));
    setModal(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 6);
    WebBrowser1 = new WebPage(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    lay->addWidget(WebBrowser1, 1);
    auto *row = new QHBoxLayout;
    Kapat = new QPushButton(QStringLiteral("Kapat"), this);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    Kapat->setAutoDefault(false);
    Kapat->setMinimumWidth(120);
    row->addStretch(1);
    row->addWidget(Kapat);
    row->addStretch(1);
    lay->addLayout(row);
    // The button only accepts the dialog; the caller in girisform ends the program after exec
    // whatever the result.
    connect(Kapat, &QPushButton::clicked, this, &QDialog::accept);

    // The size is fixed before centring because the move uses rect(), which must already have its
    // final size.
    setFixedSize(780, 555);
    if (QScreen *s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    WebBrowser1->load(QUrl(RequestPageAddress(computerId)));
}

AccessRequestPage::~AccessRequestPage() = default;

}  // namespace tarsel
