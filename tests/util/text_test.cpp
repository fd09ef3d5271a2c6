// The normal form of search texts: what the client sends as `kod` and what
// the server compares with.

#include "util/text.h"

#include <gtest/gtest.h>

using namespace tarsel;

TEST(NormalizeSearchText, Table)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"  fren balatası ", "FREN BALATASI"},
        {"çağrı", "CAGRI"},
        {"İŞÖÇĞÜ ışöçğü", "ISOCGU ISOCGU"},
        {"İıŞşÖöÇçĞğÜü", "IISSOOCCGGUU"},
        {"\t\r\nabc xyz\x01", "ABC XYZ"},
        {"\t\n abc \x01", "ABC"},
        {"1234-ab/c", "1234-AB/C"},
        {"a  b", "A  B"},  // inner blanks stay
        // Only ASCII letters become capitals; other letters are kept.
        {"äéñ", "äéñ"},
        {"Kâğıt", "KâGIT"},
        {"ÄÉ", "ÄÉ"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeSearchText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(IsBlank, Table)
{
    const struct {
        const char *text;
        bool blank;
    } cases[] = {
        {"", true}, {"   ", true}, {"\t\r\n \x01", true}, {" a ", false}, {"-", false}, {"\xc2\xa0", false},  // no-break space is a character
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsBlank(QString::fromUtf8(c.text)), c.blank) << c.text;
        EXPECT_EQ(IsBlank(QString::fromUtf8(c.text)), TrimBlanks(QString::fromUtf8(c.text)).isEmpty()) << c.text;
    }
}
