// Fuzz target: a method call's parameters as the server decodes them, and a
// method's answer as the client decodes it.
//
// The first byte picks a declared method; the rest is the JSON text. The
// text is decoded as that method's parameter array (every input position by
// its declared type, objects into their transfer objects) and as its answer
// (JSON answer or stream header, then every out position and the result by
// declared type, tables into a DataTable). Any input must end in a value or a
// ProtocolError / RemoteError; nothing else may escape, crash or leak.

#include "generated/methodtable_gen.h"
#include "remote/baglantiu.h"
#include "remote/dsconnection.h"
#include "remote/mobilstokunit.h"
#include "remote/objectform.h"
#include "remote/proxybase.h"
#include "wire/json.h"
#include "wire/tablecodec.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace tarsel;

namespace {

void readObject(const char *type, wire::Element e)
{
    const std::string t(type);
    if (t == "TSonucBilgisi") objectform::ReadOptionalObject<TSonucBilgisi>(e);
    else if (t == "TSiparisDipAyrinti") objectform::ReadOptionalObject<TSiparisDipAyrinti>(e);
    else if (t == "TTusSonuclari") objectform::ReadOptionalObject<TTusSonuclari>(e);
    else if (t == "TMobilCariBilgisi") objectform::ReadOptionalObject<TMobilCariBilgisi>(e);
    else if (t == "TAcilisEkran") objectform::ReadOptionalObject<TAcilisEkran>(e);
    else if (t == "TAcilisEkranlariki") objectform::ReadOptionalObject<TAcilisEkranlariki>(e);
    else __builtin_trap();  // a type the declarations do not have
}

void readValue(wire::WireType type, const char *objectType, wire::Element e)
{
    switch (type) {
    case wire::WireType::Text: wire::ReadText(e, "x"); break;
    case wire::WireType::Int32: wire::ReadInt32(e, "x"); break;
    case wire::WireType::Int64: wire::ReadInt64(e, "x"); break;
    case wire::WireType::Real: wire::ReadReal(e, "x"); break;
    case wire::WireType::Bool: wire::ReadBool(e, "x"); break;
    case wire::WireType::Object: readObject(objectType, e); break;
    case wire::WireType::Reader:
    case wire::WireType::Packet: {
        DataTable t;
        wire::ReadTable(e, t);
        break;
    }
    case wire::WireType::Stream:
    case wire::WireType::None: break;
    }
}

// The server's side: {"params":[...]} with one value per declared parameter.
void decodeCall(const wire::MethodDecl &decl, std::string_view json)
{
    try {
        simdjson::dom::parser parser;
        const wire::Element doc = wire::ParseDocument(parser, json);
        simdjson::dom::array params;
        if (doc["params"].get_array().get(params)) return;
        if (params.size() != decl.paramCount) return;
        std::size_t i = 0;
        for (wire::Element e : params) {
            const wire::MethodParam &p = decl.params[i++];
            if (!p.out) readValue(p.type, p.objectType, e);
        }
    } catch (const wire::ProtocolError &) {
    }
}

// The client's side: the answer of a call, as a JSON body and as the header
// of a stream answer.
void decodeAnswer(const wire::MethodDecl &decl, std::string_view json, bool asStreamHeader)
{
    HttpResult http;
    http.status = 200;
    if (asStreamHeader) http.resultHeader = std::string(json);
    else http.body = QByteArray(json.data(), qsizetype(json.size()));
    Reply reply;
    try {
        reply.load(std::move(http), decl);
        for (std::size_t i = 0; i < decl.paramCount; ++i)
            if (decl.params[i].out) readValue(decl.params[i].type, nullptr, reply.at(int(i)));
        const int pos = int(decl.resultPosition());
        if (decl.result == wire::WireType::Reader || decl.result == wire::WireType::Packet) reply.table(pos);
        else if (decl.result == wire::WireType::Stream) reply.stream(pos);
        else if (decl.hasResult()) readValue(decl.result, decl.resultObjectType, reply.at(pos));
    } catch (const RemoteError &) {
    } catch (const wire::ProtocolError &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) return 0;
    const wire::MethodDecl &decl = wire::kMethods[data[0] % wire::kMethodCount];
    const std::string_view json(reinterpret_cast<const char *>(data + 1), size - 1);
    decodeCall(decl, json);
    decodeAnswer(decl, json, false);
    decodeAnswer(decl, json, true);
    return 0;
}
