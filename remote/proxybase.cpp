/*
 * Builds and runs the proxy's remote calls and checks their answers. command() creates one Command
 * per method id on first use, holding the method's declaration and its command text. execute()
 * posts a request through the connection and hands the HTTP result to that Command's Reply.
 * Reply::load validates the answer before at(), table() and stream() read positions from it. A
 * Reply keeps the body bytes and parsed results until the same Command executes again. A non-200
 * status or a malformed answer becomes a RemoteError.
 */
#include "remote/proxybase.h"

#include "generated/methodtable_gen.h"
#include "wire/tablecodec.h"

namespace tarsel {

ProxyBase::~ProxyBase() = default;

ProxyBase::Command &ProxyBase::command(int methodId)
{
    // The table is sized to kMethodCount on first use and indexed by methodId directly, so
    // methodId must lie in 0..kMethodCount-1.
    if (commands_.empty()) commands_.resize(wire::kMethodCount);
    auto &slot = commands_[std::size_t(methodId)];
    // Each slot is filled only once; later calls for the same method reuse its Command, so its
    // text and declaration are built a single time.
    if (!slot) {
        slot = std::make_unique<Command>();
        slot->decl = &wire::kMethods[methodId];
        slot->commandType = QString::fromLatin1(wire::kCommandType.data(), qsizetype(wire::kCommandType.size()));
        // The command text is the fixed prefix followed by the declared method name.
        slot->text = QString::fromLatin1(wire::kCommandPrefix.data(), qsizetype(wire::kCommandPrefix.size())) +
                     QString::fromLatin1(slot->decl->name);
    }
    return *slot;
}

// Callers write each parameter between beginParams and endParams, giving {"params":[...]}.
void ProxyBase::beginParams(wire::JsonWriter &w)
{
    w.beginObject();
    w.key("params");
    w.beginArray();
}

void ProxyBase::endParams(wire::JsonWriter &w)
{
    w.endArray();
    w.endObject();
}

Reply &ProxyBase::execute(Command &cmd, std::string &&request)
{
    // Results of the previous execution are released now.
    cmd.object.reset();
    cmd.stream.reset();
    HttpResult http = connection_.Post(QString::fromLatin1(cmd.decl->name), std::move(request));
    // load throws RemoteError for a bad answer; the reply is returned only when it passed the
    // checks.
    cmd.reply.load(std::move(http), *cmd.decl);
    return cmd.reply;
}

void Reply::load(HttpResult &&http, const wire::MethodDecl &decl)
{
    // Every field is reset first, so nothing from an earlier answer survives into this one.
    decl_ = &decl;
    body_ = std::move(http.body);
    header_.clear();
    streamAnswer_ = false;
    results_ = {};

    // The error body is parsed on a best-effort basis. A body that is not JSON, or has no "error"
    // string, leaves text empty and the generic text is used. For example, status 503 with an
    // empty body yields text naming HTTP 503 and the method.
    if (http.status != 200) {
        // The server's own error text, when it sent one.
        std::string text, reason;
        try {
            simdjson::dom::parser p;
            auto doc = wire::ParseDocument(p, std::string_view(body_.constData(), std::size_t(body_.size())));
            std::string_view sv;
            if (!doc["error"].get_string().get(sv)) text = std::string(sv);
            if (!doc["reason"].get_string().get(sv)) reason = std::string(sv);
        } catch (const std::exception &) {
        }
        if (text.empty())
            text = "Sunucu hatası (HTTP " + std::to_string(http.status) + ", " + decl.name + ")";
        body_.clear();
        throw RemoteError(text, int(http.status), reason);
    }

    std::string_view json;
    // In a stream answer, the JSON result array arrives in the header and the body holds only the
    // raw stream bytes.
    if (!http.resultHeader.empty()) {
        streamAnswer_ = true;
        header_ = std::move(http.resultHeader);
        json = header_;
    } else {
        json = std::string_view(body_.constData(), std::size_t(body_.size()));
    }
    try {
        auto doc = wire::ParseDocument(parser_, json);
        if (streamAnswer_) {
            if (doc.get_array().get(results_)) throw wire::ProtocolError("stream answer header is not an array");
        } else if (doc["result"].get_array().get(results_)) {
            throw wire::ProtocolError("answer has no \"result\" array");
        }
        // Each parameter takes one position, plus one for the result. For example, 2 parameters
        // with a result need 3 positions. Extra positions are accepted.
        const std::size_t expected = decl.paramCount + (decl.hasResult() ? 1 : 0);
        if (results_.size() < expected)
            throw wire::ProtocolError("answer has " + std::to_string(results_.size()) + " positions, expected " +
                                      std::to_string(expected));
    } catch (const wire::ProtocolError &e) {
        // Protocol problems reach callers as RemoteError with status 200, since the transport
        // itself succeeded.
        throw RemoteError(std::string("Sunucudan geçersiz cevap (") + decl.name + "): " + e.what(), 200);
    }
}

wire::Element Reply::at(int position) const
{
    wire::Element e;
    // A position the result array cannot supply ends in a RemoteError that names the position.
    if (results_.at(std::size_t(position)).get(e))
        throw RemoteError("Sunucudan geçersiz cevap: konum " + std::to_string(position) + " yok", 200);
    return e;
}

DataTable Reply::table(int position) const
{
    DataTable t;
    try {
        // A table that does not decode is reported with the method's name rather than as a raw
        // ProtocolError.
        wire::ReadTable(at(position), t);
    } catch (const wire::ProtocolError &e) {
        throw RemoteError(std::string("Sunucudan geçersiz tablo (") + decl_->name + "): " + e.what(), 200);
    }
    return t;
}

std::unique_ptr<QIODevice> Reply::stream(int position)
{
    // Only stream answers have a body to hand out.
    if (!streamAnswer_) throw RemoteError(std::string("Sunucu akış göndermedi (") + decl_->name + ")", 200);
    std::int64_t announced = -1;
    // A missing or non-integer "stream" member gives -1, which never equals a byte count. For
    // example, an announced 1000 with 800 received fails with "800 / 1000".
    if (at(position)["stream"].get_int64().get(announced)) announced = -1;
    if (announced != body_.size())
        throw RemoteError("Sunucudan eksik veri geldi (" + std::to_string(body_.size()) + " / " +
                              std::to_string(announced) + " bayt)",
                          200);
    auto buf = std::make_unique<QBuffer>();
    // The buffer takes the body's bytes, so the stream is valid only for the answer it came from.
    buf->setData(std::move(body_));  // no copy: the buffer takes the received bytes
    buf->open(QIODevice::ReadOnly);
    // body_ is left empty, so a second stream() call fails the length check unless the announced
    // length was 0.
    body_ = QByteArray();
    return buf;
}

}  // namespace tarsel
