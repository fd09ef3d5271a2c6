/*
 * Client-side HTTP helpers for tests: HttpClient drives one libcurl easy handle whose callbacks
 * fill an HttpResult, and RawConnection keeps bytes from a bare socket in buffer_ and slices whole
 * responses off its front. Both paths store header names lower-cased with trimmed values.
 * OpenSession posts credentials through HttpClient and reads the token with JsonMember.
 */
#include "tests/support/testhttp.h"

#include <curl/curl.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace tarsel::test {

namespace {

// ASCII-only folding, so header names become map keys whatever case the server sent.
std::string Lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Blanks go at both ends, CR and LF only at the end, since curl hands over header lines with their
// break: ' gzip\r\n' becomes 'gzip'.
std::string Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void EnsureCurl()
{
    // A function-local static, so curl_global_init runs once, thread-safely, when the first
    // HttpClient is made.
    static CurlGlobal g;
}

// Called per body chunk; answering anything but size * n would make curl abort the transfer.
size_t WriteBody(char *ptr, size_t size, size_t n, void *user)
{
    static_cast<HttpResult *>(user)->body.append(ptr, size * n);
    return size * n;
}

// Called once per header line, status lines included. Each status line starts a new response, so
// after '100 Continue' then '200 OK' statusLines holds both and headers only the 200's. Lines
// without a colon are skipped; a repeated name keeps its last value.
size_t WriteHeader(char *ptr, size_t size, size_t n, void *user)
{
    auto *r = static_cast<HttpResult *>(user);
    const std::string_view line(ptr, size * n);
    if (line.substr(0, 5) == "HTTP/") {
        r->statusLines.push_back(Trim(line));
        r->headers.clear();  // a new response (after 100 Continue) starts
    } else {
        const auto colon = line.find(':');
        if (colon != std::string_view::npos)
            r->headers[Lower(std::string(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
    return size * n;
}

// The status is the three characters after the first space, so 'HTTP/1.1 404 Not Found' gives 404;
// false only when the first line lacks 'HTTP/' or a space. The last line has no CRLF, so end
// becomes head.size() and end + 2 ends the loop.
bool ParseHead(std::string_view head, RawResponse &out)
{
    const auto lineEnd = head.find("\r\n");
    const std::string_view statusLine = head.substr(0, lineEnd);
    const auto sp = statusLine.find(' ');
    if (statusLine.substr(0, 5) != "HTTP/" || sp == std::string_view::npos)
        return false;
    out.status = std::atoi(std::string(statusLine.substr(sp + 1, 3)).c_str());
    std::size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        auto end = head.find("\r\n", pos);
        if (end == std::string_view::npos)
            end = head.size();
        const std::string_view line = head.substr(pos, end - pos);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos)
            out.headers[Lower(std::string(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        pos = end + 2;
    }
    return true;
}

} // namespace

std::string HttpResult::header(const std::string &lowerName) const
{
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

HttpClient::HttpClient()
{
    EnsureCurl();
    curl_ = curl_easy_init();
    if (!curl_)
        throw std::runtime_error("curl_easy_init failed");
}

HttpClient::~HttpClient()
{
    curl_easy_cleanup(static_cast<CURL *>(curl_));
}

HttpResult HttpClient::get(const std::string &url, const std::vector<std::string> &headers)
{
    return request("GET", url, {}, headers);
}

HttpResult HttpClient::post(const std::string &url, std::string_view body, const std::vector<std::string> &headers)
{
    return request("POST", url, body, headers);
}

// curl_easy_reset clears the previous call's options but keeps the handle's connection cache,
// which is what lets consecutive calls reuse a connection. errbuf and r are used by curl only
// inside curl_easy_perform.
HttpResult HttpClient::request(const std::string &verb, const std::string &url, std::string_view body,
                               const std::vector<std::string> &headers)
{
    CURL *c = static_cast<CURL *>(curl_);
    curl_easy_reset(c);
    HttpResult r;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(c, CURLOPT_EXPECT_100_TIMEOUT_MS, static_cast<long>(expectTimeout_.count()));
    // NOSIGNAL keeps curl's time-outs free of signals, as multithreaded tests need; NOPROXY '*'
    // ignores proxy variables so requests go straight to the host.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    if (!caFile_.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile_.c_str());
    // POSTFIELDS does not copy, so body must live until curl_easy_perform returns, as it does
    // here; the explicit size sends bodies containing zero bytes whole. GET is the default after
    // reset.
    if (verb == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else if (verb != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verb.c_str());
        if (!body.empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        }
    }
    curl_slist *list = nullptr;
    for (const auto &h : headers)
        list = curl_slist_append(list, h.c_str());
    if (list)
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    const CURLcode rc = curl_easy_perform(c);
    r.curlCode = static_cast<int>(rc);
    // The error buffer's message is more specific; the generic text for the code is the fallback.
    r.curlError = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &r.newConnections);
    curl_slist_free_all(list);
    return r;
}

// --------------------------------------------------------------------------

RawConnection::RawConnection(unsigned short port, const char *fromAddress)
{
    // Each failure leaves fd_ at -1 and returns, so callers check connected() instead of catching
    // anything.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    // Port 0 fixes only the source address; the kernel picks the source port.
    if (fromAddress) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = 0;
        if (::inet_pton(AF_INET, fromAddress, &local.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

RawConnection::~RawConnection()
{
    close();
}

void RawConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// ::send may take only part of the bytes, so the rest is resent; MSG_NOSIGNAL turns writing to a
// closed peer into an error return rather than a SIGPIPE that would end the test.
bool RawConnection::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The time left is recomputed each pass, so EINTR retries do not stretch the deadline. At most one
// recv of up to 64 KiB per call; end of stream, a reset or a poll failure all give Closed.
RawConnection::Received RawConnection::receive(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Received::TimedOut;
        pollfd p{fd_, POLLIN, 0};
        const int pr = ::poll(&p, 1, static_cast<int>(left.count()));
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr == 0)
            return Received::TimedOut;
        if (pr < 0)
            return Received::Closed;
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Received::Closed;
        buffer_.append(buf, static_cast<std::size_t>(n));
        return Received::Data;
    }
}

bool RawConnection::fill(std::chrono::steady_clock::time_point deadline)
{
    return fd_ >= 0 && receive(deadline) == Received::Data;
}

// One deadline covers head and body; without Content-Length the body is empty. For a 96-byte head,
// its 4-byte blank line and Content-Length 10, reading goes on until 110 bytes are buffered, and
// only those are erased, so a following response stays for the next call.
std::optional<RawResponse> RawConnection::readResponse(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto headEnd = buffer_.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            RawResponse r;
            if (!ParseHead(std::string_view(buffer_).substr(0, headEnd), r))
                return std::nullopt;
            std::size_t length = 0;
            if (auto it = r.headers.find("content-length"); it != r.headers.end())
                length = static_cast<std::size_t>(std::stoull(it->second));
            while (buffer_.size() < headEnd + 4 + length)
                if (!fill(deadline))
                    return std::nullopt;
            r.body = buffer_.substr(headEnd + 4, length);
            buffer_.erase(0, headEnd + 4 + length);
            return r;
        }
        if (!fill(deadline))
            return std::nullopt;
    }
}

bool RawConnection::waitClosed(std::chrono::milliseconds timeout)
{
    if (fd_ < 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        switch (receive(deadline)) {
        case Received::Closed: return true;
        case Received::TimedOut: return false;
        case Received::Data: buffer_.clear(); break;  // whatever still comes is dropped
        }
    }
}

// The whole text must parse as a JSON object. Strings come back unescaped, numbers through
// QString::number's default six-significant-digit form, booleans as 'true' or 'false', and objects
// re-serialised compactly.
std::optional<std::string> JsonMember(std::string_view json, std::string_view name)
{
    QJsonParseError err;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject obj = doc.object();
    const QString key = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (!obj.contains(key))
        return std::nullopt;
    const QJsonValue v = obj.value(key);
    if (v.isString())
        return v.toString().toStdString();
    if (v.isDouble())
        return QString::number(v.toDouble()).toStdString();
    if (v.isBool())
        return v.toBool() ? "true" : "false";
    return QJsonDocument(v.isObject() ? QJsonDocument(v.toObject()) : QJsonDocument()).toJson(QJsonDocument::Compact).toStdString();
}

// Posts the credentials as a compact JSON object to /datasnap/session; a non-200 status, or a 200
// without a token member, yields an empty string.
std::string OpenSession(HttpClient &http, const std::string &baseUrl, const std::string &machine,
                        const std::string &user, const std::string &password)
{
    const QJsonObject body{{QStringLiteral("machine"), QString::fromStdString(machine)},
                           {QStringLiteral("user"), QString::fromStdString(user)},
                           {QStringLiteral("password"), QString::fromStdString(password)}};
    const HttpResult r = http.post(baseUrl + "/datasnap/session",
                                   QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                                   {"Content-Type: application/json"});
    if (r.status != 200) return {};
    return JsonMember(r.body, "token").value_or(std::string());
}

} // namespace tarsel::test
