// Rules of the customer console that need no window: the search text, the
// count captions, the report requests and files and the customer card.

#include "history/consolelogic.h"
#include "remote/baglantiu.h"
#include "wire/datatable.h"

#include <gtest/gtest.h>

using namespace tarsel;

// ------------------------------------------------------------ console

TEST(Console, SearchTextCountsAndReportFiles)
{
    EXPECT_EQ(CustomerSearchText(QStringLiteral("  ızmır oto\t")), QStringLiteral("izmir oto"));
    EXPECT_EQ(CustomerSearchText(QStringLiteral("IŞIK")), QStringLiteral("IŞIK"));
    EXPECT_EQ(CustomerSearchText(QString()), QString());
    EXPECT_EQ(BasketCountCaption(0), QString());
    EXPECT_EQ(BasketCountCaption(-2), QString());
    EXPECT_EQ(BasketCountCaption(4), QStringLiteral("4"));
    EXPECT_EQ(StateCountCaption(0), QStringLiteral("0"));
    EXPECT_EQ(ReportFilePath(QStringLiteral("/d"), 6, 1234), QStringLiteral("/d/rapor1240.pdf"));
    EXPECT_EQ(ReportFilePath(QStringLiteral("/d"), 6, 0), QStringLiteral("/d/rapor6.pdf"));
    EXPECT_EQ(DayNumber(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DayNumber(QDate(2024, 1, 1)), 45292.0);
}

TEST(Console, ReportPlans)
{
    TSonucBilgisi session;
    session.setCARINO(555);
    session.setADI(QStringLiteral("SATIS"));
    session.setMusteriTipi(1);
    const ReportPlan ozet = PlanReport(ConsoleReport::CariOzeti, true, 1234, QStringLiteral("Ayşe"), session);
    EXPECT_TRUE(ozet.allowed);
    EXPECT_FALSE(ozet.twoDates);
    EXPECT_EQ(ozet.raporno, 6);
    EXPECT_EQ(ozet.carino, 1234);
    EXPECT_EQ(ozet.saticiadi, QStringLiteral("Ayşe"));
    EXPECT_FALSE(PlanReport(ConsoleReport::CariOzeti, true, 0, {}, session).allowed);
    EXPECT_FALSE(PlanReport(ConsoleReport::CariOzeti, false, 5, {}, session).allowed);

    const ReportPlan tablo = PlanReport(ConsoleReport::AlisSatisTablosu, true, 1234, QStringLiteral("Ayşe"), session);
    EXPECT_TRUE(tablo.allowed);
    EXPECT_TRUE(tablo.twoDates);
    EXPECT_EQ(tablo.raporno, 7);
    EXPECT_EQ(tablo.carino, 555);  // the session's account, not the row's
    EXPECT_FALSE(PlanReport(ConsoleReport::AlisSatisTablosu, false, 0, {}, session).allowed);

    const ReportPlan vade = PlanReport(ConsoleReport::TopluAlacakVadeleri, false, 0, {}, session);
    EXPECT_TRUE(vade.allowed);
    EXPECT_EQ(vade.raporno, 6);
    EXPECT_EQ(vade.carino, 0);
    EXPECT_EQ(vade.saticiadi, QStringLiteral("SATIS"));
    session.setMusteriTipi(2);
    EXPECT_EQ(PlanReport(ConsoleReport::TopluAlacakVadeleri, false, 0, {}, session).saticiadi, QStringLiteral("."));
}

TEST(Console, CardTexts)
{
    DataTable t;
    for (const char *c : {"CARIKOD", "CARIADI", "ILCE", "IL", "VERGIDAIRESI", "VERGINO", "DURUM"})
        t.addColumn(QLatin1String(c), FieldType::String);
    t.addColumn(QStringLiteral("TLBAKIYE"), FieldType::Float64);
    t.addColumn(QStringLiteral("INDIRIM"), FieldType::Float64);
    t.appendRow({"120.01.001", "ÖZKAN OTO", "Kadıköy", "İstanbul", "Kadıköy", "123", "Borçlu", 18450.75, 5.0});
    const CustomerCard c = CardFromRow(t, 0, QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(c.ilce, QStringLiteral("Kadıköy/İstanbul"));
    EXPECT_EQ(c.vergi, QStringLiteral("Kadıköy/123"));
    EXPECT_EQ(c.bakiye, QStringLiteral("18.450,75 Borçlu"));
    EXPECT_EQ(c.indirim, QStringLiteral("5"));
}
