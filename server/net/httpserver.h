#pragma once
// HTTP/1.1 front end of tarsel-server (Boost.Beast on Boost.Asio).
//
// One listening port serves the remote method calls, the health check and
// the WebSocket push channel:
//
//   GET  /health                             -> health handler
//   GET  /datasnap/handshake                 -> RPC handler (Request::rpcMethod empty)
//   POST, DELETE /datasnap/session           -> RPC handler (Request::rpcMethod empty)
//   POST /datasnap/TServerMethods1.<Method>  -> RPC handler (Request::rpcMethod = "<Method>")
//   GET  /datasnap/push with "Upgrade: websocket" -> WebSocket handler (socket handed over)
//   anything else                            -> fallback handler when one is set, else
//                                               404 {"error":"..."}; a known path with the
//                                               wrong verb -> 405 with an Allow header
//
// Threads: the network threads (run on the io_context) only parse and write.
// A complete request is handed to the application's RequestHandler, which is
// expected to post the work elsewhere (the database worker pool) and return at
// once. The handler answers by calling `done` exactly once, from any thread;
// the response is then written on the connection's strand. If the handler
// drops `done` without calling it, the client gets a 500 answer; if it throws,
// the exception text becomes a 500 answer.
//
// Per connection: keep-alive, a 16 KB header limit, a configurable body limit
// (413 when exceeded; a smaller one for the method calls and the sign-in), an
// idle read time-out that also closes idle keep-alive connections, a deadline
// for the whole request (header and body, counted from its first byte),
// "Expect: 100-continue" answered before the body is read, and 400 plus close
// on malformed HTTP.
//
// Limits (docs/server.md, "Limits"): a ConnectionLimiter, shared by the
// servers of one process, caps the connections in total and per address
// (beyond them 503 {"error":"Sunucu meşgul, lütfen tekrar deneyin"} with
// Connection: close, without reading the request) and the memory of request
// bodies still arriving (beyond it 503 and close). Each refusal is one line
// of the request log.
//
// TLS: with HttpServerOptions::tls set the port speaks HTTPS only (and WSS
// for the push channel); the handshake must end within handshakeTimeout, and
// anything that is no TLS handshake (a plain HTTP request) just fails it.
//
// Bodies are never copied on their way through: the request body is moved
// out of the parser into Request::body and Response::body is moved into the
// outgoing message, whose serializer writes straight from it.

// Boost before Qt: Qt's keyword macros must not meet Boost headers.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "server/net/limits.h"

#include <QtGlobal>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tarsel::server {

// One complete HTTP request as handed to the application.
struct Request {
    std::string method;       // HTTP verb as sent: "GET", "POST", ...
    std::string target;       // path part of the request target (no query), e.g.
                              // "/datasnap/TServerMethods1.SepetVer2"
    std::string query;        // text after '?', empty when none
    std::string rpcMethod;    // "<Method>" of /datasnap/TServerMethods1.<Method>, else empty
    std::string contentType;  // Content-Type header, empty when absent
    std::string expect;       // Expect header (already answered by the server), usually empty
    std::vector<std::pair<std::string, std::string>> headers;  // every header, in order received
    std::string body;         // the whole body (moved out of the parser)
    std::string peer;         // remote end, "ip:port"
    unsigned version = 11;    // HTTP version, 10 or 11
    bool tls = false;         // arrived over TLS

    // Value of the first header called name (case-insensitive), empty when absent.
    std::string_view header(std::string_view name) const;
};

// The application's answer to one Request.
struct Response {
    int status = 200;                                    // 100..999; others become 500
    std::string contentType = "application/json; charset=utf-8";
    std::string body;                                    // moved into the outgoing message
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers
    // Outcome text for the request log. Empty: "ok" for status < 400, else the
    // "error" member of a JSON body (or the start of the body).
    std::string logNote;

    // A JSON answer with the given body text.
    static Response Json(int status, std::string jsonBody);
    // {"error": message} with the given status; message is UTF-8 text.
    static Response Error(int status, std::string_view message);
};

// Escapes UTF-8 text for use inside a JSON string (without the quotes).
std::string JsonEscape(std::string_view text);

using ResponseCallback = std::function<void(Response)>;
using RequestHandler = std::function<void(Request, ResponseCallback done)>;
using WebSocketRequest = boost::beast::http::request<boost::beast::http::string_body>;
using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// A connection that asked for a WebSocket: exactly one of plain and tls is
// set (tls on a TLS port, its handshake done). Its executor is the
// connection's strand on the server's io_context. While `hold` lives the
// connection counts against the server's connection limits: the receiver
// keeps it as long as the connection.
struct UpgradedConnection {
    std::unique_ptr<PlainStream> plain;
    std::unique_ptr<TlsStream> tls;
    std::shared_ptr<void> hold;
    std::string peer;  // "ip:port"
};

// Receives the connection and the upgrade request; it owns both from then
// on (the WebSocket handshake is the receiver's job).
using WebSocketHandler = std::function<void(UpgradedConnection &&, WebSocketRequest &&)>;

struct HttpServerOptions {
    std::string address = "0.0.0.0";  // IPv4 or IPv6 literal
    quint16 port = 9090;               // 0 = pick a free port (see HttpServer::port())
    int threads = 2;                   // network threads running the io_context
    std::size_t headerLimit = 16 * 1024;
    std::size_t bodyLimit = 16 * 1024 * 1024;
    // Body limit of POST /datasnap/TServerMethods1.* and POST /datasnap/session
    // (at most bodyLimit).
    std::size_t callBodyLimit = 256 * 1024;
    std::chrono::milliseconds readTimeout{30000};  // idle time allowed while reading or writing
    // A request's header and body must have arrived this long after its first byte.
    std::chrono::milliseconds requestTimeout{60000};
    std::chrono::milliseconds shutdownGrace{10000};  // bound of stop()'s wait for in-flight work
    // HTTPS/WSS only when set (see MakeServerTlsContext); plain HTTP when null.
    std::shared_ptr<boost::asio::ssl::context> tls;
    std::chrono::milliseconds handshakeTimeout{10000};  // TLS handshake, from the connection on
    // Connection and body memory limits; shared by the servers of one
    // process. Null: the server makes one of its own with the defaults.
    std::shared_ptr<ConnectionLimiter> limiter;
};

class HttpServer {
public:
    explicit HttpServer(HttpServerOptions options = {});
    ~HttpServer();  // calls stop()
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Handlers must be set before start().
    void setRpcHandler(RequestHandler handler);
    // Without a health handler /health answers {"status":"ok"}.
    void setHealthHandler(RequestHandler handler);
    // Without a WebSocket handler /datasnap/push answers 404.
    void setWebSocketHandler(WebSocketHandler handler);
    // Requests for any other path, with any verb (Request::rpcMethod empty).
    // Without a fallback handler they answer 404.
    void setFallbackHandler(RequestHandler handler);

    // Binds, listens and starts the network threads. Throws std::runtime_error
    // (Turkish text naming the address) when the address cannot be bound.
    void start();

    // Stops accepting, closes idle connections, lets requests in progress
    // finish and their answers be written (bounded by shutdownGrace), then
    // joins the network threads. Answers that arrive later are dropped.
    // Safe to call more than once.
    void stop();

    // The bound port (the chosen one when the options asked for port 0).
    quint16 port() const;
    std::string address() const;
    const HttpServerOptions &options() const;

    bool tls() const { return options_.tls != nullptr; }

    // The io_context the connections run on (for the push channel).
    boost::asio::io_context &ioContext();

    // Number of requests handed to a handler and not answered yet.
    std::size_t pendingRequests() const;

    struct State;  // shared with the connections; defined in httpserver.cpp

private:
    void doAccept();

    HttpServerOptions options_;
    std::unique_ptr<boost::asio::io_context> ioc_;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::shared_ptr<State> state_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    std::unique_ptr<boost::asio::steady_timer> acceptRetry_;
    std::vector<std::thread> threads_;
    quint16 boundPort_ = 0;
    bool started_ = false;
    bool stopped_ = false;
};

} // namespace tarsel::server
