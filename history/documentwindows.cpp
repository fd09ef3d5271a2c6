/*
 * Builds two document-detail dialogs. The invoice view has a header strip, a grid over fatura
 * whose footer counts and sums, and a totals box filled from alt; the collection view is a grid
 * over TAH with a PDF button for the card-payment receipt. The helpers give every grid 40-pixel
 * rows and headers with a footer, every value label mouse-selectable text, and every window button
 * one size and no default behaviour. EnIyile reads the tables and sirano once, so it is to be
 * called after they hold the document's data; the labels show only what it read.
 */
#include "history/documentwindows.h"

#include "grid/cellformat.h"
#include "grid/datagrid.h"
#include "history/documentfile.h"
#include "history/historycolumns.h"
#include "history/historylogic.h"
#include "remote/dsconnection.h"
#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "util/messagebox.h"
#include "util/money.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tarsel {

namespace {

GridOptions DocumentGridOptions()
{
    GridOptions o;
    o.rowHeight = 40;
    o.headerHeight = 40;
    o.showFooter = true;
    return o;
}

QLabel *ValueLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

// Each entry of labels points at one of the caller's label fields, filled in the order Toplam,
// İndirim, Ara Toplam, Vergi, Genel Toplam; exactly five entries are read.
QGroupBox *MakeTotalsGroup(QWidget *parent, QLabel **labels[5])
{
    auto *totals = new QGroupBox(QStringLiteral("Tutar"), parent);
    auto *form = new QFormLayout(totals);
    form->setLabelAlignment(Qt::AlignRight);
    const char *names[] = {"aratoplaml", "indiriml", "nettutarl", "vergil", "geneltoplaml"};
    const char *captions[] = {"Toplam:", "İndirim Toplam:", "Ara Toplam:", "Vergi:", "Genel Toplam:"};
    for (int i = 0; i < 5; ++i) {
        QLabel *l = ValueLabel(totals, names[i]);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(130);
        *labels[i] = l;
        // The captions are UTF-8 byte strings with Turkish letters, hence fromUtf8.
        form->addRow(QString::fromUtf8(captions[i]), l);
    }
    // The last label, the grand total, is set in bold.
    QFont bold = (*labels[4])->font();
    bold.setBold(true);
    (*labels[4])->setFont(bold);
    return totals;
}

void AddWindowButtons(QBoxLayout *layout, std::initializer_list<QPushButton *> buttons)
{
    for (QPushButton *b : buttons) {
        b->setMinimumSize(120, 32);
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
}

// ---------------------------------------------------------------- invoice

Tayrinti_fatura::Tayrinti_fatura(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Tayrinti_fatura"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntısı"));
    // Closing only hides the dialog and does not delete it, so its tables and labels stay readable
    // after it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *v = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("Evrak Bilgileri"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *h = new QHBoxLayout(GroupBox1);
    // Each label field is paired with its object name, in the same order as the captions below.
    const std::pair<QLabel **, const char *> header[] = {{&_tarih, "_tarih"},
                                                         {&_evrakcinsi, "_evrakcinsi"},
                                                         {&_saticiadi, "_saticiadi"},
                                                         {&_evrakno, "_evrakno"},
                                                         {&_vadegun, "_vadegun"}};
    const char *captions[] = {"Tarih:", "Evrak Cinsi:", "Temsilci:", "Evrak No:", "Vade (Gün):"};
    for (int i = 0; i < 5; ++i) {
        auto *caption = new QLabel(QString::fromUtf8(captions[i]), GroupBox1);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        h->addWidget(caption);
        *header[i].first = ValueLabel(GroupBox1, header[i].second);
        // The value labels take the spare width, while the bold captions keep their natural size.
        h->addWidget(*header[i].first, 1);
    }
    v->addWidget(GroupBox1);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The columns fill the grid's width; wide text gives way, numbers are
    // never cut.
    GridOptions o = DocumentGridOptions();
    o.autoFitByWeight = true;
    o.weightsKeepContent = true;
    cxGrid1->setOptions(o);
    cxGrid1->setColumns(InvoiceColumns());
    cxGrid1->setFooterSummaries(
        {GridSummary::count(QStringLiteral("OEMNO")), GridSummary::sum(QStringLiteral("STOKHAR_MIKTAR"))});
    // The grid is given the address of the member table, which lives as long as the dialog.
    cxGrid1->setTable(&fatura);
    v->addWidget(cxGrid1, 1);

    auto *bottom = new QHBoxLayout;
    auto *buttons = new QVBoxLayout;
    Kapat = new QPushButton(QStringLiteral("Kapat"), this);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    AddWindowButtons(buttons, {Kapat, Button2});
    buttons->addStretch();
    bottom->addLayout(buttons);
    // The stretch pushes the totals box to the right edge, away from the buttons.
    bottom->addStretch(1);

    QLabel **totals[5] = {&aratoplaml, &indiriml, &nettutarl, &vergil, &geneltoplaml};
    bottom->addWidget(MakeTotalsGroup(this, totals));
    v->addLayout(bottom);

    connect(Kapat, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void Tayrinti_fatura::EnIyile()
{
    // Formats are set before refresh so the grid draws with them, and widths are fitted after it
    // so they suit the new contents; the labels come last.
    SetFloatDisplayFormats(fatura);
    cxGrid1->refresh();
    cxGrid1->fitColumnsByWeight();
    ShowInvoiceHeaderAndTotals();
}

void Tayrinti_fatura::ShowInvoiceHeaderAndTotals()
{
    const QLocale locale;
    auto total = [&](const char *column) {
        const std::size_t rows = alt.rowCount();
        // The totals come from the last row of alt: with 3 rows, row 2's values are shown, and an
        // empty table shows 0 through FormatMoney.
        return FormatMoney(rows ? alt.number(rows - 1, QLatin1String(column)) : 0.0, locale);
    };
    aratoplaml->setText(total("TOPLAM"));
    indiriml->setText(total("TOPLAMINDIRIM"));
    nettutarl->setText(total("MATRAH"));
    vergil->setText(total("KDVTUTAR"));
    geneltoplaml->setText(total("KDVDAHIL"));

    auto header = [&](const char *column) {
        const DataColumn *c = fatura.column(QLatin1String(column));
        const std::size_t rows = fatura.rowCount();
        // The header fields come from the last row of fatura; a missing column or an empty table
        // leaves the label empty.
        return c && rows ? FormatCellText(*c, rows - 1, locale) : QString();
    };
    _tarih->setText(header("STOKHAR_HAREKETTARIHI"));
    _evrakcinsi->setText(header("STOKHAR_HAREKETTIPI2"));
    _saticiadi->setText(header("SATICIADI"));
    _evrakno->setText(header("EVRAKNO"));
    _vadegun->setText(header("STOKHAR_VADE"));
}

void Tayrinti_fatura::Button2Click() { ExportGridWithDialog(cxGrid1); }

// ---------------------------------------------------------------- collection

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget *owner, DSConnection &con) : QDialog(owner), con_(con)
{
    setObjectName(QStringLiteral("Tayrinti_tahsilat"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntı"));
    auto *v = new QVBoxLayout(this);
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    GridOptions o = DocumentGridOptions();
    o.autoFitByWeight = true;
    o.weightsKeepContent = true;
    cxGrid1->setOptions(o);  // the footer row stays empty
    cxGrid1->setColumns(CollectionColumns());
    cxGrid1->setTable(&TAH);
    v->addWidget(cxGrid1, 1);

    auto *buttons = new QHBoxLayout;
    Kapat = new QPushButton(QStringLiteral("Kapat"), this);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    belgeyaz = new QPushButton(QStringLiteral("PDF Al"), this);
    belgeyaz->setObjectName(QStringLiteral("belgeyaz"));
    // Hidden until EnIyile finds a positive sirano.
    belgeyaz->hide();
    AddWindowButtons(buttons, {Kapat, Button2, belgeyaz});
    buttons->addStretch();
    v->addLayout(buttons);

    connect(Kapat, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(belgeyaz, &QPushButton::clicked, this, [this] { belgeyazClick(); });
}

void Tayrinti_tahsilat::EnIyile()
{
    SetFloatDisplayFormats(TAH);
    cxGrid1->refresh();
    // A sirano of 0 or below keeps the PDF button hidden.
    belgeyaz->setVisible(sirano > 0);
}

void Tayrinti_tahsilat::Button2Click() { ExportGridWithDialog(cxGrid1); }

bool Tayrinti_tahsilat::belgeyazClick()
{
    // sirano is copied at click time, and that copy goes into both the file name and the server
    // call.
    const qint32 row = sirano;
    bool written = false;
    // FetchDocumentToFile swallows errors of the call and of the write; only what escapes it, such
    // as a failed Open, reaches ReportingErrors, and written then stays false.
    ReportingErrors([&] {
        written = FetchDocumentToFile(con_, ReceiptFilePath(DocumentsFolderForFiles(), row),
                                      [row](TServerMethods1Client &proxy, qint64 &boy) {
                                          // The announced length is reset before each call.
                                          boy = 0;
                                          return proxy.SAnalPosPdfVer(row, boy);
                                      });
    });
    return written;
}

}  // namespace tarsel
