/*
 * Carries calls to the server over HTTP or HTTPS with one libcurl easy handle. Open creates the
 * handle and checks a handshake address, and Post and SignIn send JSON bodies. Each of them goes
 * through perform, which sets all options, sends, and collects the body and three headers through
 * onBody and onHeader. A libcurl failure becomes a ConnectionError with the user's text. The
 * description fields can be copied to a new connection, which gets its own handle only when
 * opened.
 */
#include "remote/dsconnection.h"

#include "remote/clienttls.h"
#include "util/deployment.h"

#include "wire/json.h"
#include "wire/methodtable.h"

#include <curl/curl.h>

#include <mutex>

namespace tarsel {

namespace {

// curl_global_init runs once per process, when the first connection is constructed.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State one transfer shares with both callbacks; expected stays -1 until a Content-Length arrives.
struct Receive {
    HttpResult *result;
    const std::function<void(qint64, qint64)> *progress = nullptr;
    qint64 expected = -1;
};

// Returning anything but size * n makes libcurl abort the transfer, so the whole chunk is always
// taken.
size_t onBody(char *data, size_t size, size_t n, void *user)
{
    auto *r = static_cast<Receive *>(user);
    r->result->body.append(data, qsizetype(size * n));
    // The progress hook gets bytes so far and the expected total, e.g. (16384, 100000), or -1 as
    // total when no length came.
    if (r->progress && *r->progress) (*r->progress)(r->result->body.size(), r->expected);
    return size * n;
}

size_t onHeader(char *data, size_t size, size_t n, void *user)
{
    auto *r = static_cast<Receive *>(user);
    const std::string_view line(data, size * n);
    const auto colon = line.find(':');
    // The status line and the empty closing line have no colon and pass untouched.
    if (colon == std::string_view::npos) return size * n;
    std::string name(line.substr(0, colon));
    // Header names are compared in lower case because HTTP names are case-insensitive.
    for (auto &ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    if (name == "content-length") {
        // Reserve once so that a large stream is received without reallocation.
        const long long len = std::atoll(std::string(value).c_str());
        if (len >= 0) r->expected = len;
        // Lengths of 2^31 or more are not reserved, which keeps the size within qsizetype on
        // 32-bit builds.
        if (len > 0 && len < (1LL << 31)) r->result->body.reserve(qsizetype(len));
    } else if (name == "content-type") {
        r->result->contentType = std::string(value);
    } else if (name == "x-tarsel-result") {
        r->result->resultHeader = std::string(value);
    }
    return size * n;
}

}  // namespace

// Whether to use TLS and which CA file come from the deployment settings at construction.
DSConnection::DSConnection() : UseTls(Deployment().serverTls), CaFile(Deployment().caFile) { globalInit(); }

DSConnection::~DSConnection() { Close(); }

// The copy is not opened and shares no handle; it needs its own Open.
std::unique_ptr<DSConnection> DSConnection::CloneDescription() const
{
    auto c = std::make_unique<DSConnection>();
    c->CopyDescriptionFrom(*this);
    return c;
}

void DSConnection::CopyDescriptionFrom(const DSConnection &o)
{
    DriverName = o.DriverName;
    CommunicationProtocol = o.CommunicationProtocol;
    HostName = o.HostName;
    Port = o.Port;
    DatasnapContext = o.DatasnapContext;
    Filters = o.Filters;
    LoginPrompt = o.LoginPrompt;
    ConnectTimeoutMs = o.ConnectTimeoutMs;
    StallTimeoutSec = o.StallTimeoutSec;
    SessionToken = o.SessionToken;
    UseTls = o.UseTls;
    CaFile = o.CaFile;
}

QString DSConnection::BaseUrl() const
{
    QString host = HostName.trimmed();
    // A bare IPv6 address such as ::1 becomes [::1] so the port can follow it.
    if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';  // IPv6 literal
    QString ctx = DatasnapContext;
    if (!ctx.startsWith(u'/')) ctx.prepend(u'/');
    if (!ctx.endsWith(u'/')) ctx.append(u'/');
    return (UseTls ? QStringLiteral("https://") : QStringLiteral("http://")) + host + u':' + Port.trimmed() + ctx;
}

void DSConnection::Open()
{
    // Closing first frees an earlier handle; handle_ is set before perform because perform works
    // on it.
    Close();
    CURL *h = curl_easy_init();
    if (!h) throw ConnectionError("Bağlantı hazırlanamadı");
    handle_ = h;
    try {
        const std::string url = (BaseUrl() + QStringLiteral("handshake")).toStdString();
        // The handshake proves that a tarsel server answers, not just that the port is open.
        HttpResult r = perform(url, nullptr, long(ConnectTimeoutMs) + 5000);
        if (r.status != 200 || !r.body.contains("\"server\""))
            throw ConnectionError("Sunucu beklenen cevabı vermedi (HTTP " + std::to_string(r.status) + ")");
    } catch (...) {
        // On any failure the handle is released, so the connection is left closed.
        Close();
        throw;
    }
}

void DSConnection::Close()
{
    if (handle_) {
        curl_easy_cleanup(static_cast<CURL *>(handle_));
        handle_ = nullptr;
    }
}

HttpResult DSConnection::Post(const QString &methodName, std::string &&body)
{
    if (!handle_) throw ConnectionError("Bağlantı açık değil");
    const std::string url = (BaseUrl() + QString::fromLatin1(wire::kCommandPrefix.data(),
                                                             qsizetype(wire::kCommandPrefix.size())) +
                             methodName)
                                .toStdString();
    // POSTFIELDS does not copy the data, so the body is kept in a local that lives until perform
    // returns.
    std::string payload = std::move(body);
    // 0 sets no total time limit; the low-speed limit still ends a stalled transfer.
    return perform(url, &payload, 0);
}

SignInAnswer DSConnection::SignIn(const QString &machine, const QString &user, const QString &password)
{
    if (!handle_) throw ConnectionError("Bağlantı açık değil");
    wire::JsonWriter w;
    w.beginObject();
    w.key("machine");
    w.string(machine);
    w.key("user");
    w.string(user);
    w.key("password");
    w.string(password);
    w.endObject();
    std::string body = w.take();
    const HttpResult r = perform((BaseUrl() + QStringLiteral("session")).toStdString(), &body, 0);

    SignInAnswer answer;
    std::string reason, error, token;
    // A body that does not parse leaves all three fields empty, and the status alone decides
    // below.
    try {
        simdjson::dom::parser parser;
        const wire::Element doc =
            wire::ParseDocument(parser, std::string_view(r.body.constData(), std::size_t(r.body.size())));
        std::string_view sv;
        // get returns an error code, so false means the field was found as a string.
        if (!doc["reason"].get_string().get(sv)) reason = std::string(sv);
        if (!doc["error"].get_string().get(sv)) error = std::string(sv);
        if (!doc["token"].get_string().get(sv)) token = std::string(sv);
    } catch (const wire::ProtocolError &) {
    }
    // 200 needs a token, 401 needs reason "credentials" and 403 needs "inactive"; anything else
    // throws, e.g. 500 with no error field gives the generic text with "HTTP 500".
    if (r.status == 200 && !token.empty()) {
        answer.verdict = SignInAnswer::Verdict::Accepted;
        answer.token = QByteArray::fromStdString(token);
    } else if (r.status == 401 && reason == "credentials") {
        answer.verdict = SignInAnswer::Verdict::Refused;
    } else if (r.status == 403 && reason == "inactive") {
        answer.verdict = SignInAnswer::Verdict::Inactive;
    } else {
        throw RemoteError(error.empty() ? "Sunucu girişe beklenmeyen bir cevap verdi (HTTP " + std::to_string(r.status) + ")"
                                        : error,
                          int(r.status));
    }
    return answer;
}

HttpResult DSConnection::perform(const std::string &url, std::string *postBody, long timeoutMs)
{
    CURL *h = static_cast<CURL *>(handle_);
    HttpResult result;
    Receive rx{&result, &OnReceive};
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for time-outs, which matters when calls run on other
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    // A transfer slower than 1 byte per second for StallTimeoutSec seconds is ended.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(StallTimeoutSec));
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // the application server is reached directly
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &rx);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &rx);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
    // TLS options are applied on every call because the handle keeps no per-call state of its own
    // here.
    if (UseTls) ApplyCurlTls(h, CaFile);

    struct curl_slist *headers = nullptr;
    if (postBody) {
        headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
        headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
    } else {
        // Options stay on the handle, so a GET after a POST must switch the method back
        // explicitly.
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    // Every request after sign-in carries the session token as a bearer header.
    if (!SessionToken.isEmpty())
        headers = curl_slist_append(headers, ("Authorization: Bearer " + SessionToken.toStdString()).c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(h);
    // The handle's header pointer is cleared before the list is freed, so the next call does not
    // see a freed list.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
        throw ConnectionError(CurlFailureText(rc, errbuf, QString::fromStdString(url)).toStdString());
    }
    // The HTTP status is read only after a successful transfer; a 4xx or 5xx answer is returned,
    // not thrown.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace tarsel
