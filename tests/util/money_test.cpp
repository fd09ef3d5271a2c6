// Money rounding, money format and the float display formats of a table.

#include "util/money.h"

#include "wire/datatable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iomanip>
#include <limits>

using namespace tarsel;

namespace {

// Each expected result is compared exactly, not within a tolerance. Several inputs are stored just
// below their half cent, as the comment on 2.675 shows, and must still round up. Others test both
// signs, carries into a new whole number such as 9.995 to 10.0, and sums like 0.1 + 0.2. The last
// two sit just either side of the half in 15 significant digits.
TEST(RoundTo2Decimals, Table)
{
    const struct {
        double in;
        double out;
    } cases[] = {
        {2.675, 2.68},  // 2.67499999999999982236431605997495353221893310546875 in binary
        {1.005, 1.01},  // 1.00499999999999989341858963598497211933135986328125
        {-1.005, -1.01},
        {0.125, 0.13},
        {-0.125, -0.13},
        {2.5, 2.5},
        {1.015, 1.02},
        {8.345, 8.35},
        {0.285, 0.29},
        {1.455, 1.46},
        {-2.675, -2.68},
        {0.004, 0.0},
        {0.005, 0.01},
        {-0.005, -0.01},
        {0.994999, 0.99},
        {0.995, 1.0},
        {9.995, 10.0},
        {99.999, 100.0},
        {1234567.885, 1234567.89},
        {999999999999.995, 1000000000000.0},
        {0.1 + 0.2, 0.3},
        {1.10 * 3, 3.3},
        {19.99 * 0.18, 3.6},       // 3.5982
        {100.0 / 3.0, 33.33},
        {-100.0 / 3.0, -33.33},
        {200.0 / 3.0, 66.67},
        {1e-300, 0.0},
        {5e-3 - 1e-18, 0.01},      // equals 0.005 in 15 significant digits
        {0.00499999999999, 0.0},   // 14 nines: below the half in 15 digits
    };
    // Seventeen digits print the input precisely enough to tell it from its neighbouring doubles
    // when a case fails.
    for (const auto &c : cases) EXPECT_EQ(RoundTo2Decimals(c.in), c.out) << std::setprecision(17) << c.in;
}

TEST(RoundTo2Decimals, NotTheNaiveScaling)
{
    // round(x * 100) / 100 gets these wrong; the decimal-text rounding does not.
    EXPECT_EQ(std::round(1.005 * 100) / 100, 1.0);
    // The line above holds because 1.005 * 100 lands just below 100.5, so std::round goes down;
    // RoundTo2Decimals must still reach 1.01.
    EXPECT_EQ(RoundTo2Decimals(1.005), 1.01);
}

TEST(RoundTo2Decimals, WholeCentsStayExactlyTheSame)
{
    // double(c) / 100.0 is the double nearest to c cents, so rounding a whole-cent value must
    // return exactly that double; steps of 7 cover about 86,000 amounts between -3000.00 and
    // 3000.00.
    for (long long c = -300000; c <= 300000; c += 7) {
        const double v = double(c) / 100.0;
        ASSERT_EQ(RoundTo2Decimals(v), v) << c;
    }
    // The second range sits near 1,234,567,890.00, where doubles are far coarser, and walks 2000
    // consecutive cents.
    for (long long c = 123456789000LL; c < 123456789000LL + 2000; ++c) {
        const double v = double(c) / 100.0;
        ASSERT_EQ(RoundTo2Decimals(v), v) << c;
    }
}

TEST(RoundTo2Decimals, HalfCentsGoAwayFromZero)
{
    for (long long k = 0; k < 200000; k += 3) {
        // For k = 3 this is 35 / 1000 = 0.035, which must round to 0.04, and -0.035 must round to
        // -0.04.
        const double half = (double(k) * 10 + 5) / 1000.0;  // k.5 cents
        const double up = double(k + 1) / 100.0;
        ASSERT_EQ(RoundTo2Decimals(half), up) << k;
        ASSERT_EQ(RoundTo2Decimals(-half), -up) << k;
    }
}

TEST(RoundTo2Decimals, IsIdempotent)
{
    // The odd step 0.37913 gives x irregular fractions; a second rounding must change nothing, and
    // the first may move x by at most half a cent plus 1e-9 of binary error.
    for (double x = -5000.0; x < 5000.0; x += 0.37913) {
        const double once = RoundTo2Decimals(x);
        ASSERT_EQ(RoundTo2Decimals(once), once) << x;
        ASSERT_LE(std::fabs(once - x), 0.005 + 1e-9) << x;
    }
}

TEST(RoundTo2Decimals, HugeValuesStayAsTheyAre)
{
    // Every input must come back unchanged, including 5e13 + 0.0078125, which has more than two
    // decimals, and 9007199254740993.0, which as a literal is already rounded to the nearest
    // double.
    const double cases[] = {1e15, 1e15 + 0.125, -1e15 - 0.25, 123456789012345.67, 9007199254740993.0,
                            1e300, -1e300, std::numeric_limits<double>::max(), 5e13 + 0.0078125};
    for (double v : cases) EXPECT_EQ(RoundTo2Decimals(v), v) << std::setprecision(17) << v;
}

TEST(RoundTo2Decimals, SpecialValues)
{
    EXPECT_TRUE(std::isnan(RoundTo2Decimals(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(RoundTo2Decimals(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(RoundTo2Decimals(-std::numeric_limits<double>::infinity()), -std::numeric_limits<double>::infinity());
    // Zero results are +0 so that they never show as "-0,00".
    for (double v : {0.0, -0.0, -0.004, -1e-12}) {
        EXPECT_EQ(RoundTo2Decimals(v), 0.0);
        // EXPECT_EQ above treats -0.0 and 0.0 as equal; only signbit tells a negative zero apart.
        EXPECT_FALSE(std::signbit(RoundTo2Decimals(v))) << v;
    }
}

TEST(RoundTo2Decimals, IndependentOfTheCLocale)
{
    // A process running under a comma-decimal locale must round the same.
    const char *old = std::setlocale(LC_ALL, nullptr);
    // setlocale may overwrite the string it returned on its next call, so the name is copied
    // before switching; a null result falls back to "C".
    const std::string saved = old ? old : "C";
    // If neither locale is installed, the checks are skipped and the test passes without
    // exercising anything.
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") || std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(RoundTo2Decimals(2.675), 2.68);
        EXPECT_EQ(RoundTo2Decimals(1234.565), 1234.57);
    }
    // Restoring the saved locale keeps later tests in this process under the locale they started
    // with.
    std::setlocale(LC_ALL, saved.c_str());
}

// Each value is rounded to two decimals and shown with the locale's group and decimal separators:
// 999.999 carries to 1.000,00, and -0.001 rounds to zero and shows no minus sign.
TEST(FormatMoney, Table)
{
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const struct {
        double value;
        QLocale locale;
        const char *expected;
    } cases[] = {
        {1234.5, tr, "1.234,50"},
        {0, tr, "0,00"},
        {-1234.5, tr, "-1.234,50"},
        {1234567.891, tr, "1.234.567,89"},
        {2.675, tr, "2,68"},
        {0.5, tr, "0,50"},
        {999.999, tr, "1.000,00"},
        {-0.001, tr, "0,00"},
        {1234.5, us, "1,234.50"},
        {1234.5, QLocale::c(), "1,234.50"},  // grouping even where the locale omits it by default
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatMoney(c.value, c.locale), QString::fromUtf8(c.expected)) << c.value;
}

// Like FormatMoney but with at least two integer digits: 5.5 becomes 05,50 and -5.5 becomes
// -05,50, with the zero after the sign, while 1234.5 keeps its grouping and 9.999 carries to
// 10,00.
TEST(FormatMoneyTwoIntegerDigits, Table)
{
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const struct {
        double value;
        QLocale locale;
        const char *expected;
    } cases[] = {
        {5.5, tr, "05,50"},     {0, tr, "00,00"},           {0.06, tr, "00,06"},     {-5.5, tr, "-05,50"},
        {12.3, tr, "12,30"},    {1234.5, tr, "1.234,50"},   {9.999, tr, "10,00"},    {7016.05, tr, "7.016,05"},
        {5.5, us, "05.50"},     {-0.004, tr, "00,00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatMoneyTwoIntegerDigits(c.value, c.locale), QString::fromUtf8(c.expected)) << c.value;
}

TEST(SetFloatDisplayFormats, OnlyPlainFloatColumns)
{
    DataTable t;
    t.addColumn(QStringLiteral("ADET"), FieldType::Int32);
    t.addColumn(QStringLiteral("ADI"), FieldType::String, 40);
    t.addColumn(QStringLiteral("FIYAT"), FieldType::Float64);
    t.addColumn(QStringLiteral("TUTAR"), FieldType::Float64);
    t.addColumn(QStringLiteral("KUR"), FieldType::Currency);
    t.addColumn(QStringLiteral("TARIH"), FieldType::DateTime);
    t.addColumn(QStringLiteral("SEC"), FieldType::Bool);
    t.addColumn(QStringLiteral("SIRANO"), FieldType::Int64).displayFormat = QStringLiteral("0000");
    // The empty QVariant leaves the TARIH cell null; every other column gets a value.
    t.appendRow({3, QStringLiteral("Fren balatası"), 1234.5, 3703.5, 1.5, QVariant(), true, 7});

    // Only the two Float64 columns must receive kMoneyDisplayFormat; the Currency column KUR stays
    // empty and SIRANO keeps its own 0000 format.
    SetFloatDisplayFormats(t);

    EXPECT_EQ(QString::fromLatin1(kMoneyDisplayFormat), QStringLiteral("#,###,##0.00"));
    for (const DataColumn &c : t.columns) {
        const bool isFloat = c.name == QLatin1String("FIYAT") || c.name == QLatin1String("TUTAR");
        if (isFloat)
            EXPECT_EQ(c.displayFormat, QString::fromLatin1(kMoneyDisplayFormat)) << c.name.toStdString();
        else if (c.name == QLatin1String("SIRANO"))
            EXPECT_EQ(c.displayFormat, QStringLiteral("0000"));
        else
            EXPECT_TRUE(c.displayFormat.isEmpty()) << c.name.toStdString();
    }
    // The float columns then show 1.234,50-style values.
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    EXPECT_EQ(FormatMoney(t.column(QStringLiteral("FIYAT"))->doubleAt(0), tr), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatMoney(t.column(QStringLiteral("TUTAR"))->doubleAt(0), tr), QStringLiteral("3.703,50"));
}

}  // namespace

// Cells written into labels and messages follow the user's regional format;
// the wire text of a cell (DataTable::text) stays as it is.
TEST(DisplayText, FloatingCellsInTheUsersFormat)
{
    DataTable t;
    t.addColumn(QStringLiteral("F"), FieldType::Float64);
    t.addColumn(QStringLiteral("I"), FieldType::Int32);
    t.addColumn(QStringLiteral("S"), FieldType::String);
    // Whole numbers such as 10 show no decimals and large ones are grouped, so the float cell
    // follows the locale rather than a fixed two decimals.
    const QLocale tr(QLocale::Turkish, QLocale::Turkey), en(QLocale::English, QLocale::UnitedStates);
    const struct {
        double f;
        const char *tr, *en;
    } cases[] = {
        {7.5, "7,5", "7.5"},           {12.25, "12,25", "12.25"},         {10, "10", "10"},
        {0.1, "0,1", "0.1"},           {18450.75, "18.450,75", "18,450.75"}, {1000000, "1.000.000", "1,000,000"},
        {-2.5, "-2,5", "-2.5"},
    };
    for (const auto &c : cases) {
        // Clearing first keeps the current case in row 0, the row every check below reads.
        t.clearRows();
        // The S cell holds the text 7.5, which looks like a number, so it shows whether strings
        // are left untouched in the Turkish locale.
        t.appendRow({c.f, 1234, QStringLiteral("7.5")});
        EXPECT_EQ(DisplayText(t, 0, QStringLiteral("F"), tr), QString::fromUtf8(c.tr)) << c.f;
        EXPECT_EQ(DisplayText(t, 0, QStringLiteral("F"), en), QString::fromUtf8(c.en)) << c.f;
        EXPECT_EQ(DisplayText(t, 0, QStringLiteral("I"), tr), QStringLiteral("1234"));
        EXPECT_EQ(DisplayText(t, 0, QStringLiteral("S"), tr), QStringLiteral("7.5")) << "a text stays as typed";
    }
    // An unknown column name and a row past the single one both give an empty QString instead of
    // an error.
    EXPECT_EQ(DisplayText(t, 0, QStringLiteral("YOK"), tr), QString());
    EXPECT_EQ(DisplayText(t, 5, QStringLiteral("F"), tr), QString());
}
