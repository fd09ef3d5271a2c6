#pragma once
// What a request is before anyone answers it: its route from the verb and
// path, and the small texts of the request log (the peer's address, the
// outcome of an answer). Used by the connections of httpserver.cpp.

#include "server/net/httpserver.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/verb.hpp>

#include <string>
#include <string_view>

namespace tarsel::server {

enum class Route { Health, Handshake, Rpc, Push, NotFound, WrongVerb, Fallback };

struct RouteMatch {
    Route route = Route::NotFound;
    std::string rpcMethod;
    const char *allow = nullptr;  // for WrongVerb
    bool call = false;            // a method call or the sign-in: the small body limit
};

// The route of a request; "/datasnap/TServerMethods1.<name>" with a name of
// letters, digits and '_' (at most 128) is a method call.
RouteMatch Classify(boost::beast::http::verb verb, std::string_view path);

// ASCII case-insensitive equality (header names).
bool IEquals(std::string_view a, std::string_view b);
// "1.2.3.4:5", "[::1]:5"; an IPv4-mapped IPv6 address as IPv4.
std::string FormatEndpoint(const boost::asio::ip::tcp::endpoint &ep);
// The outcome of an answer for the request log: its log note, "ok", the
// "error" text of a JSON body, a short text body, or "hata".
std::string OutcomeFor(const Response &r, int status);
// False for a header value that would break the header (CR, LF, NUL).
bool HeaderTokenSafe(std::string_view s);

} // namespace tarsel::server
