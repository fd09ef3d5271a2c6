// One remote call round trip on loopback against a real tarsel-server:
// open (handshake) + call + close, as every routine of the client does, and
// the call alone on an open connection; the same call with and without a
// session (the server looks the session up for every call that carries
// one); and the cost of one sign-in (the password hash check).
//
// usage: bench-roundtrip [iterations]    (default 500)

#include "remote/proxim.h"
#include "remote/remotecall.h"
#include "tests/support/serverprocess.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace tarsel;
using Clock = std::chrono::steady_clock;

namespace {

void report(const char *what, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    auto pct = [&](double p) { return us[std::min(us.size() - 1, std::size_t(p * double(us.size())))]; };
    std::printf("%-34s median %8.1f us   p90 %8.1f us   p99 %8.1f us   (%zu calls)\n", what, pct(0.5), pct(0.9),
                pct(0.99), us.size());
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 500;
    test::ServerProcess server;
    // The per-address limit of calls without a session is not what is measured.
    server.start({"--demo", "--machine", "BENCH-PC", "--public-rate", "1000000", "--public-burst", "1000000"});

    DSConnection desc;
    desc.Port = QString::number(server.port());

    // Sign-ins: each is one request whose answer waits for the password check.
    std::vector<double> signIns;
    for (int i = 0; i < 15; ++i) {
        DSConnection c;
        c.Port = desc.Port;
        c.Open();
        const auto t0 = Clock::now();
        const SignInAnswer a = c.SignIn(QStringLiteral("BENCH-PC"), QStringLiteral("BAYI"), QStringLiteral("1234"));
        signIns.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (a.verdict != SignInAnswer::Verdict::Accepted) {
            std::fprintf(stderr, "sign-in refused\n");
            return 1;
        }
        if (i == 0) desc.SessionToken = a.token;
    }
    const QByteArray token = desc.SessionToken;
    desc.SessionToken.clear();  // the first measurements: calls as before sessions

    // Warm up (first connection, statement caches).
    for (int i = 0; i < 20; ++i) GuardedCall(desc, [](TServerMethods1Client &p) { p.BuyukGetir("BENCH-PC"); });

    std::vector<double> full, callOnly;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        const bool failed = GuardedCall(desc, [](TServerMethods1Client &p) {
            if (!p.BuyukGetir("BENCH-PC")) throw std::runtime_error("no record");
        });
        full.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (failed) {
            std::fprintf(stderr, "call failed\n");
            return 1;
        }
    }
    // The call alone on an open connection, without and with the session,
    // alternating in rounds so that both see the same machine.
    auto plain = desc.CloneDescription(), signedIn = desc.CloneDescription();
    signedIn->SessionToken = token;
    if (!OpenConnectionWithRetry(*plain, false) || !OpenConnectionWithRetry(*signedIn, false)) return 1;
    std::vector<double> withSession, userMethod;
    {
        TServerMethods1Client p1(*plain), p2(*signedIn);
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < n / 10; ++i) {
                const auto t0 = Clock::now();
                p1.BuyukGetir("BENCH-PC");
                callOnly.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            for (int i = 0; i < n / 10; ++i) {
                const auto t0 = Clock::now();
                p2.BuyukGetir("BENCH-PC");
                withSession.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            for (int i = 0; i < n / 10; ++i) {
                const auto t0 = Clock::now();
                p2.KayanYaziGetir();
                userMethod.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
        }
    }
    plain->Close();
    signedIn->Close();
    std::printf("tarsel-server on 127.0.0.1:%u, SQLite\n", unsigned(server.port()));
    report("sign-in (POST /datasnap/session):", signIns);
    report("open + call + close (BuyukGetir):", full);
    report("BuyukGetir, open conn., no session:", callOnly);
    report("BuyukGetir, open conn., session:", withSession);
    report("KayanYaziGetir, open conn., session:", userMethod);
    std::sort(callOnly.begin(), callOnly.end());
    std::sort(withSession.begin(), withSession.end());
    const double ratio = withSession[withSession.size() / 2] / callOnly[callOnly.size() / 2];
    std::printf("the same call with a session / without: %.2fx (target <= 1.2x: %s)\n", ratio,
                ratio <= 1.2 ? "met" : "NOT met");
    std::sort(signIns.begin(), signIns.end());
    const double signInMs = signIns[signIns.size() / 2] / 1000.0;
    std::printf("one sign-in: %.0f ms (target 50-250 ms: %s)\n", signInMs,
                signInMs >= 50 && signInMs <= 250 ? "met" : "NOT met");
    server.stop();
    return 0;
}
