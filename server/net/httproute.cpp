/*
 * Turns a request's verb and path into a RouteMatch and builds the short texts of the request log
 * and error bodies. Classify compares the path against the fixed DataSnap, session, push and
 * health paths, or takes a valid method name after the RPC prefix; anything else stays NotFound.
 * For logging, OutcomeFor prefers a response's logNote, which Response::Error fills with its raw
 * message, and otherwise reads the body back. JsonEscape reuses the wire JSON writer, so error
 * bodies follow the same escaping rule as every other JSON text.
 */
#include "server/net/httproute.h"

#include "wire/json.h"

#include <simdjson.h>

namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace tarsel::server {

namespace {

// Compared whole and case-sensitively by Classify, so "/Health" or a trailing slash ends in
// NotFound.
constexpr std::string_view kRpcPrefix = "/datasnap/TServerMethods1.";
constexpr std::string_view kHandshakePath = "/datasnap/handshake";
constexpr std::string_view kPushPath = "/datasnap/push";
constexpr std::string_view kHealthPath = "/health";
// The sign-in: a call like the methods as far as the body limit goes.
constexpr std::string_view kSessionPath = "/datasnap/session";
// Longest accepted remote method name.
constexpr std::size_t kMaxMethodName = 128;
// Only ASCII letters, digits and '_' are accepted, so "Echo.1" or an empty name after the prefix
// is not a method call.
bool ValidMethodName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxMethodName)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// The "error" member of a small JSON object body; empty when absent or when
// the body is no JSON object.
std::string ExtractJsonError(std::string_view body)
{
    // Cheap checks skip the parser for bodies over 64 KiB and for bodies that cannot hold an
    // "error" key.
    if (body.size() > 64 * 1024 || body.find("\"error\"") == std::string_view::npos) return {};
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    std::string_view text;
    // A parse failure, a non-object body, a missing member or a non-string "error" value all set
    // an error code here and give an empty result.
    if (parser.parse(body.data(), body.size()).get(doc) || doc["error"].get_string().get(text)) return {};
    std::string out(text);
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';  // one log line
    return out;
}

} // namespace

// Only 'A' to 'Z' are folded; bytes of 0x80 and above must match exactly.
bool IEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

RouteMatch Classify(http::verb verb, std::string_view path)
{
    RouteMatch m;
    // POST /health, for example, gives WrongVerb with allow "GET", which the caller sends as the
    // Allow header.
    auto expect = [&](Route r, http::verb wanted, const char *allow) {
        if (verb == wanted) {
            m.route = r;
        } else {
            m.route = Route::WrongVerb;
            m.allow = allow;
        }
    };
    if (path == kHealthPath) {
        expect(Route::Health, http::verb::get, "GET");
    } else if (path == kHandshakePath) {
        expect(Route::Handshake, http::verb::get, "GET");
    } else if (path == kSessionPath) {
        // Sign-in and sign-out: the RPC handler's own path, like the handshake.
        if (verb == http::verb::post || verb == http::verb::delete_) {
            // Routed like the handshake but with call set, so sign-in bodies get the smaller call
            // body limit.
            m.route = Route::Handshake;
            m.call = true;
        } else {
            m.route = Route::WrongVerb;
            m.allow = "POST, DELETE";
        }
    } else if (path == kPushPath) {
        expect(Route::Push, http::verb::get, "GET");
    } else if (path.substr(0, kRpcPrefix.size()) == kRpcPrefix &&
               ValidMethodName(path.substr(kRpcPrefix.size()))) {
        expect(Route::Rpc, http::verb::post, "POST");
        // A wrong verb on a method path keeps rpcMethod empty and call false.
        if (m.route == Route::Rpc) {
            m.rpcMethod = std::string(path.substr(kRpcPrefix.size()));
            m.call = true;
        }
    }
    return m;
}

std::string FormatEndpoint(const tcp::endpoint &ep)
{
    const auto addr = ep.address();
    if (addr.is_v6()) {
        const auto v6 = addr.to_v6();
        if (v6.is_v4_mapped())
            return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string() + ':' +
                   std::to_string(ep.port());
        return '[' + addr.to_string() + "]:" + std::to_string(ep.port());
    }
    return addr.to_string() + ':' + std::to_string(ep.port());
}

std::string OutcomeFor(const Response &r, int status)
{
    // Checked first, so an Error response logs its message without the body being parsed again.
    if (!r.logNote.empty())
        return r.logNote;
    if (status < 400)
        return "ok";
    std::string text = ExtractJsonError(r.body);
    if (!text.empty())
        return text;
    // Only short JSON or text bodies are logged verbatim; anything else is logged as "hata".
    if (!r.body.empty() && r.body.size() < 4096 &&
        (r.contentType.find("json") != std::string::npos || r.contentType.find("text") != std::string::npos))
        return r.body;
    return "hata";
}

bool HeaderTokenSafe(std::string_view s)
{
    for (char c : s)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}


// --------------------------------------------------------------------------
// Request / Response helpers

std::string_view Request::header(std::string_view name) const
{
    for (const auto &[k, v] : headers)
        if (IEquals(k, name))
            return v;
    return {};
}

std::string JsonEscape(std::string_view text)
{
    // The wire's own writer: one escaping rule for every JSON text we write.
    wire::JsonWriter w;
    w.string(text);
    std::string quoted = w.take();
    // Drops the surrounding quotes the writer adds, leaving just the escaped content for splicing
    // into a larger JSON text.
    return quoted.substr(1, quoted.size() - 2);
}

Response Response::Json(int status, std::string jsonBody)
{
    Response r;
    r.status = status;
    r.body = std::move(jsonBody);
    return r;
}

Response Response::Error(int status, std::string_view message)
{
    Response r;
    r.status = status;
    // The body carries the escaped message, while logNote keeps the raw text for OutcomeFor.
    r.body = "{\"error\":\"" + JsonEscape(message) + "\"}";
    r.logNote = std::string(message);
    return r;
}

} // namespace tarsel::server
