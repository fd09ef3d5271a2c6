/*
 * Fills a DialogContent from one table row. The basket reads STOKNO, STOKADI, BIRIMFIYAT,
 * INDIRIMORANI1 to 4 and MIKTAR; the other three sources read STOK_STOKNO, ADI, FIYAT and IND1 to
 * 4. The fields common to all sources are read first, and the switch then fills the rest and picks
 * the captions from the campaign flag K. Editing follows sales-staff status; the rate boxes are
 * shown to staff in every source except Campaign.
 */
#include "catalogue/dialogcontent.h"

#include "util/usertype.h"
#include "wire/datatable.h"

#include <cmath>
#include <optional>

namespace tarsel {

namespace {

// Returns nullopt when the column is missing or empty, so callers can tell an absent flag from 0;
// a stored 0.6 rounds to 1 and counts as a campaign.
std::optional<int> CampaignFlag(const DataTable &t, std::size_t row)
{
    const DataColumn *k = t.column(QStringLiteral("K"));
    if (!k || k->isNull(row)) return std::nullopt;
    return int(std::lround(k->numberAt(row)));
}

// The four rates come from the prefix plus 1 to 4; "IND", for example, reads IND1 to IND4.
DiscountRates Rates(const DataTable &t, std::size_t row, const QString &prefix)
{
    DiscountRates r{};
    for (int i = 0; i < 4; ++i) r[std::size_t(i)] = t.number(row, prefix + QString::number(i + 1));
    return r;
}

}  // namespace

DialogContent DialogContentFor(DialogSource source, const DataTable &t, std::size_t row, int userType)
{
    DialogContent c;
    const bool staff = IsSalesStaff(userType);
    c.editable = staff;
    c.barkod = t.text(row, QStringLiteral("BARKOD"));
    c.finishkod = t.text(row, QStringLiteral("FINISHKOD"));
    c.marka = t.text(row, QStringLiteral("MARKA"));
    c.model = t.text(row, QStringLiteral("MODEL"));
    c.vatRate = t.number(row, QStringLiteral("KDV"));
    const QString discountText = t.text(row, QStringLiteral("INDIRIMYAZI"));
    const QString campaignDiscount = QStringLiteral("Kampanyalı ") + discountText;

    switch (source) {
    case DialogSource::StockList: {
        c.stokno = t.int32(row, QStringLiteral("STOK_STOKNO"));
        c.adi = t.text(row, QStringLiteral("ADI"));
        c.rateBoxesShown = staff;
        const std::optional<int> k = CampaignFlag(t, row);
        // K of 0 loads price and rates under the plain discount caption; K above 0 also sets the
        // campaign captions. An absent or negative K skips the whole block.
        if (k && *k >= 0) {
            c.rates = Rates(t, row, QStringLiteral("IND"));
            c.price = t.number(row, QStringLiteral("FIYAT"));
            if (*k > 0) {
                c.priceCaption = kCampaignPriceCaption;
                c.discountCaption = campaignDiscount;
            } else {
                c.discountCaption = QStringLiteral("İndirim: %") + discountText;
            }
        }
        break;
    }
    case DialogSource::NewItems: {
        c.stokno = t.int32(row, QStringLiteral("STOK_STOKNO"));
        c.adi = t.text(row, QStringLiteral("ADI"));
        c.rateBoxesShown = staff;
        // Unlike the stock list, price and rates are always read here; the flag only picks the
        // captions. A missing or non-positive K gets the discount caption spaced "İndirim:  % ".
        c.rates = Rates(t, row, QStringLiteral("IND"));
        c.price = t.number(row, QStringLiteral("FIYAT"));
        const std::optional<int> k = CampaignFlag(t, row);
        if (k && *k > 0) {
            c.priceCaption = kCampaignPriceCaption;
            c.discountCaption = campaignDiscount;
        } else {
            c.discountCaption = QStringLiteral("İndirim:  % ") + discountText;
        }
        break;
    }
    case DialogSource::Campaign:
        c.stokno = t.int32(row, QStringLiteral("STOK_STOKNO"));
        c.adi = t.text(row, QStringLiteral("ADI"));
        c.rateBoxesShown = false;  // editable for sales staff, but not shown
        c.rates = Rates(t, row, QStringLiteral("IND"));
        c.price = t.number(row, QStringLiteral("FIYAT"));
        c.priceCaption = kCampaignPriceCaption;
        c.discountCaption = campaignDiscount;
        break;
    case DialogSource::BasketLine:
        c.stokno = t.int32(row, QStringLiteral("STOKNO"));
        c.adi = t.text(row, QStringLiteral("STOKADI"));
        c.rateBoxesShown = staff;
        c.rates = Rates(t, row, QStringLiteral("INDIRIMORANI"));
        c.price = t.number(row, QStringLiteral("BIRIMFIYAT"));
        // Rounded half away from zero, so a MIKTAR of 2.5 becomes 3. The basket keeps the default
        // captions.
        c.quantity = int(std::lround(t.number(row, QStringLiteral("MIKTAR"))));
        break;
    }
    return c;
}

}  // namespace tarsel
