// Demo documents: price list (XLSX), catalogue and return form (PDF), dealer
// contract (DOCX), campaign pictures (ZIP), shipping information (text).

#include "server/demo/files.h"

#include "server/documents/pdfwriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <stdexcept>

namespace tarsel::server::demo {

// The demo assortment used by the price list and catalogue here, and declared extern in the header
// so other demo data can use it. Rows of the same group sit next to each other, which the
// catalogue's section headings rely on. Fields follow the order of Part: oem, name, finish, brand,
// model, group, unit, then the list price without KDV.
const Part kParts[] = {
    {"0986494524", "FREN BALATASI ÖN TAKIM", "FB-1024", "NOVAFREN", "RENAULT CLIO IV 1.5 DCI", "FREN SİSTEMLERİ", "TAKIM", 1245.00},
    {"0986479C35", "FREN DİSKİ ÖN HAVALI 280 MM", "FD-2280", "NOVAFREN", "FIAT EGEA 1.3 MJET", "FREN SİSTEMLERİ", "ADET", 1890.50},
    {"6Q0698451", "FREN BALATASI ARKA TAKIM", "FB-8451", "NOVAFREN", "VW POLO 1.4", "FREN SİSTEMLERİ", "TAKIM", 980.00},
    {"1109AY", "YAĞ FİLTRESİ", "YF-0110", "FİLTREKS", "PEUGEOT 301 1.6 HDI", "FİLTRELER", "ADET", 189.90},
    {"1444TT", "HAVA FİLTRESİ", "HF-0441", "FİLTREKS", "CITROEN C-ELYSEE 1.6 HDI", "FİLTRELER", "ADET", 264.00},
    {"6447XF", "POLEN FİLTRESİ AKTİF KARBONLU", "PF-0647", "FİLTREKS", "VW PASSAT B8 1.6 TDI", "FİLTRELER", "ADET", 312.75},
    {"1901E5", "YAKIT FİLTRESİ", "MF-1901", "FİLTREKS", "FORD FOCUS III 1.6 TDCI", "FİLTRELER", "ADET", 398.40},
    {"623308700", "DEBRİYAJ SETİ BASKI DİSK RULMAN", "DS-3087", "KORMAX", "FORD FOCUS III 1.6 TDCI", "DEBRİYAJ", "SET", 5840.00},
    {"8200950176", "AMORTİSÖR ÖN SAĞ", "AM-0176", "DURAPART", "RENAULT MEGANE IV 1.5 DCI", "SÜSPANSİYON", "ADET", 2175.00},
    {"1K0407151AC", "SALINCAK ALT SOL", "SL-7151", "DURAPART", "VW GOLF VII 1.6 TDI", "SÜSPANSİYON", "ADET", 1560.25},
    {"7701477028", "TRİGER SETİ DEVİRDAİMLİ", "TS-7028", "KORMAX", "RENAULT CLIO IV 1.5 DCI", "MOTOR PARÇALARI", "SET", 4320.00},
    {"1J0121113", "TERMOSTAT CONTASIYLA", "TR-1113", "KORMAX", "SKODA OCTAVIA 1.6 TDI", "MOTOR PARÇALARI", "ADET", 420.00},
    {"55193806", "BUJİ 4'LÜ TAKIM", "BJ-3806", "ELEKTRA", "FIAT EGEA 1.4 FIRE", "ELEKTRİK", "TAKIM", 640.00},
    {"9673453280", "ŞARJ DİNAMOSU 150A", "SD-3453", "ELEKTRA", "PEUGEOT 3008 1.6 HDI", "ELEKTRİK", "ADET", 7890.00},
    {"H7-12V-55W", "AMPUL H7 12V 55W", "AM-H712", "ELEKTRA", "ÜNİVERSAL", "AYDINLATMA", "ADET", 95.50},
    {"260108955R", "FAR SOL ELEKTRİKLİ", "FR-8955", "ELEKTRA", "RENAULT CLIO IV", "AYDINLATMA", "ADET", 6125.00},
};
// The count is worked out from the array size, so adding or removing a row needs no other change
// here. With the sixteen rows it is 16, and the price list's row loop and autofilter range follow
// it.
const int kPartCount = int(sizeof(kParts) / sizeof(kParts[0]));

namespace {

// Decodes a UTF-8 literal into a QString; every Turkish text in this file goes through it, so
// letters such as İ and Ş come through intact.
QString U(const char *s) { return QString::fromUtf8(s); }

// Reads a whole file into memory, here the archive or workbook a library has just written to disk.
// A file that cannot be opened throws std::runtime_error naming the path; an empty file gives an
// empty array.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("demo file: cannot read " + path.toStdString());
    return f.readAll();
}

// Escapes &, <, > and double quotes, so paragraph text can sit inside WordprocessingML element
// content.
QString XmlEscape(const QString &s) { return s.toHtmlEscaped(); }

}  // namespace

// Minizip writes only to files, so the archive is built in a temporary folder and read back. The
// folder and the file are removed when dir is destroyed at return, which happens after the read.
// Entries keep the order of the vector.
QByteArray MakeZip(const std::vector<std::pair<QString, QByteArray>> &entries)
{
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("zip: no temporary folder");
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("a.zip")));
    // APPEND_STATUS_CREATE makes a new archive at path rather than adding to an existing one.
    zipFile zf = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zf) throw std::runtime_error("zip: cannot create the archive");
    // Taken once, so every entry carries the same modification time.
    const QDateTime now = QDateTime::currentDateTime();
    bool ok = true;
    for (const auto &[name, content] : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_sec = uInt(now.time().second());
        info.tmz_date.tm_min = uInt(now.time().minute());
        info.tmz_date.tm_hour = uInt(now.time().hour());
        info.tmz_date.tm_mday = uInt(now.date().day());
        // The tm-style month counts from zero, so March (3) is stored as 2; day and year go in as
        // Qt gives them.
        info.tmz_date.tm_mon = uInt(now.date().month() - 1);
        info.tmz_date.tm_year = uInt(now.date().year());
        // The name is encoded as UTF-8 to match flag bit 11 set below. Open, write and close form
        // one chain that stops at the first call not returning ZIP_OK; entries are raw-deflated at
        // the best compression level.
        const QByteArray utf8Name = name.toUtf8();
        // Flag bit 11: the name is UTF-8.
        if (zipOpenNewFileInZip4_64(zf, utf8Name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                    0, 1 << 11, 0) != ZIP_OK ||
            zipWriteInFileInZip(zf, content.constData(), unsigned(content.size())) != ZIP_OK ||
            zipCloseFileInZip(zf) != ZIP_OK) {
            // The loop stops on the first failure, but the archive is still closed below, so the
            // handle is released before the exception is thrown.
            ok = false;
            break;
        }
    }
    // zipClose writes the archive's central directory, so the file is a valid archive only after
    // it. A close error and an earlier entry error end in the same exception.
    if (zipClose(zf, nullptr) != ZIP_OK || !ok) throw std::runtime_error("zip: writing the archive failed");
    // Read back while dir still exists.
    return ReadFile(dir.filePath(QStringLiteral("a.zip")));
}

// libxlsxwriter also writes only to a file, so the workbook goes into a temporary folder and is
// read back as bytes. The sheet has a title in row 0, an empty row 1, the headings in row 2 and
// one row per part after that.
QByteArray PriceListXlsx()
{
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("xlsx: no temporary folder");
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fiyat.xlsx")));
    // Given to libxlsxwriter as its scratch folder, so its scratch files also land in the folder
    // removed at return. tmp must stay alive until workbook_close, because options keeps only the
    // pointer.
    const QByteArray tmp = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb) throw std::runtime_error("xlsx: cannot create the workbook");
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Fiyat Listesi");

    // Formats belong to the workbook and are freed by workbook_close, so none is released here.
    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_font_color(title, 0x1F4E79);
    lxw_format *head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_bg_color(head, 0x1F4E79);
    format_set_font_color(head, LXW_COLOR_WHITE);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    format_set_border(money, LXW_BORDER_THIN);
    lxw_format *cell = workbook_add_format(wb);
    format_set_border(cell, LXW_BORDER_THIN);
    // Shows the KDV rate as a whole number, so 20 stays 20 rather than 20.00.
    lxw_format *percent = workbook_add_format(wb);
    format_set_num_format(percent, "0");
    format_set_border(percent, LXW_BORDER_THIN);

    // The title carries the current year, so it changes with each new year.
    const QByteArray heading =
        U("Tarsel Otomotiv %1 Fiyat Listesi (TL)").arg(QDate::currentDate().year()).toUtf8();
    worksheet_write_string(ws, 0, 0, heading.constData(), title);
    const char *const titles[] = {"Stok Kodu", "OEM No", "Ürün Adı", "Marka", "Araç / Model", "Ana Grup",
                                  "Birim", "Liste Fiyatı", "KDV %", "KDV Dahil"};
    // One width per column in character units; titles and widths both have ten entries, which is
    // the loop bound below.
    const double widths[] = {11, 15, 34, 12, 28, 18, 8, 13, 7, 13};
    for (int c = 0; c < 10; ++c) {
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
        worksheet_write_string(ws, 2, lxw_col_t(c), titles[c], head);
    }
    for (int i = 0; i < kPartCount; ++i) {
        const Part &part = kParts[i];
        // Data starts in zero-based row 3, right under the headings, so the first part lands on
        // sheet row 4.
        const lxw_row_t r = lxw_row_t(3 + i);
        // finish goes under the stock code heading, and oem goes under the OEM heading.
        worksheet_write_string(ws, r, 0, part.finish, cell);
        worksheet_write_string(ws, r, 1, part.oem, cell);
        worksheet_write_string(ws, r, 2, part.name, cell);
        worksheet_write_string(ws, r, 3, part.brand, cell);
        worksheet_write_string(ws, r, 4, part.model, cell);
        worksheet_write_string(ws, r, 5, part.group, cell);
        worksheet_write_string(ws, r, 6, part.unit, cell);
        worksheet_write_number(ws, r, 7, part.price, money);
        // Every part carries the same 20 percent rate; the cached total below assumes this rate.
        worksheet_write_number(ws, r, 8, 20, percent);
        // A live formula, with its value cached for readers that do not calculate.
        const QByteArray formula = QStringLiteral("=ROUND(H%1*(1+I%1/100),2)").arg(r + 1).toLatin1();
        // The cached value is the price times 1.20, rounded to cents by working in hundredths. For
        // example, 1890.50 × 120 = 226860, and dividing by 100 gives 2268.60.
        worksheet_write_formula_num(ws, r, 9, formula.constData(), money, std::round(part.price * 120.0) / 100.0);
    }
    // Freezes the title, the blank row and the headings, so they stay visible while scrolling.
    worksheet_freeze_panes(ws, 3, 0);
    // The filter runs from the heading row 2 to row 2 + kPartCount, the last data row (18 with
    // sixteen parts), across columns 0 to 9.
    worksheet_autofilter(ws, 2, 0, lxw_row_t(2 + kPartCount), 9);
    lxw_doc_properties props{};
    // The property fields are plain char pointers, so the literals are cast to fit.
    props.title = const_cast<char *>("Fiyat Listesi");
    props.company = const_cast<char *>("Tarsel Otomotiv");
    workbook_set_properties(wb, &props);
    // Writes the file and frees the workbook with its sheet and formats, so wb must not be used
    // afterwards. A library error becomes a runtime_error carrying the library's message.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) throw std::runtime_error(std::string("xlsx: ") + lxw_strerror(err));
    return ReadFile(dir.filePath(QStringLiteral("fiyat.xlsx")));
}

// Without a QGuiApplication no text can be drawn, so an empty array is returned instead of a PDF.
QByteArray CataloguePdf()
{
    if (!CanDrawText()) return {};
    PdfReport doc;
    doc.setOrientation(PdfReport::Orientation::Landscape);
    doc.setTitle(U("Ürün Kataloğu"));
    doc.setSubtitle(U("%1 yılı, fiyatlar KDV hariç TL").arg(QDate::currentDate().year()));
    doc.setIssuer(U("Tarsel Otomotiv San. ve Tic. A.Ş."),
                  {U("İkitelli OSB Mah. Parçacılar Sitesi 4. Blok No:18 Başakşehir / İstanbul"),
                   U("Tel: 0212 444 18 27  ·  www.tarselotomotiv.com.tr")});
    // Each column is a heading with a width factor; the unit column is centred and the price
    // column right-aligned.
    doc.setColumns({{U("OEM No"), 1.3},
                    {U("Ürün Adı"), 3},
                    {U("Stok Kodu"), 1.1},
                    {U("Marka"), 1.2},
                    {U("Araç / Model"), 2.6},
                    {U("Birim"), 0.8, Qt::AlignHCenter},
                    {U("Liste Fiyatı"), 1.2, Qt::AlignRight}});
    // Starts empty, so the first part always opens a section.
    QString group;
    for (int i = 0; i < kPartCount; ++i) {
        const Part &p = kParts[i];
        // A section row is added whenever the group differs from the previous row's. A group split
        // over rows that are not adjacent would get two headings. In the current order the three
        // brake parts share one heading, and the fourth part opens the filters section.
        if (U(p.group) != group) {
            group = U(p.group);
            doc.addSectionRow(group);
        }
        // The cell order follows setColumns: OEM number, name, finish, brand, model, unit, then
        // the price formatted by FormatMoneyTr.
        doc.addRow({U(p.oem), U(p.name), U(p.finish), U(p.brand), U(p.model), U(p.unit), FormatMoneyTr(p.price)});
    }
    doc.addNote(U("Fiyatlar bilgi amaçlıdır; geçerli fiyat ve iskontolar sipariş anında B2B programında görünür. "
                  "Stok durumu için ürün satırındaki durum simgesine bakınız."));
    doc.setFooter(U("Tarsel Otomotiv · Ürün Kataloğu"));
    return doc.render();
}

// Builds a blank form for printing: labelled fields with dotted lines, then an empty item table,
// then the conditions as notes. It is also empty without text drawing.
QByteArray ReturnFormPdf()
{
    if (!CanDrawText()) return {};
    PdfReport doc;
    doc.setTitle(U("İade ve Garanti Formu"));
    doc.setSubtitle(U("Form No: İGF-01 / Revizyon 3"));
    doc.setIssuer(U("Tarsel Otomotiv San. ve Tic. A.Ş."),
                  {U("Satış Sonrası Hizmetler · iade@tarselotomotiv.com.tr")});
    // Every label gets the same dotted line as its value, a space to fill in by hand.
    for (const char *f : {"Firma Ünvanı", "Cari Kodu", "Yetkili", "Telefon", "Fatura No", "Fatura Tarihi",
                          "İade Nedeni", "Araç Plakası / Km"})
        doc.addField(U(f), U("...................................."));
    // Five columns for the returned items; the table below always has eight numbered rows.
    doc.setColumns({{U("Sıra"), 0.6, Qt::AlignHCenter},
                    {U("Stok Kodu / OEM No"), 2},
                    {U("Ürün Adı"), 3},
                    {U("Miktar"), 1, Qt::AlignRight},
                    {U("Açıklama"), 3}});
    // Rows two lines high, room to write by hand.
    for (int i = 1; i <= 8; ++i) doc.addRow({QString::number(i), QString(), QString(), QString(), QStringLiteral("\n")});
    doc.addNote(U("1. İade edilecek ürünler orijinal ambalajında, faturası ile birlikte 15 gün içinde gönderilmelidir."));
    doc.addNote(U("2. Montajı yapılmış ürünlerde garanti değerlendirmesi üretici raporuna göre yapılır."));
    doc.addNote(U("3. Kargo ücreti, hatalı gönderimler dışında alıcıya aittir."));
    // The leading newline leaves an empty line above the signature and date line.
    doc.addNote(U("\nİmza / Kaşe: ........................................        Tarih: ..../..../........"));
    doc.setFooter(U("Tarsel Otomotiv · İade ve Garanti Formu"));
    return doc.render();
}

// Builds a minimal DOCX package by hand. The paragraphs are turned into WordprocessingML, then
// four package parts are zipped with MakeZip; only the parts named in the content types and
// relationships are written.
QByteArray DealerContractDocx()
{
    const QStringList paragraphs = {
        U("Bu sözleşme, Tarsel Otomotiv San. ve Tic. A.Ş. (bundan sonra \"Tarsel\") ile bayi arasında, B2B sipariş "
          "sisteminin kullanımı ve ticari çalışma koşullarını düzenlemek amacıyla yapılmıştır."),
        U("Madde 1 – Sipariş: Bayi, siparişlerini Tarsel B2B programı üzerinden verir. Saat 16:00'ya kadar onaylanan "
          "siparişler aynı gün sevk edilir."),
        U("Madde 2 – Fiyat ve İskonto: Fiyatlar programda gösterilen liste fiyatlarıdır; bayiye özel iskonto oranları "
          "cari kartında tanımlıdır. Kampanyalı ürünlerde kampanya koşulları geçerlidir."),
        U("Madde 3 – Ödeme: Ödemeler cari hesabın vade gününe göre nakit, çek, havale/EFT veya sanal POS üzerinden "
          "kredi kartı ile yapılır. Vadesi geçen bakiyelerde yeni sipariş onayı bekletilebilir."),
        U("Madde 4 – İade: İade ve garanti talepleri İade ve Garanti Formu ile 15 gün içinde bildirilir."),
        U("Madde 5 – Gizlilik: Bayiye verilen kullanıcı adı ve şifre kişiye özeldir; değişiklik talepleri programdaki "
          "\"Şifre Değiştirme İsteği\" ile yapılır."),
    };
    QString body;
    // Appends one paragraph to body, with optional centring and optional bold. The size is in
    // half-points, so 32 gives 16 pt and 22 gives 11 pt. The text is escaped and marked
    // space-preserving, so runs of spaces are kept.
    auto para = [&](const QString &text, bool bold, int halfPoints, bool center) {
        body += QStringLiteral("<w:p>");
        if (center) body += QStringLiteral("<w:pPr><w:jc w:val=\"center\"/></w:pPr>");
        body += QStringLiteral("<w:r><w:rPr>");
        if (bold) body += QStringLiteral("<w:b/>");
        body += QStringLiteral("<w:sz w:val=\"%1\"/></w:rPr><w:t xml:space=\"preserve\">%2</w:t></w:r></w:p>")
                    .arg(halfPoints)
                    .arg(XmlEscape(text));
    };
    para(U("BAYİ ÇALIŞMA SÖZLEŞMESİ"), true, 32, true);
    // An empty paragraph serves as a blank line.
    para(QString(), false, 22, false);
    for (const QString &p : paragraphs) para(p, false, 22, false);
    para(QString(), false, 22, false);
    // The long run of spaces pushes the second signature label to the right; the spaces are kept
    // only because of xml:space="preserve".
    para(U("Tarsel Otomotiv San. ve Tic. A.Ş.                                        Bayi (Kaşe / İmza)"), true, 22,
         false);

    // Declares the defaults for .rels and .xml files and overrides for the two main parts. The
    // PartName values must match the entry names passed to MakeZip below.
    const QByteArray contentTypes =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
        R"(</Types>)";
    // The package relationships point to the main document and the core properties; readers find
    // word/document.xml through these.
    const QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
        R"(</Relationships>)";
    // The creation time is in UTC and ISO 8601 form, as the W3CDTF type expects.
    const QByteArray core =
        (U(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
           R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" )"
           R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
           R"(<dc:title>Bayi Çalışma Sözleşmesi</dc:title><dc:creator>Tarsel Otomotiv</dc:creator>)"
           R"(<dcterms:created xsi:type="dcterms:W3CDTF">%1</dcterms:created>)"
           R"(</cp:coreProperties>)")
             .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)))
            .toUtf8();
    // Wraps the paragraphs in the document element and ends the body with the section properties
    // for page size and margins.
    const QByteArray document =
        (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)") +
         body +
         QStringLiteral(R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
                        R"(<w:pgMar w:top="1417" w:right="1417" w:bottom="1417" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/>)"
                        R"(</w:sectPr></w:body></w:document>)"))
            .toUtf8();
    // [Content_Types].xml is written first, since the entries keep the vector's order.
    return MakeZip({{QStringLiteral("[Content_Types].xml"), contentTypes},
                    {QStringLiteral("_rels/.rels"), rels},
                    {QStringLiteral("docProps/core.xml"), core},
                    {QStringLiteral("word/document.xml"), document}});
}

// Bundles two JPEG pictures, the logo PNG and a readme text. The names contain Turkish letters,
// which MakeZip marks as UTF-8.
QByteArray CampaignPicturesZip()
{
    return MakeZip({{U("fren_kampanyası_afiş.jpg"), PosterJpeg()},
                    {U("yeni_ürünler.jpg"), AdvertJpeg(1, U("Yeni Gelen Ürünler"), U("Bu ay 140 yeni ürün"), QString())},
                    {U("tarsel_logo.png"), LogoPng()},
                    {U("OKUBENİ.txt"),
                     U("Kampanya görsellerini vitrininizde ve sosyal medya hesaplarınızda kullanabilirsiniz.\r\n"
                       "Görsellerin değiştirilmeden kullanılması rica olunur.\r\n")
                         .toUtf8()}});
}

QByteArray ShippingInfoText()
{
    // UTF-8 with a byte order mark, Windows line ends: opens right in Notepad.
    const QString text =
        U("TARSEL OTOMOTİV – DEPO VE SEVKİYAT BİLGİLERİ\r\n"
          "============================================\r\n\r\n"
          "Merkez Depo : İkitelli OSB Mah. Parçacılar Sitesi 4. Blok No:18 Başakşehir / İstanbul\r\n"
          "Ankara Depo : Ostim OSB 1203. Cad. No:41 Yenimahalle / Ankara\r\n\r\n"
          "Sevkiyat saatleri\r\n"
          "  Hafta içi 08:30 – 18:00, Cumartesi 09:00 – 14:00\r\n"
          "  16:00'ya kadar onaylanan siparişler aynı gün kargoya verilir.\r\n\r\n"
          "Anlaşmalı kargo ve ambarlar\r\n"
          "  - Yurtiçi, Aras ve MNG kargo (desi hesabı kargo firmasının tarifesine göre)\r\n"
          "  - Anadolu yakası ve Trakya için kendi araçlarımızla dağıtım (Salı ve Perşembe)\r\n\r\n"
          "İletişim: 0212 444 18 27 · sevkiyat@tarselotomotiv.com.tr\r\n");
    // The byte order mark is added as raw bytes in front of the UTF-8 encoded text.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace tarsel::server::demo
