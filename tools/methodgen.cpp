// methodgen: turns the method declarations (wire/methods.txt) into
//   methodtable_gen.h/.cpp  - the declaration table, for both sides
//   proxim_gen.h/.cpp       - the client proxy TServerMethods1Client
//   servermethods_gen.h/.cpp - the server's interfaces, one per section, and
//                              the dispatcher that routes each method to its
//                              section's group
//
// Every method belongs to a section, declared by a line
//   [section Id] Title
// before its methods; the section's interface is IdSection. Every method
// says who may call it (public, user, staff); parameters that name accounts,
// users or records carry a mark that the dispatcher has checked before the
// method runs (see the head of wire/methods.txt).
//
// usage: methodgen <methods.txt> <output dir>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Param {
    std::string name;
    std::string type;
    bool out = false;
    std::string mark;  // what the parameter names ("account", ...), empty for nothing
};

struct Method {
    std::string name;
    std::vector<Param> params;
    std::string result;
    std::string access;  // "public", "user" or "staff"
    bool writes = false;
    int line = 0;
    int section = 0;  // index into the sections
};

struct Section {
    std::string id;     // "SignIn": interface SignInSection, member signIn of MethodGroups
    std::string title;  // "Sign-in and requests"
};

struct Contract {
    std::vector<Section> sections;
    std::vector<Method> methods;
};

const std::set<std::string> kScalars = {"text", "int32", "int64", "real", "bool"};
const std::set<std::string> kObjects = {"TSonucBilgisi", "TSiparisDipAyrinti", "TTusSonuclari",
                                        "TMobilCariBilgisi", "TAcilisEkran", "TAcilisEkranlariki"};
const std::set<std::string> kResultsOnly = {"reader", "packet", "stream", "none"};
// Marks of integer parameters; "session" goes on the session record.
const std::map<std::string, std::string> kMarks = {
    {"account", "Account"},       {"account?", "AccountOrNone"}, {"self", "Self"},
    {"session", "Session"},       {"order", "Order"},            {"orderline", "OrderLine"},
    {"basketline", "BasketLine"}, {"movement", "Movement"},      {"receipt", "Receipt"},
};
const std::map<std::string, std::string> kAccess = {{"public", "Public"}, {"user", "User"}, {"staff", "Staff"}};

[[noreturn]] void fail(const std::string &file, int line, const std::string &msg)
{
    std::cerr << file << ":" << line << ": " << msg << "\n";
    std::exit(1);
}

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

Contract parse(const std::string &file)
{
    std::ifstream in(file);
    if (!in) fail(file, 0, "cannot open");
    const std::regex sectionRe(R"(^\[section\s+([A-Z][A-Za-z0-9]*)\]\s*(.*)$)");
    Contract contract;
    std::set<std::string> sectionIds;
    const std::regex methodRe(
        R"(^([A-Za-z_][A-Za-z0-9_]*)\((.*)\)\s*->\s*([A-Za-z0-9_]+)(?:\s+([a-z]+))?(\s+write)?$)");
    const std::regex paramRe(R"(^(out\s+)?([A-Za-z_][A-Za-z0-9_]*)\s*:\s*([A-Za-z0-9_]+)(?:\s+([a-z?]+))?$)");
    std::vector<Method> methods;
    std::set<std::string> names;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::smatch m;
        if (line[0] == '[') {
            if (!std::regex_match(line, m, sectionRe)) fail(file, n, "not a section line: " + line);
            if (!sectionIds.insert(m[1]).second) fail(file, n, "section declared twice: " + m[1].str());
            if (trim(m[2]).empty()) fail(file, n, "section without a title: " + m[1].str());
            contract.sections.push_back({m[1], trim(m[2])});
            continue;
        }
        if (contract.sections.empty()) fail(file, n, "method before the first [section ...] line");
        if (!std::regex_match(line, m, methodRe)) fail(file, n, "not a method declaration: " + line);
        Method meth;
        meth.name = m[1];
        meth.result = m[3];
        meth.access = m[4];
        meth.writes = m[5].matched;
        meth.line = n;
        // Nothing is open by default: every method says who may call it.
        if (meth.access.empty())
            fail(file, n, "method without who may call it (public, user or staff): " + meth.name);
        if (!kAccess.count(meth.access)) fail(file, n, "unknown caller kind " + meth.access + " (public, user or staff)");
        meth.section = int(contract.sections.size()) - 1;
        if (!names.insert(meth.name).second) fail(file, n, "method declared twice: " + meth.name);
        if (!kScalars.count(meth.result) && !kObjects.count(meth.result) && !kResultsOnly.count(meth.result))
            fail(file, n, "unknown result type " + meth.result);
        std::stringstream ps(m[2].str());
        std::string p;
        std::set<std::string> pnames;
        while (std::getline(ps, p, ',')) {
            p = trim(p);
            if (p.empty()) continue;
            std::smatch pm;
            if (!std::regex_match(p, pm, paramRe)) fail(file, n, "bad parameter: " + p);
            Param par{pm[2], pm[3], pm[1].matched, pm[4]};
            if (!par.mark.empty()) {
                if (!kMarks.count(par.mark)) fail(file, n, "unknown parameter mark " + par.mark);
                if (par.out) fail(file, n, "an out parameter names nothing: " + par.name);
                if ((par.mark == "session") != (par.type == "TSonucBilgisi"))
                    fail(file, n, "\"session\" marks the session record, and only it: " + par.name);
                if (par.mark != "session" && par.type != "int32")
                    fail(file, n, "only int32 parameters name accounts, users and records: " + par.name);
                if (meth.access == "public") fail(file, n, "a public method has no session to check " + par.name);
            }
            if (!kScalars.count(par.type) && !kObjects.count(par.type))
                fail(file, n, "unknown parameter type " + par.type);
            if (par.out && kObjects.count(par.type)) fail(file, n, "object out parameters are not supported");
            if (!par.out && par.type == "int64") fail(file, n, "64-bit integers are output-only");
            if (!pnames.insert(par.name).second) fail(file, n, "parameter named twice: " + par.name);
            meth.params.push_back(par);
        }
        methods.push_back(meth);
    }
    for (std::size_t i = 0; i < contract.sections.size(); ++i) {
        bool used = false;
        for (const auto &meth : methods) used = used || meth.section == int(i);
        if (!used) fail(file, 0, "section without methods: " + contract.sections[i].id);
    }
    contract.methods = std::move(methods);
    return contract;
}

bool isObject(const std::string &t) { return kObjects.count(t) != 0; }
bool isTable(const std::string &t) { return t == "reader" || t == "packet"; }

std::string cppScalar(const std::string &t)
{
    if (t == "text") return "QString";
    if (t == "int32") return "qint32";
    if (t == "int64") return "qint64";
    if (t == "real") return "double";
    if (t == "bool") return "bool";
    return "?";
}

std::string wireTypeEnum(const std::string &t)
{
    static const std::map<std::string, std::string> m = {
        {"text", "Text"},   {"int32", "Int32"},   {"int64", "Int64"},   {"real", "Real"},
        {"bool", "Bool"},   {"reader", "Reader"}, {"packet", "Packet"}, {"stream", "Stream"},
        {"none", "None"},
    };
    auto it = m.find(t);
    return "wire::WireType::" + (it != m.end() ? it->second : std::string("Object"));
}

std::string readerFor(const std::string &t)
{
    if (t == "text") return "wire::ReadText";
    if (t == "int32") return "wire::ReadInt32";
    if (t == "int64") return "wire::ReadInt64";
    if (t == "real") return "wire::ReadReal";
    return "wire::ReadBool";
}

std::string writeScalar(const std::string &t, const std::string &expr)
{
    if (t == "text") return "w.string(" + expr + ");";
    if (t == "int32" || t == "int64") return "w.int64(" + expr + ");";
    if (t == "real") return "w.real(" + expr + ");";
    return "w.boolean(" + expr + ");";
}

// ---- declaration table -----------------------------------------------------

void genTable(const std::vector<Method> &ms, const std::string &dir)
{
    std::ofstream h(dir + "/methodtable_gen.h");
    h << "#pragma once\n// Generated by tools/methodgen from wire/methods.txt. Do not edit.\n\n"
         "#include \"wire/methodtable.h\"\n\nnamespace tarsel::wire {\n\nenum MethodId : int {\n";
    for (const auto &m : ms) h << "    k" << m.name << ",\n";
    h << "    kMethodCount\n};\n\n}  // namespace tarsel::wire\n";

    std::ofstream c(dir + "/methodtable_gen.cpp");
    c << "// Generated by tools/methodgen from wire/methods.txt. Do not edit.\n\n"
         "#include \"generated/methodtable_gen.h\"\n\nnamespace tarsel::wire {\n\nnamespace {\n";
    for (const auto &m : ms) {
        c << "const MethodParam k" << m.name << "Params[] = {";
        if (m.params.empty()) c << "{nullptr, WireType::None, nullptr, false, Mark::None}";
        for (const auto &p : m.params)
            c << "{\"" << p.name << "\", " << wireTypeEnum(p.type) << ", "
              << (isObject(p.type) ? "\"" + p.type + "\"" : std::string("nullptr")) << ", "
              << (p.out ? "true" : "false") << ", Mark::" << (p.mark.empty() ? "None" : kMarks.at(p.mark)) << "}, ";
        c << "};\n";
    }
    c << "}  // namespace\n\nconst MethodDecl kMethods[kMethodCount] = {\n";
    for (const auto &m : ms)
        c << "    {\"" << m.name << "\", k" << m.name << "Params, " << m.params.size() << ", "
          << wireTypeEnum(m.result) << ", " << (isObject(m.result) ? "\"" + m.result + "\"" : std::string("nullptr"))
          << ", Access::" << kAccess.at(m.access) << ", " << (m.writes ? "true" : "false") << "},\n";
    c << "};\n\n}  // namespace tarsel::wire\n";
}

// ---- client proxy ----------------------------------------------------------

std::string proxySignature(const Method &m, const std::string &qual)
{
    std::string ret;
    if (m.result == "none") ret = "void";
    else if (isObject(m.result)) ret = m.result + " *";
    else if (isTable(m.result)) ret = "DataTable";
    else if (m.result == "stream") ret = "QIODevice *";
    else ret = cppScalar(m.result);
    std::string s = ret + (ret.back() == '*' ? "" : " ") + qual + m.name + "(";
    bool first = true;
    for (const auto &p : m.params) {
        if (!first) s += ", ";
        first = false;
        if (isObject(p.type)) s += "std::unique_ptr<" + p.type + "> " + p.name;
        else if (p.out) s += cppScalar(p.type) + " &" + p.name;
        else if (p.type == "text") s += "const QString &" + p.name;
        else s += cppScalar(p.type) + " " + p.name;
    }
    return s + ")";
}

void genProxy(const std::vector<Method> &ms, const std::string &dir)
{
    std::ofstream h(dir + "/proxim_gen.h");
    h << "#pragma once\n// Generated by tools/methodgen from wire/methods.txt. Do not edit.\n\n"
         "#include \"remote/proxybase.h\"\n\nnamespace tarsel {\n\n"
         "// One operation per server method. The proxy lives for one call (or a few\n"
         "// calls of one routine); objects, streams and tables it returns are owned as\n"
         "// documented on each result kind in remote/proxybase.h.\n"
         "class TServerMethods1Client : public ProxyBase {\npublic:\n"
         "    explicit TServerMethods1Client(DSConnection &connection) : ProxyBase(connection) {}\n\n";
    for (const auto &m : ms) h << "    " << proxySignature(m, "") << ";\n";
    h << "};\n\n}  // namespace tarsel\n";

    std::ofstream c(dir + "/proxim_gen.cpp");
    c << "// Generated by tools/methodgen from wire/methods.txt. Do not edit.\n\n"
         "#include \"generated/proxim_gen.h\"\n\n#include \"generated/methodtable_gen.h\"\n#include \"remote/baglantiu.h\"\n"
         "#include \"remote/mobilstokunit.h\"\n#include \"wire/tablecodec.h\"\n\nnamespace tarsel {\n\n";
    for (const auto &m : ms) {
        c << proxySignature(m, "TServerMethods1Client::") << "\n{\n";
        c << "    Command &cmd = command(wire::k" << m.name << ");\n";
        c << "    wire::JsonWriter w;\n    beginParams(w);\n";
        for (const auto &p : m.params) {
            if (p.out) {
                c << "    w.null();  // " << p.name << " (out)\n";
            } else if (isObject(p.type)) {
                c << "    if (" << p.name << ") objectform::WriteObject(w, *" << p.name << "); else w.null();\n";
                c << "    " << p.name << ".reset();  // released once it is in its JSON form\n";
            } else {
                c << "    " << writeScalar(p.type, p.name) << "\n";
            }
        }
        c << "    endParams(w);\n";
        bool readsBack = m.result != "none";
        for (const auto &p : m.params) readsBack = readsBack || p.out;
        c << (readsBack ? "    Reply &reply = execute(cmd, w.take());\n" : "    execute(cmd, w.take());\n");
        int pos = 0;
        for (const auto &p : m.params) {
            if (p.out)
                c << "    " << p.name << " = " << readerFor(p.type) << "(reply.at(" << pos << "), \"" << p.name
                  << "\");\n";
            ++pos;
        }
        const std::string res = "reply.at(" + std::to_string(pos) + ")";
        if (m.result == "none") {
            // nothing to read
        } else if (isObject(m.result)) {
            c << "    return cmd.keepObject(objectform::ReadOptionalObject<" << m.result << ">(" << res << "));\n";
        } else if (isTable(m.result)) {
            c << "    return reply.table(" << pos << ");\n";
        } else if (m.result == "stream") {
            c << "    return cmd.keepStream(reply.stream(" << pos << "));\n";
        } else {
            c << "    return " << readerFor(m.result) << "(" << res << ", \"result\");\n";
        }
        c << "}\n\n";
    }
    c << "}  // namespace tarsel\n";
}

// ---- server interface and dispatcher ---------------------------------------

std::string serverSignature(const Method &m, const std::string &qual)
{
    std::string ret;
    if (m.result == "none") ret = "void";
    else if (isObject(m.result)) ret = "std::unique_ptr<" + m.result + ">";
    else if (isTable(m.result)) ret = "DataTable";
    else if (m.result == "stream") ret = "QByteArray";
    else ret = cppScalar(m.result);
    std::string s = ret + " " + qual + m.name + "(";
    bool first = true;
    for (const auto &p : m.params) {
        if (!first) s += ", ";
        first = false;
        if (isObject(p.type)) s += "const " + p.type + " *" + p.name;
        else if (p.out) s += cppScalar(p.type) + " &" + p.name;
        else if (p.type == "text") s += "const QString &" + p.name;
        else s += cppScalar(p.type) + " " + p.name;
    }
    return s + ")";
}

std::string interfaceName(const Section &s) { return s.id + "Section"; }
std::string stubName(const Section &s) { return s.id + "Stub"; }
std::string memberName(const Section &s)
{
    std::string m = s.id;
    m[0] = char(std::tolower(static_cast<unsigned char>(m[0])));
    return m;
}

void genServer(const Contract &contract, const std::string &dir)
{
    const auto &ms = contract.methods;
    std::ofstream h(dir + "/servermethods_gen.h");
    h << "#pragma once\n// Generated by tools/methodgen from wire/methods.txt. Do not edit.\n\n"
         "#include \"server/methods/dispatch.h\"\n\nnamespace tarsel::server {\n\n"
         "// One interface per section of wire/methods.txt; the section's group (server/methods/)\n"
         "// implements every method of it. Each XStub answers 'not implemented' for every\n"
         "// method it does not override (for tests that need a few methods).\n\n";
    for (std::size_t si = 0; si < contract.sections.size(); ++si) {
        const Section &sec = contract.sections[si];
        h << "// " << sec.title << "\nclass " << interfaceName(sec) << " {\npublic:\n    virtual ~"
          << interfaceName(sec) << "() = default;\n\n";
        for (const auto &m : ms)
            if (m.section == int(si)) h << "    virtual " << serverSignature(m, "") << " = 0;\n";
        h << "};\n\nclass " << stubName(sec) << " : public " << interfaceName(sec) << " {\npublic:\n";
        for (const auto &m : ms)
            if (m.section == int(si)) h << "    " << serverSignature(m, "") << " override;\n";
        h << "};\n\n";
    }
    h << "// The groups that answer one call, one per section. A missing group answers\n"
         "// 'not implemented' for the methods of its section.\nstruct MethodGroups {\n";
    for (const auto &sec : contract.sections)
        h << "    " << interfaceName(sec) << " *" << memberName(sec) << " = nullptr;\n";
    h << "};\n\n"
         "// Decodes the parameters of one call, runs the method on its section's group\n"
         "// and encodes its answer. Before the method runs, the guard checks that the\n"
         "// caller may call it and every parameter that names an account, a user or a\n"
         "// record (it throws to refuse). Throws wire::ProtocolError for parameters of\n"
         "// the wrong count or type.\n"
         "void Dispatch(const MethodGroups &groups, CallGuard &guard, int methodId, wire::Element params,\n"
         "              RpcAnswer &answer);\n\n"
         "}  // namespace tarsel::server\n";

    std::ofstream c(dir + "/servermethods_gen.cpp");
    c << "// Generated by tools/methodgen from wire/methods.txt. Do not edit.\n\n"
         "#include \"generated/servermethods_gen.h\"\n\n#include \"generated/methodtable_gen.h\"\n#include \"wire/tablecodec.h\"\n\n"
         "namespace tarsel::server {\n\n";
    for (const auto &m : ms) {
        c << serverSignature(m, stubName(contract.sections[std::size_t(m.section)]) + "::") << "\n{\n";
        for (const auto &p : m.params) c << "    (void)" << p.name << ";\n";
        c << "    throw NotImplemented(\"" << m.name << "\");\n}\n\n";
    }
    c << "namespace {\n\n"
         "template <class Group> Group &Require(Group *group, const char *method)\n{\n"
         "    if (!group) throw NotImplemented(method);\n    return *group;\n}\n\n"
         "}  // namespace\n\n";
    c << "void Dispatch(const MethodGroups &groups, CallGuard &guard, int methodId, wire::Element params,\n"
         "              RpcAnswer &answer)\n{\n"
         "    const wire::MethodDecl &decl = wire::kMethods[methodId];\n"
         "    guard.method(decl);\n"
         "    const simdjson::dom::array args = CheckParams(decl, params);\n"
         "    switch (methodId) {\n";
    for (const auto &m : ms) {
        c << "    case wire::k" << m.name << ": {\n";
        int pos = 0;
        for (const auto &p : m.params) {
            const std::string at = "args.at(" + std::to_string(pos) + ").value_unsafe()";
            const std::string what = "\"" + m.name + " parameter " + std::to_string(pos) + " (" + p.name + ")\"";
            if (p.out) c << "        " << cppScalar(p.type) << " " << p.name << "{};\n";
            else if (isObject(p.type))
                c << "        const auto " << p.name << " = ReadParamObject<" << p.type << ">(" << at << ", " << what
                  << ");\n";
            else
                c << "        const " << cppScalar(p.type) << " " << p.name << " = " << readerFor(p.type) << "(" << at
                  << ", " << what << ");\n";
            ++pos;
        }
        for (const auto &p : m.params) {
            if (p.mark.empty()) continue;
            if (p.mark == "session") c << "        guard.sessionRecord(" << p.name << ".get());\n";
            else c << "        guard.parameter(wire::Mark::" << kMarks.at(p.mark) << ", " << p.name << ");\n";
        }
        std::string call = "Require(groups." + memberName(contract.sections[std::size_t(m.section)]) + ", \"" +
                           m.name + "\")." + m.name + "(";
        bool first = true;
        for (const auto &p : m.params) {
            if (!first) call += ", ";
            first = false;
            call += isObject(p.type) ? p.name + ".get()" : p.name;
        }
        call += ")";
        if (m.result == "none") c << "        " << call << ";\n";
        else c << "        auto result = " << call << ";\n";
        // Out parameters and the result, by position; inputs answer null.
        const bool stream = m.result == "stream";
        c << "        wire::JsonWriter &w = answer.begin(" << (stream ? "true" : "false") << ");\n";
        for (const auto &p : m.params) {
            if (p.out) c << "        " << writeScalar(p.type, p.name) << "\n";
            else c << "        w.null();\n";
        }
        if (m.result == "none") c << "        w.null();\n";
        else if (isObject(m.result))
            c << "        if (result) objectform::WriteObject(w, *result); else w.null();\n";
        else if (isTable(m.result)) c << "        wire::WriteTable(w, result);\n";
        else if (stream) c << "        answer.setStream(std::move(result), w);\n";
        else c << "        " << writeScalar(m.result, "result") << "\n";
        c << "        answer.end();\n        return;\n    }\n";
    }
    c << "    }\n    throw wire::ProtocolError(\"unknown method id\");\n}\n\n}  // namespace tarsel::server\n";
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: methodgen <methods.txt> <output dir>\n";
        return 2;
    }
    const Contract contract = parse(argv[1]);
    genTable(contract.methods, argv[2]);
    genProxy(contract.methods, argv[2]);
    genServer(contract, argv[2]);
    return 0;
}
