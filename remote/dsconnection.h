#pragma once
// The server connection: its description (host, port, context path...) and,
// while open, one keep-alive HTTP connection to the application server.
//
// A connection is used by one thread at a time. Routines make a private copy
// of the main window's description for each call (CloneDescription), open it,
// call, and close it again; no connection outlives its call.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarsel {

// A failure of the transport: the server could not be reached or the
// connection broke during a call. The text is shown to the user as it is.
class ConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error answered by the server (its own text), or a malformed answer.
class RemoteError : public std::runtime_error {
public:
    RemoteError(const std::string &text, int httpStatus = 500, std::string why = {})
        : std::runtime_error(text), status(httpStatus), reason(std::move(why))
    {
    }
    int status;
    std::string reason;  // the answer's "reason" ("method": the method's own refusal)
};

struct HttpResult {
    long status = 0;
    std::string contentType;
    std::string resultHeader;  // X-Tarsel-Result of a stream answer
    QByteArray body;
};

// What the server says to a sign-in (see SignIn).
struct SignInAnswer {
    enum class Verdict {
        Accepted,  // the credentials are right: token holds the new session
        Inactive,  // the credentials are right, but the user may not sign in
        Refused,   // wrong user name or password, or an unknown machine
    };
    Verdict verdict = Verdict::Refused;
    QByteArray token;
};

class DSConnection {
public:
    DSConnection();
    ~DSConnection();
    DSConnection(const DSConnection &) = delete;
    DSConnection &operator=(const DSConnection &) = delete;

    // Connection description.
    QString DriverName = QStringLiteral("DataSnap");
    QString CommunicationProtocol = QStringLiteral("tcp/ip");
    QString HostName = QStringLiteral("127.0.0.1");
    QString Port = QStringLiteral("9090");
    QString DatasnapContext = QStringLiteral("datasnap/");
    QString Filters = QStringLiteral("{}");
    bool LoginPrompt = false;
    int ConnectTimeoutMs = 2000;  // per open attempt
    int StallTimeoutSec = 120;    // a call is abandoned when no byte moves for this long
    // The signed-in user's session: once set, every request carries it
    // ("Authorization: Bearer <token>"). It is part of the description, so the
    // private copy made for each call carries it too.
    QByteArray SessionToken;
    // https instead of http; the server's certificate is verified against
    // the system's issuers and CaFile (PEM, when not empty). Both start as
    // the deployment settings say (serverTls, caFile in tarselb2b.conf).
    // A certificate that fails verification ends the call with a
    // ConnectionError whose text is kCertificateNotVerifiedText.
    bool UseTls = false;
    QString CaFile;

    // Called on the calling thread as the bytes of an answer's body arrive:
    // received so far and the announced length (-1 when not announced). Not
    // part of the description: copies do not take it.
    std::function<void(qint64 received, qint64 expected)> OnReceive;

    // A new, closed connection with the same description.
    std::unique_ptr<DSConnection> CloneDescription() const;
    void CopyDescriptionFrom(const DSConnection &other);

    // Opens the transport and proves that the server answers (handshake).
    // Throws ConnectionError when it does not.
    void Open();
    void Close();
    bool Connected() const { return handle_ != nullptr; }

    // One request on the open connection. Throws ConnectionError.
    HttpResult Post(const QString &methodName, std::string &&body);

    // Signs in on the open connection with this machine's identifier and the
    // user name and password as typed. Throws ConnectionError when the server
    // cannot be reached and RemoteError (the server's text) for any other
    // answer. Does not set SessionToken.
    SignInAnswer SignIn(const QString &machine, const QString &user, const QString &password);

    QString BaseUrl() const;

private:
    HttpResult perform(const std::string &url, std::string *postBody, long timeoutMs);

    void *handle_ = nullptr;  // CURL easy handle while open
};

}  // namespace tarsel
