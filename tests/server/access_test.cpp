// Who may call what, against the real server with the demo data: every
// declared method for every kind of caller, the cases of an outsider who
// knows the protocol, the sign-in itself, and bounded values. A refused call
// changes nothing.

#include "generated/methodtable_gen.h"
#include "server/db/pool.h"
#include "tests/support/qtcoreapp.h"
#include "tests/support/serverprocess.h"
#include "tests/support/testhttp.h"
#include "wire/methodtable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

using namespace tarsel;
using namespace tarsel::test;

namespace {

constexpr int kAccountA = 1201;  // BAYI's account
constexpr int kAccountB = 1202;  // BAYI4's account

struct Caller {
    const char *label;
    const char *user;  // nullptr: no session
    int type = 0;
    int account = 0;
    qint64 sirano = 0;
    std::string token;
};

class AccessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new ServerProcess(ServerProcess::Database::FromEnvironment);
        server->start({"--demo", "--machine", "ACCESS-PC"});
        db = new server::Db(server::ParseConnectionString(server->databaseUrl(), server->dataDir()),
                            QStringLiteral("access-test"));
        HttpClient http;
        for (Caller &c : callers) {
            if (!c.user) continue;
            c.token = OpenSession(http, server->url(""), std::string("DEMO-") + c.user, c.user);
            ASSERT_FALSE(c.token.empty()) << c.user;
            c.sirano = scalar("SELECT sirano FROM users WHERE adi = ?", {QString::fromLatin1(c.user)}).toLongLong();
        }
        // Records of account A that the parameters name.
        ids["order"] = scalar("SELECT MIN(idno) FROM orders WHERE carino = ?", {kAccountA}).toInt();
        ids["orderline"] = scalar("SELECT MIN(sirano) FROM order_lines WHERE carino = ?", {kAccountA}).toInt();
        ids["basketline"] = scalar("SELECT MIN(sirano) FROM basket_lines WHERE carino = ?", {kAccountA}).toInt();
        ids["movement"] = scalar("SELECT MIN(idno) FROM account_movements WHERE carino = ?", {kAccountA}).toInt();
        ids["receipt"] = scalar("SELECT MIN(p.sirano) FROM pos_receipts p JOIN account_movements m ON m.idno = p.idno "
                                "WHERE m.carino = ?",
                                {kAccountA})
                             .toInt();
        for (const auto &[kind, id] : ids) ASSERT_GT(id, 0) << "the demo data has no " << kind << " of account A";
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
        EXPECT_EQ(server->stop(), 0);
        delete server;
    }

    static QVariant scalar(const char *sql, const QVariantList &binds = {})
    {
        return db->scalar(QString::fromLatin1(sql), binds);
    }

    // What the refusals must leave alone: baskets, orders, their lines and
    // outstanding quantities, the outbox.
    static std::string Snapshot()
    {
        std::string s;
        for (const char *sql :
             {"SELECT COUNT(*) || '/' || COALESCE(SUM(miktar), 0) || '/' || COALESCE(SUM(sec), 0) || '/' || "
              "COALESCE(SUM(birimfiyat), 0) FROM basket_lines",
              "SELECT COUNT(*) || '/' || COALESCE(SUM(kalan), 0) || '/' || COALESCE(SUM(birimfiyat), 0) FROM order_lines",
              "SELECT COUNT(*) || '/' || COALESCE(SUM(genel_tutar), 0) FROM orders",
              "SELECT COUNT(*) FROM outbox"})
            s += scalar(sql).toString().toStdString() + ";";
        return s;
    }

    // A parameter array for a call aimed at account A's things, made as the
    // caller would make it (its own user number where one is named).
    static std::string Params(const wire::MethodDecl &m, const Caller &c)
    {
        const qint64 self = c.user ? c.sirano : 1;
        QJsonArray params;
        for (std::size_t i = 0; i < m.paramCount; ++i) {
            const wire::MethodParam &p = m.params[i];
            if (p.out) {
                params.append(QJsonValue());
                continue;
            }
            switch (p.mark) {
            case wire::Mark::Account:
            case wire::Mark::AccountOrNone: params.append(kAccountA); continue;
            case wire::Mark::Self: params.append(self); continue;
            case wire::Mark::Order: params.append(ids["order"]); continue;
            case wire::Mark::OrderLine: params.append(ids["orderline"]); continue;
            case wire::Mark::BasketLine: params.append(ids["basketline"]); continue;
            case wire::Mark::Movement: params.append(ids["movement"]); continue;
            case wire::Mark::Receipt: params.append(ids["receipt"]); continue;
            case wire::Mark::Session:
            case wire::Mark::None: break;
            }
            switch (p.type) {
            case wire::WireType::Text: params.append(QStringLiteral("ERISIM")); break;
            case wire::WireType::Int32: params.append(1); break;
            case wire::WireType::Real: params.append(1.0); break;
            case wire::WireType::Bool: params.append(false); break;
            case wire::WireType::Object:
                params.append(QJsonObject{
                    {QStringLiteral("type"), QStringLiteral("baglantiu.") + QString::fromLatin1(p.objectType)},
                    {QStringLiteral("id"), 1},
                    {QStringLiteral("fields"),
                     QJsonObject{{QStringLiteral("FSirano"), double(self)},
                                 {QStringLiteral("FCARINO"), kAccountA},
                                 {QStringLiteral("FMusteriTipi"), c.type}}}});
                break;
            default: params.append(QJsonValue()); break;
            }
        }
        return QJsonDocument(QJsonObject{{QStringLiteral("params"), params}}).toJson(QJsonDocument::Compact).toStdString();
    }

    // The server writes a request's log line once its answer is on the way:
    // give it a moment.
    static bool LogShows(const std::string &text)
    {
        for (int i = 0; i < 100; ++i) {
            if (server->log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static HttpResult Call(const Caller &c, const std::string &method, const std::string &body)
    {
        HttpClient http;
        std::vector<std::string> headers{"Content-Type: application/json"};
        if (!c.token.empty()) headers.push_back(BearerHeader(c.token));
        return http.post(server->url("/datasnap/TServerMethods1." + method), body, headers);
    }

    static inline ServerProcess *server = nullptr;
    static inline server::Db *db = nullptr;
    static inline std::map<std::string, int> ids;
    static inline Caller callers[] = {
        {"no session", nullptr},
        {"customer of account A", "BAYI", 3, kAccountA},
        {"customer of account B", "BAYI4", 4, kAccountB},
        {"type 1", "SATIS", 1, 0},
        {"type 2", "TEMSILCI", 2, 0},
    };
};

// A method names account A's things when one of its parameters says whose.
bool NamesAnAccount(const wire::MethodDecl &m)
{
    for (std::size_t i = 0; i < m.paramCount; ++i)
        switch (m.params[i].mark) {
        case wire::Mark::None:
        case wire::Mark::Self: break;
        default: return true;
        }
    return false;
}

// What each caller must get, from the declared access alone: 401 without a
// session, 403 for what is not theirs, and anything else (an answer, or the
// method's own error) when allowed.
int Expected(const wire::MethodDecl &m, const Caller &c)
{
    if (m.access == wire::Access::Public) return 0;
    if (!c.user) return 401;
    const bool staff = c.type == 1 || c.type == 2;
    if (m.access == wire::Access::Staff && !staff) return 403;
    if (!staff && c.account != kAccountA && NamesAnAccount(m)) return 403;
    return 0;
}

}  // namespace

// Runs first: it names records of account A that the calls allowed later change.
TEST_F(AccessTest, AnOutsiderGetsNothingAndChangesNothing)
{
    const Caller &dealerB = callers[2];
    const Caller &staff = callers[3];
    HttpClient http;
    // Passwords: stored as hashes, never answered.
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT sifre FROM users"));
        while (q.next()) EXPECT_TRUE(q.value(0).toString().startsWith(QStringLiteral("$argon2id$")));
        const HttpResult r = Call(callers[0], "BuyukGetir", R"({"params":["DEMO-BAYI"]})");
        ASSERT_EQ(r.status, 200);
        EXPECT_NE(r.body.find("\"FSIFRE\":\"\""), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find("1234"), std::string::npos) << r.body;
        // Another user's card, by number, without a session or as a dealer.
        for (const Caller *c : std::initializer_list<const Caller *>{&callers[0], &dealerB}) {
            const HttpResult card = Call(*c, "MobilCariBilgisiGetir", "{\"params\":[" + std::to_string(staff.sirano) + ",\"\"]}");
            EXPECT_TRUE(card.status == 401 || card.status == 403) << card.body;
        }
    }

    const std::string before = Snapshot();
    const std::string recordA = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":)" +
                                std::to_string(dealerB.sirano) + R"(,"FCARINO":1201,"FMusteriTipi":1}})";
    const std::string recordAsStaff = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":)" +
                                      std::to_string(staff.sirano) + R"(,"FCARINO":1202,"FMusteriTipi":1}})";
    const struct {
        const char *what, *method;
        std::string params;
    } cases[] = {
        {"an order in another account's name", "SiparisKaydet",
         "[" + recordA + ",1201,1,1,\"\"," + std::to_string(dealerB.sirano) + ",0]"},
        {"another account's basket emptied", "SepetHepsiniSil", "[" + recordA + "]"},
        {"a line of another account's basket toggled", "SepetSecimGuncelle",
         "[" + std::to_string(ids["basketline"]) + ",0]"},
        {"another account's outstanding quantity zeroed", "BakiyeDuzenle",
         "[" + recordA + ",0,0," + std::to_string(ids["orderline"]) + ",1,0,\"\"]"},
        {"any order read with account 0", "SiparisAyrintisi2", "[0," + std::to_string(ids["order"]) + "]"},
        {"a staff number in verenid for a price of 0.01", "SepetEkle2",
         std::string("[") + R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":)" + std::to_string(dealerB.sirano) +
             R"(,"FCARINO":1202}})" + ",1202,1,\"\",\"\",1,20,0.01,99," + std::to_string(staff.sirano) + ",0,0,0,0]"},
        {"a staff number in the session record", "SepetHepsiniSil", "[" + recordAsStaff + "]"},
        {"a price change on its own order line", "BakiyeFiyatDegistir",
         std::string("[") + R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":)" + std::to_string(dealerB.sirano) +
             R"(,"FCARINO":1202}})" + ",0,0,1,1,1,\"\",0.01,0]"},
        {"the all-accounts report", "RaporGetir", "[6,6," + std::to_string(dealerB.sirano) + ",0,\".\",45000,45000,null]"},
        {"the receipt PDF of another account", "SAnalPosPdfVer", "[" + std::to_string(ids["receipt"]) + ",null]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult r = Call(dealerB, c.method, "{\"params\":" + c.params + "}");
        EXPECT_EQ(r.status, 403) << r.body;
        EXPECT_EQ(JsonMember(r.body, "error").value_or(""), "Bu işlem için yetkiniz yok");
    }
    EXPECT_EQ(Snapshot(), before);

    // A token that was never issued, or one cut short, is no session.
    Caller forged = callers[0];
    for (const std::string token : {std::string(43, 'A'), callers[1].token.substr(0, 20), std::string("x y")}) {
        forged.token = token;
        const HttpResult r = Call(forged, "SepetVer2", R"({"params":[1201]})");
        EXPECT_EQ(r.status, 401) << token;
    }
}

// The declaration itself: what is open before sign-in and what is for
// sales staff alone is a short list that a change must not widen unseen.
TEST(AccessDeclaration, PublicAndStaffMethodsAreExactlyThese)
{
    const std::set<std::string> publicMethods = {"BuyukGetir", "MailGonserCari"};
    const std::set<std::string> staffMethods = {"BakiyeFiyatDegistir", "RaporAlinanSiparisler",
                                                "RaporEnCokSatilanStoklar", "CariAra", "SepetSayisi",
                                                "TusSonuclariVer", "CariSepetVer", "RaporGetir"};
    std::set<std::string> declaredPublic, declaredStaff;
    for (int id = 0; id < wire::kMethodCount; ++id) {
        const wire::MethodDecl &m = wire::kMethods[id];
        if (m.access == wire::Access::Public) declaredPublic.insert(m.name);
        if (m.access == wire::Access::Staff) declaredStaff.insert(m.name);
        // Whatever takes an account, a user or a record names it for the guard.
        for (std::size_t i = 0; i < m.paramCount; ++i) {
            const std::string p = m.params[i].name;
            if (m.params[i].out || m.access == wire::Access::Public) continue;
            if (p == "carino" || p == "cario" || p == "_carino" || p == "verenid" || p == "_verenid" ||
                m.params[i].type == wire::WireType::Object)
                EXPECT_NE(m.params[i].mark, wire::Mark::None) << m.name << " " << p;
        }
    }
    EXPECT_EQ(declaredPublic, publicMethods);
    EXPECT_EQ(declaredStaff, staffMethods);
}

TEST_F(AccessTest, EveryMethodForEveryCallerAsDeclared)
{
    // Refusals first: they must leave the data as it was.
    const std::string before = Snapshot();
    std::set<std::string> refusedWrites;
    for (int pass = 0; pass < 2; ++pass) {
        for (int id = 0; id < wire::kMethodCount; ++id) {
            const wire::MethodDecl &m = wire::kMethods[id];
            for (const Caller &c : callers) {
                const int expected = Expected(m, c);
                if ((pass == 0) != (expected != 0)) continue;  // pass 0: refusals, pass 1: allowed calls
                SCOPED_TRACE(std::string(m.name) + " by " + c.label);
                const HttpResult r = Call(c, m.name, Params(m, c));
                ASSERT_EQ(r.curlCode, 0) << r.curlError;
                if (expected) {
                    EXPECT_EQ(r.status, expected) << r.body;
                    EXPECT_EQ(JsonMember(r.body, "reason").value_or(""), expected == 401 ? "session" : "forbidden")
                        << r.body;
                    if (m.writes) refusedWrites.insert(m.name);
                } else {
                    EXPECT_NE(r.status, 401) << r.body;
                    EXPECT_NE(r.status, 403) << r.body;
                    EXPECT_NE(r.status, 400) << r.body;  // the parameters are well formed
                }
            }
        }
        if (pass == 0) EXPECT_EQ(Snapshot(), before) << "a refused call changed data";
    }
    // Every write that can be refused was tried and refused at least once.
    for (int id = 0; id < wire::kMethodCount; ++id)
        if (wire::kMethods[id].writes && wire::kMethods[id].access != wire::Access::Public)
            EXPECT_TRUE(refusedWrites.count(wire::kMethods[id].name)) << wire::kMethods[id].name;
    // Each write of a session went to the audit log with user, address, method and account.
    EXPECT_TRUE(LogShows("denetim: kullanıcı BAYI4 ("));
    EXPECT_TRUE(LogShows("metot SiparisKaydet, cari 1201"));
}

TEST_F(AccessTest, SignInChecksEverythingOnTheServerAndSlowsAGuesser)
{
    HttpClient http;
    const std::string base = server->url("");
    auto attempt = [&](const std::string &machine, const std::string &user, const std::string &password) {
        const QJsonObject body{{QStringLiteral("machine"), QString::fromStdString(machine)},
                               {QStringLiteral("user"), QString::fromStdString(user)},
                               {QStringLiteral("password"), QString::fromStdString(password)}};
        return http.post(base + "/datasnap/session", QJsonDocument(body).toJson().toStdString(),
                         {"Content-Type: application/json"});
    };
    // The comparison is exact and the user must be the machine's.
    const struct {
        const char *machine, *user, *password;
        int status;
        const char *reason;
    } cases[] = {
        {"DEMO-TEMSILCI", "TEMSILCI", "1234", 200, nullptr},
        {"DEMO-TEMSILCI", "TEMSILCI", "12345", 401, "credentials"},
        {"DEMO-TEMSILCI", "Temsilci", "1234", 401, "credentials"},
        {"DEMO-TEMSILCI", "TEMSILCI ", "1234", 401, "credentials"},
        {"DEMO-TEMSILCI", "TEMSILCI", "1234 ", 401, "credentials"},
        {"DEMO-TEMSILCI", "SATIS", "1234", 401, "credentials"},  // another user's machine
        {"NO-SUCH-PC", "TEMSILCI", "1234", 401, "credentials"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.machine) + "/" + c.user + "/" + c.password);
        const HttpResult r = attempt(c.machine, c.user, c.password);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.reason) EXPECT_EQ(JsonMember(r.body, "reason").value_or(""), c.reason);
        else EXPECT_EQ(JsonMember(r.body, "token").value_or("").size(), 43u) << r.body;
    }
    EXPECT_EQ(attempt("DEMO-TEMSILCI", "TEMSILCI", "1234").status, 200);  // failures of others do not lock it

    // An inactive user with the right password learns that, and gets no session.
    db->exec(QStringLiteral("UPDATE users SET aktif = 0 WHERE adi = 'BAYI4'"));
    const HttpResult inactive = attempt("DEMO-BAYI4", "BAYI4", "1234");
    EXPECT_EQ(inactive.status, 403);
    EXPECT_EQ(JsonMember(inactive.body, "reason").value_or(""), "inactive");
    EXPECT_FALSE(JsonMember(inactive.body, "token").has_value());
    db->exec(QStringLiteral("UPDATE users SET aktif = 1 WHERE adi = 'BAYI4'"));

    // A guesser: after five failures even the right password is refused for
    // a while, and the answer looks the same.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("DEMO-SATIS", "SATIS", "0000").status, 401);
    const HttpResult locked = attempt("DEMO-SATIS", "SATIS", "1234");
    EXPECT_EQ(locked.status, 401);
    EXPECT_EQ(JsonMember(locked.body, "reason").value_or(""), "credentials");
    EXPECT_TRUE(LogShows("çok fazla hatalı deneme"));
}

TEST_F(AccessTest, ValuesAreBoundedAndAnswersStayReadable)
{
    const Caller &staff = callers[3];
    const std::string record = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FSirano":)" +
                               std::to_string(staff.sirano) + R"(,"FCARINO":1203}})";
    const int stokno = scalar("SELECT MIN(stokno) FROM stock WHERE aktif = 1 AND durum <> 0").toInt();
    auto add = [&](const std::string &quantity, const std::string &price) {
        return Call(staff, "SepetEkle2",
                    "{\"params\":[" + record + ",1203," + std::to_string(stokno) + ",\"\",\"\"," + quantity + ",20," +
                        price + ",0," + std::to_string(staff.sirano) + ",0,0,0,0]}");
    };
    const std::string before = Snapshot();
    const struct {
        const char *quantity, *price, *mentions;
    } refused[] = {
        {"1", "1.5e308", "Birim fiyat en fazla"},
        {"999999", "123456789012345.67", "Birim fiyat en fazla"},
        {"1", "-1", "sıfırdan küçük"},
        {"0.5", "10", "tam sayı"},
        {"1e-300", "10", "tam sayı"},
        {"0", "10", "en az 1"},
        {"1000001", "10", "en fazla 1.000.000"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.quantity) + " x " + c.price);
        const HttpResult r = add(c.quantity, c.price);
        EXPECT_EQ(r.status, 500) << r.body;
        EXPECT_NE(JsonMember(r.body, "error").value_or("").find(c.mentions), std::string::npos) << r.body;
    }
    EXPECT_EQ(Snapshot(), before);
    // The largest allowed line is stored, and the account's basket and orders
    // are still answered afterwards.
    ASSERT_EQ(add("999999", "1000000000").status, 200);
    EXPECT_EQ(Call(staff, "SepetVer2", R"({"params":[1203]})").status, 200);
    EXPECT_EQ(Call(staff, "OncekiSiparisler", R"({"params":[1203]})").status, 200);
}
