/*
 * Starts the tarsel-server executable as a child process and tracks it for tests. start() or
 * startOn() prepares a temporary folder with an empty configuration file and a log path and picks
 * the database; launch() spawns the server with stdout on a pipe and stderr in the log file. A
 * reader thread collects stdout into stdout_ under m_ and wakes launch() through cv_ until both
 * listening lines give a port. stop(), waitForExit() and running() reap the child and keep its
 * decoded status in exitStatus_. run() is a separate static path that runs the executable to
 * completion with files for stdin, stdout and stderr.
 */
#include "tests/support/serverprocess.h"

#include "tests/support/pgtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace tarsel::test {

namespace {

// The two lines the server prints on stdout once it listens; launch() waits for both.
constexpr std::string_view kListening = "tarsel-server listening on ";
constexpr std::string_view kWebListening = "tarsel-server web on ";

// The port at the end of the line that follows marker in text, 0 when the
// line is not complete.
int PortAfter(const std::string &text, std::string_view marker)
{
    const auto at = text.find(marker);
    if (at == std::string::npos)
        return 0;
    const auto end = text.find('\n', at);
    if (end == std::string::npos)
        return 0;
    const std::string line = text.substr(at + marker.size(), end - at - marker.size());
    // The last colon is taken, so an address that contains colons still leaves only the port after
    // it.
    const auto colon = line.rfind(':');
    if (colon == std::string::npos)
        return 0;
    const int port = std::atoi(line.c_str() + colon + 1);
    // atoi gives 0 for non-digits; any value outside 1..65535 becomes 0, which launch() treats as
    // not yet reported.
    return port > 0 && port <= 65535 ? port : 0;
}

// A file that cannot be opened reads as an empty string, so log() is empty before the log exists.
std::string ReadWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// argv for posix_spawn; keeps the strings alive.
struct Argv {
    // The executable path comes first, as argv[0], and is also the path posix_spawn runs. All
    // strings are stored before any pointer is taken, because later push_backs could move them.
    explicit Argv(const QStringList &args)
    {
        storage.push_back(QFile::encodeName(ServerProcess::executable()).toStdString());
        for (const QString &a : args)
            storage.push_back(a.toStdString());
        for (auto &s : storage)
            ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    std::vector<std::string> storage;
    std::vector<char *> ptrs;
};

// In the child, stdin is opened from stdinPath and the given descriptors become stdout and stderr;
// the parent's copies stay open, and the caller has to close them. The child inherits this
// process's environment.
pid_t Spawn(const QStringList &args, int stdoutFd, int stderrFd, const char *stdinPath = "/dev/null")
{
    Argv argv(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath, O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    pid_t pid = -1;
    // posix_spawn reports failure through its return value, not errno, hence strerror(rc).
    const int rc = posix_spawn(&pid, argv.ptrs[0], &actions, nullptr, argv.ptrs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv.storage[0] + ": " + std::strerror(rc));
    return pid;
}

// Polls waitpid until the child ends or the deadline passes.
bool WaitPid(pid_t pid, std::chrono::steady_clock::time_point deadline, int *status)
{
    for (;;) {
        // WNOHANG keeps each check from blocking, so the deadline is tested about every 10 ms.
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno != EINTR)
            return true;  // not our child any more
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

// Example: a child killed by SIGKILL gives 137 (128 + 9), and exit(3) gives 3; -1 covers statuses
// that are neither an exit nor a signal.
int DecodeWaitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

QString ServerProcess::executable()
{
    return QStringLiteral(TARSEL_SERVER_EXE);
}

ServerProcess::ServerProcess(Database database) : database_(database) {}

// The server is stopped before the reader thread is joined, because the reader only ends when the
// child's stdout reaches end of file.
ServerProcess::~ServerProcess()
{
    if (pid_ > 0) {
        const int code = stop();
        if (code != 0)
            ADD_FAILURE() << "tarsel-server ended with status " << code << "; log:\n" << log();
    }
    if (reader_.joinable())
        reader_.join();
    pg_.reset();  // after the server has gone: drops its schema
}

QString ServerProcess::pgSchema() const
{
    return pg_ ? pg_->name() : QString();
}

QString ServerProcess::dataDir() const
{
    return dir_ ? dir_->path() : QString();
}

QString ServerProcess::databasePath() const
{
    return dir_ ? dir_->filePath(QStringLiteral("tarsel.db")) : QString();
}

std::string ServerProcess::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string ServerProcess::webUrl(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(webPort_) + std::string(path);
}

void ServerProcess::restart(const QStringList &extraArgs, std::chrono::milliseconds timeout)
{
    // restart keeps dir_, pg_, databaseUrl_ and dbArgs_ from the last start, so the server comes
    // back on the same data; launch() still truncates the log file.
    if (!dir_) throw std::logic_error("ServerProcess::restart: never started");
    if (pid_ > 0) stop();
    launch(extraArgs, timeout);
}

void ServerProcess::start(const QStringList &extraArgs, std::chrono::milliseconds timeout)
{
    if (pid_ > 0)
        throw std::logic_error("ServerProcess::start: already running");
    // Replacing dir_ destroys the previous QTemporaryDir, which removes the earlier folder along
    // with its SQLite file and log.
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // The empty file is what launch() passes with --config, so it has to exist before any launch,
    // including restarts.
    const QString config = dir_->filePath(QStringLiteral("empty.conf"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + config.toStdString());
    }
    logPath_ = dir_->filePath(QStringLiteral("server.log"));

    // A fresh database for every start: a new SQLite file above, or a new
    // PostgreSQL schema (the one of the previous start goes now).
    pg_.reset();
    databaseUrl_ = QStringLiteral("sqlite:") + databasePath();
    dbArgs_.clear();
    // PostgreSQL is used only when this object asked for it and PgTestAvailable() agrees;
    // otherwise the SQLite URL set above stands.
    if (database_ == Database::FromEnvironment && PgTestAvailable()) {
        if (!QCoreApplication::instance())
            throw std::logic_error("ServerProcess: PostgreSQL needs a QCoreApplication (include "
                                   "tests/support/qtcoreapp.h)");
        // The previous schema was already dropped by pg_.reset() above, before this one is made.
        pg_ = std::make_unique<PgTestSchema>();
        databaseUrl_ = pg_->url();
        // Test servers run side by side on one PostgreSQL: keep the
        // connections per server low.
        dbArgs_ << QStringLiteral("--db-threads") << QStringLiteral("2");
    }
    launch(extraArgs, timeout);
}

void ServerProcess::startOn(const QString &databaseUrl, const QStringList &extraArgs,
                            std::chrono::milliseconds timeout)
{
    // Safe to call on an object whose server is not running, since stop() then returns -1 at once.
    // The caller's URL is used as given: no schema is created or dropped for it, and --db-threads
    // 2 is always passed.
    stop();
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid())
        throw std::runtime_error("cannot create a temporary folder");
    {
        QFile f(dir_->filePath(QStringLiteral("empty.conf")));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the configuration file");
    }
    logPath_ = dir_->filePath(QStringLiteral("server.log"));
    pg_.reset();
    databaseUrl_ = databaseUrl;
    dbArgs_ = {QStringLiteral("--db-threads"), QStringLiteral("2")};
    launch(extraArgs, timeout);
}

void ServerProcess::launch(const QStringList &extraArgs, std::chrono::milliseconds timeout)
{
    // Port 0 for both listeners makes the system pick free ports, which the server then reports on
    // stdout.
    QStringList args{QStringLiteral("serve"),
                     QStringLiteral("--config"), dir_->filePath(QStringLiteral("empty.conf")),
                     QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("--port"), QStringLiteral("0"),
                     QStringLiteral("--web-port"), QStringLiteral("0"),
                     QStringLiteral("--data-dir"), dir_->path(),
                     QStringLiteral("--db"), databaseUrl_};
    args += dbArgs_;
    args += extraArgs;

    int pipeFds[2];
    // O_CLOEXEC keeps these descriptors out of children spawned by other threads; the child still
    // gets its stdout and stderr, because a dup2 copy does not keep the close-on-exec flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const int logFd = ::open(QFile::encodeName(logPath_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFd < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw std::runtime_error("cannot create " + logPath_.toStdString());
    }
    try {
        // After spawning, the parent closes its write end and the log descriptor, so the reader
        // sees end of file as soon as the server closes its stdout.
        pid_ = Spawn(args, pipeFds[1], logFd);
    } catch (...) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::close(logFd);
        throw;
    }
    ::close(pipeFds[1]);
    ::close(logFd);
    {
        // The buffer and flag are reset under m_ so that the wait below sees only this launch's
        // output.
        std::lock_guard<std::mutex> lock(m_);
        stdout_.clear();
        stdoutClosed_ = false;
    }
    // A reader left from an earlier launch is joined first; assigning to a std::thread that is
    // still joinable calls std::terminate.
    if (reader_.joinable())
        reader_.join();
    reader_ = std::thread(&ServerProcess::readStdout, this, pipeFds[0]);

    std::unique_lock<std::mutex> lock(m_);
    // The wait ends when both ports are known, when stdout closes (for instance because the server
    // exited) or at the time-out; readStdout notifies cv_ after each chunk, and the predicate is
    // checked again each time.
    cv_.wait_for(lock, timeout, [this] {
        return stdoutClosed_ || (PortAfter(stdout_, kListening) && PortAfter(stdout_, kWebListening));
    });
    const int port = PortAfter(stdout_, kListening);
    const int webPort = PortAfter(stdout_, kWebListening);
    lock.unlock();

    // A missing port stops the child, allowing 5 s before SIGKILL, and the error carries its
    // status and log, so the failed child does not keep running.
    if (!port || !webPort) {
        const int code = stop(std::chrono::seconds(5));
        throw std::runtime_error("tarsel-server did not report its listening ports (exit status " +
                                 std::to_string(code) + "); log:\n" + log());
    }
    port_ = static_cast<quint16>(port);
    webPort_ = static_cast<quint16>(webPort);
}

// Runs on reader_. Each chunk is appended under m_ and cv_ is notified; a read of 0 (end of file)
// or an error other than EINTR marks stdout closed, wakes the waiters, ends the loop and closes
// the read end.
void ServerProcess::readStdout(int fd)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        std::lock_guard<std::mutex> lock(m_);
        if (n <= 0) {
            stdoutClosed_ = true;
            cv_.notify_all();
            break;
        }
        stdout_.append(buf, static_cast<std::size_t>(n));
        cv_.notify_all();
    }
    ::close(fd);
}

// Reaps the child once it has ended: pid_ becomes -1, so a later stop() returns -1 and
// waitForExit() returns the recorded status.
bool ServerProcess::running()
{
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exitStatus_ = DecodeWaitStatus(status);
        pid_ = -1;
        return false;
    }
    return true;
}

void ServerProcess::signal(int sig)
{
    if (pid_ > 0)
        ::kill(pid_, sig);
}

// With no child, the status of the last reaped one is returned, -1 before any. On time-out -2 is
// returned and pid_ is kept, so stop() can go on to SIGKILL.
int ServerProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return exitStatus_;
    int status = 0;
    if (!WaitPid(pid_, std::chrono::steady_clock::now() + timeout, &status))
        return -2;
    exitStatus_ = DecodeWaitStatus(status);
    pid_ = -1;
    if (reader_.joinable())
        reader_.join();
    return exitStatus_;
}

// Example: a server that ignores SIGTERM for the whole time-out is sent SIGKILL and gives 137; if
// it still has not ended after 10 more seconds, -2 is returned.
int ServerProcess::stop(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return -1;
    ::kill(pid_, SIGTERM);
    int code = waitForExit(timeout);
    if (code == -2) {
        ::kill(pid_, SIGKILL);
        code = waitForExit(std::chrono::seconds(10));
    }
    return code;
}

std::string ServerProcess::log() const
{
    return logPath_.isEmpty() ? std::string() : ReadWholeFile(logPath_);
}

std::string ServerProcess::stdoutText() const
{
    std::lock_guard<std::mutex> lock(m_);
    return stdout_;
}

// stdin reads from a file holding input, and stdout and stderr go to files rather than pipes, so a
// large output cannot block the child; both files are read back after it ends, and all three are
// removed with tmp when run() returns.
ServerProcess::RunResult ServerProcess::run(const QStringList &args, std::chrono::milliseconds timeout,
                                            const std::string &input)
{
    QTemporaryDir tmp;
    if (!tmp.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    const QByteArray outPath = QFile::encodeName(tmp.filePath(QStringLiteral("out")));
    const QByteArray errPath = QFile::encodeName(tmp.filePath(QStringLiteral("err")));
    const int outFd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outFd < 0 || errFd < 0)
        throw std::runtime_error("cannot create output files");
    const QByteArray inPath = QFile::encodeName(tmp.filePath(QStringLiteral("in")));
    {
        QFile in(QFile::decodeName(inPath));
        if (!in.open(QIODevice::WriteOnly) || in.write(input.data(), qint64(input.size())) != qint64(input.size()))
            throw std::runtime_error("cannot write the input file");
    }
    pid_t pid;
    try {
        pid = Spawn(args, outFd, errFd, inPath.constData());
    } catch (...) {
        ::close(outFd);
        ::close(errFd);
        throw;
    }
    ::close(outFd);
    ::close(errFd);
    RunResult result;
    int status = 0;
    // On time-out the child is killed and reaped with a blocking waitpid, so no zombie is left;
    // exitCode -2 marks the time-out, and the output written so far is still returned.
    if (!WaitPid(pid, std::chrono::steady_clock::now() + timeout, &status)) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.exitCode = -2;
    } else {
        result.exitCode = DecodeWaitStatus(status);
    }
    result.out = ReadWholeFile(QFile::decodeName(outPath));
    result.err = ReadWholeFile(QFile::decodeName(errPath));
    return result;
}

} // namespace tarsel::test
