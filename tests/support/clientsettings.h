#pragma once
// The client's surroundings for tests that run the real windows against a
// test server: a home folder of its own and the deployment settings.

#include <QString>

namespace tarsel::test {

class ServerProcess;

// Makes `home` the user's home and the desktop's folders (configuration,
// data, runtime) lie inside it: the settings file, documents and downloads
// of the windows under test go there.
void UsePrivateHome(const QString &home);

// Writes "tarselb2b.conf" into `dir`: the server's address and ports, its
// web side for the outside-address query, the request page and the
// installer, and an alias that makes this machine's own computer
// identifier `machine`. Returns the file's path, or an empty string (the
// reason on stderr) when this machine has no computer identifier or the
// file cannot be written.
QString WriteClientSettings(const QString &dir, const ServerProcess &server, const QString &machine);
// The same for a server side on 127.0.0.1 that is not one ServerProcess
// (several instances behind a proxy).
QString WriteClientSettings(const QString &dir, quint16 port, quint16 webPort, const QString &machine);

// Starts `server` as the demo server with `machine` registered, and points
// the client at it: the settings written into `dir` (WriteClientSettings)
// and named by TARSEL_CONFIG. False, the reason on stderr, when either
// fails.
bool StartDemoServerForClient(ServerProcess &server, const QString &dir, const QString &machine);

}  // namespace tarsel::test
