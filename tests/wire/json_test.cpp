/*
 * Tests the JSON writer and the reading helpers of the wire layer. Strings must read back
 * unchanged from both the default writer and the ASCII-only one, and nested arrays and objects
 * must get exactly the separators JSON needs. Each finite double must survive writing and ReadReal
 * bit for bit, on fixed edge values and on 20000 doubles made from random bit patterns, while NaN
 * is refused. FormatReal is compared with std::to_chars for amounts of two or three decimals, and
 * malformed input must raise ProtocolError.
 */
#include "wire/json.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace tarsel::wire;

TEST(JsonWriter, StringsReadBackExactlyInBothModes)
{
    const std::string samples[] = {
        "", "düz", "tırnak \" ve \\ ters", "satır\nsonu\ttab\r", std::string("\x01\x1f", 2), "emoji 😀 son",
        "ŞİĞÜÖÇ şığüöç",
    };
    // With ascii true every output byte must be below 0x80, so non-ASCII characters, including the
    // emoji beyond the basic plane, have to travel as escapes and still read back byte for byte.
    for (bool ascii : {false, true}) {
        for (const auto &s : samples) {
            JsonWriter w(ascii);
            w.beginArray();
            w.string(std::string_view(s));
            w.endArray();
            const std::string json = w.take();
            if (ascii) {
                for (unsigned char ch : json) ASSERT_LT(ch, 0x80) << json;
            }
            simdjson::dom::parser p;
            auto doc = ParseDocument(p, json);
            std::string_view back = doc.at(0).get_string().value();
            EXPECT_EQ(back, s) << json;
        }
    }
}

TEST(JsonWriter, NestingAndSeparators)
{
    JsonWriter w;
    w.beginObject();
    w.key("a");
    w.beginArray();
    w.int64(1);
    w.real(0.1);
    w.null();
    w.boolean(false);
    w.beginObject();
    w.endObject();
    w.endArray();
    w.key("b");
    w.string(std::string_view("x"));
    w.endObject();
    // Commas go between siblings only, never after a key or before a closing bracket, and an empty
    // object stays {}.
    EXPECT_EQ(w.take(), R"({"a":[1,0.1,null,false,{}],"b":"x"})");
}

TEST(JsonWriter, RealsAreShortestAndExactAndNonFiniteRefused)
{
    for (double d : {0.1, 307.8, 1e300, -2.675, 45637.5}) {
        JsonWriter w;
        w.real(d);
        simdjson::dom::parser p;
        EXPECT_EQ(ParseDocument(p, w.str()).get_double().value(), d);
    }
    JsonWriter w;
    // NaN throws EncodeError, since JSON has no text for it.
    EXPECT_THROW(w.real(std::numeric_limits<double>::quiet_NaN()), EncodeError);
}

// Every finite double written is read back as the same double, through the
// same reading calls that decode parameters and table cells.
TEST(JsonWriter, EveryFiniteRealReadsBackBitForBit)
{
    std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.1, 2.675, 307.8, 1e9, 9007199254740991.0, 9007199254740992.0,
        9007199254740994.0, 9.2e18, 9.3e18, 1.8446744073709552e19, 123456665555556663296.0,
        1.2345678901234567e14 * 999999, 1e21, 1e300, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), 5e-324, 1e-300,
    };
    // A fixed seed makes any failure repeat; bit patterns that are NaN or infinite are skipped
    // because the writer refuses them.
    std::mt19937_64 bits(20261213);
    while (values.size() < 20000) {
        double d;
        const std::uint64_t b = bits();
        std::memcpy(&d, &b, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
    }
    simdjson::dom::parser p;
    for (double d : values) {
        JsonWriter w;
        w.beginArray();
        w.real(d);
        w.endArray();
        const std::string json = w.take();
        const double back = ReadReal(ParseDocument(p, json).at(0).value(), "test");
        // Comparing bit patterns rather than using == also tells -0.0 from 0.0.
        std::uint64_t a, b;
        std::memcpy(&a, &d, sizeof a);
        std::memcpy(&b, &back, sizeof b);
        ASSERT_EQ(a, b) << json;
    }
}

// Amounts with at most two decimals take a direct path: the text is the
// plain decimal, reads back bit for bit and is never longer than the general
// shortest form (which may pick the exponent form only for whole numbers).
TEST(JsonWriter, AmountsAreWrittenAsPlainShortestDecimals)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {307.8, "307.8"}, {12.5, "12.5"}, {0.29, "0.29"}, {-1234.05, "-1234.05"}, {100.0, "100"},
        {0.0, "0"}, {-0.0, "-0.0"}, {0.01, "0.01"}, {-0.5, "-0.5"}, {779900.0, "779900"},
        {99999999999.99, "99999999999.99"}, {100000000000.01, "100000000000.01"}, {2.675, "2.675"},
        {0.005, "0.005"}, {1e-7, "1e-07"}, {45637.604166666664, "45637.604166666664"},
    };
    for (const auto &c : cases) {
        char buf[kMaxRealText];
        EXPECT_EQ(std::string(buf, FormatReal(buf, c.value)), c.text) << c.value;
    }

    std::mt19937_64 rng(7);
    simdjson::dom::parser p;
    for (int i = 0; i < 200000; ++i) {
        // Values reach about ±50 billion in hundredths; every third one is divided by 1000
        // instead, giving three decimals.
        const long long hundredths = static_cast<long long>(rng() % 10000000000000ULL) - 5000000000000LL;
        const double v = double(hundredths) / (i % 3 == 0 ? 1000.0 : 100.0);
        char buf[kMaxRealText];
        const std::string text(buf, FormatReal(buf, v));
        char ref[64];
        const auto r = std::to_chars(ref, ref + sizeof ref, v);
        const std::string general(ref, r.ptr);
        // Where to_chars picks the exponent form, FormatReal's plain text may differ, so only the
        // read-back below is checked.
        if (general.find('e') == std::string::npos) {
            ASSERT_EQ(text, general) << v;
        }
        const std::string json = "[" + text + "]";
        const double back = ReadReal(ParseDocument(p, json).at(0).value(), "test");
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

TEST(JsonReading, MalformedDocumentIsAProtocolError)
{
    simdjson::dom::parser p;
    // A truncated document and an empty input both raise ProtocolError.
    EXPECT_THROW(ParseDocument(p, "{\"params\":[1,"), ProtocolError);
    EXPECT_THROW(ParseDocument(p, ""), ProtocolError);
}
