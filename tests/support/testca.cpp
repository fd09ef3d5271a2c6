/*
 * Makes the throw-away authority by writing a bash script of openssl commands into the temporary
 * folder and running it there, so every file the getters name exists once the constructor returns;
 * write() adds more files to the same folder. The script's set -e ends it at the first failing
 * command, and its closing openssl verify fails the run unless the server certificate chains
 * through the intermediate to the root.
 */
#include "tests/support/testca.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tarsel::test {

namespace {

constexpr const char *kScript = R"(set -e
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
key ca.key
openssl req -x509 -new -key ca.key -out ca.pem -days 2 -subj "/CN=Tarsel Test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
key other-ca.key
openssl req -x509 -new -key other-ca.key -out other-ca.pem -days 2 -subj "/CN=Tarsel Other CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
printf 'basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n' > int.cnf
key int.key
openssl req -new -key int.key -out int.csr -subj "/CN=Tarsel Test Intermediate"
openssl x509 -req -in int.csr -CA ca.pem -CAkey ca.key -set_serial 2 -out int.pem -days 2 -extfile int.cnf 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' > server.cnf
key server.key
openssl req -new -key server.key -out server.csr -subj "/CN=127.0.0.1"
openssl x509 -req -in server.csr -CA int.pem -CAkey int.key -set_serial 3 -out server.pem -days 2 -extfile server.cnf 2>/dev/null
cat server.pem int.pem > server-full.pem
openssl verify -CAfile ca.pem -untrusted int.pem server.pem >/dev/null
)";

} // namespace

TestCa::TestCa()
{
    if (!dir_.isValid())
        throw std::runtime_error("TestCa: no temporary folder");
    write("make.sh", kScript);
    // The folder is single-quoted for the shell, and all script output goes to make.log, which is
    // the only diagnostic kept.
    const std::string command = "cd '" + folder() + "' && bash make.sh > make.log 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream log(path("make.log"));
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        throw std::runtime_error("TestCa: openssl failed: " + text);
    }
}

// Truncates any file of that name, writes the bytes as given and answers the full path; the stream
// check after writing catches both a failed open and a failed write.
std::string TestCa::write(const std::string &name, const std::string &text) const
{
    const std::string p = dir_.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("TestCa: cannot write " + p);
    return p;
}

} // namespace tarsel::test
