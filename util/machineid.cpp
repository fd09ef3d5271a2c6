/*
 * Derives this machine's identity strings from the running system. The computer identifier is the
 * first fixed disk's serial from sysfs, or else the first network adapter's address, and it is
 * then mapped through an alias table. The host name, the effective user's name and a local IPv4
 * address are read separately. ComputeComputerId takes the sysfs root and a disk-property lookup
 * as parameters, so the same walk runs against /sys with libudev in GetComputerId or against a
 * fake tree. FirstDiskSerial is asked first, FirstAdapterAddress only when the serial is empty,
 * and FinishComputerId runs last.
 */
#include "util/machineid.h"

#include "util/deployment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <limits>
#include <vector>

#include <libudev.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace tarsel {

namespace {

// Text formatMac gives for an all-zero address; FirstAdapterAddress keeps walking adapters while
// its result equals this.
constexpr auto kZeroAddress = "00-00-00-00-00-00";

// sysfs attribute files are small; anything larger is not what we look for.
QByteArray readSmallFile(const QString &path, qint64 limit = 4096)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // One read of at most `limit` bytes: a longer file is cut, not rejected. An unopenable file
    // and an empty one both give an empty array.
    return f.read(limit);
}

// Every code unit up to space, plus DEL, counts, so NUL padding and the newline ending a sysfs
// attribute go with the spaces.
bool isTrimmable(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; }

QString trimControl(const QString &s)
{
    // Only the ends are trimmed; control characters inside stay. An all-trimmable string meets at
    // b == e and gives an empty result.
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimmable(s.at(b))) ++b;
    while (e > b && isTrimmable(s.at(e - 1))) --e;
    return s.mid(b, e - b);
}

QString upperAscii(QString s)
{
    // Only a-z change; non-ASCII letters keep their case, so the result does not depend on the
    // user's locale.
    for (QChar &c : s)
        if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 'a' + 'A');
    return s;
}

// Block devices that are never a physical disk, by name prefix.
bool isVirtualBlockName(const QString &name)
{
    // Prefix match: "sr0" and "loop3" are skipped, "sda" passes, and any name starting with "md"
    // or "fd" is skipped too.
    static const char *const kPrefixes[] = {"loop", "ram", "zram", "dm-", "md", "sr", "nbd", "fd"};
    for (const char *p : kPrefixes)
        if (name.startsWith(QLatin1String(p))) return true;
    return false;
}

// SCSI VPD page 0x80 (unit serial number): 4-byte header, then the serial.
QString serialFromVpdPage80(const QByteArray &page)
{
    // Byte 1 is the page code and must be 0x80; bytes 2-3 hold the payload length, high byte
    // first.
    if (page.size() < 4 || quint8(page.at(1)) != 0x80) return {};
    const int len = (quint8(page.at(2)) << 8) | quint8(page.at(3));
    // The length is clamped to what was read: a header announcing 10 bytes followed by only 6
    // yields those 6.
    return QString::fromLatin1(page.mid(4, std::min<qsizetype>(len, page.size() - 4)));
}

QStringList sortedEntries(const QString &dir)
{
    // Hidden and System widen the listing so no entry is dropped for its attributes; the order
    // comes only from the sort below.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                            QDir::NoDotAndDotDot, QDir::Unsorted);
    // Plain code-unit order, independent of the user's locale.
    std::sort(names.begin(), names.end());
    return names;
}

bool parseMac(const QString &text, quint8 (&bytes)[6])
{
    // Exactly six colon-separated fields of two hex digits each are accepted; surrounding
    // whitespace, such as a trailing newline, is trimmed first.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 6) return false;
    for (int i = 0; i < 6; ++i) {
        if (parts[i].size() != 2) return false;
        bool ok = false;
        // Two hex digits never exceed 255, so the cast below keeps every bit.
        const uint v = parts[i].toUInt(&ok, 16);
        if (!ok) return false;
        bytes[i] = quint8(v);
    }
    return true;
}

QString formatMac(const quint8 (&bytes)[6])
{
    QString out;
    out.reserve(17);
    for (int i = 0; i < 6; ++i) {
        if (i) out += QLatin1Char('-');
        // Zero-padded and upper-cased, so bytes 0a:1b:... give "0A-1B-...".
        out += QStringLiteral("%1").arg(uint(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

}  // namespace

QString NormaliseSerial(const QString &raw)
{
    return trimControl(upperAscii(raw));
}

QString NormaliseAliasKey(const QString &key)
{
    // Spaces are removed everywhere, matching FinishComputerId, which strips every space from the
    // identifier before comparing keys.
    QString k = upperAscii(key.trimmed());
    k.remove(QLatin1Char(' '));
    return k;
}

QString FirstDiskSerial(const QString &sysRoot, const DiskProperty &udevProperty)
{
    const QString blockDir = sysRoot + QLatin1String("/block");
    // Code-unit order decides which disk is first: "nvme0n1" sorts before "sda", so on a machine
    // with both, the NVMe disk is read.
    for (const QString &name : sortedEntries(blockDir)) {
        if (isVirtualBlockName(name)) continue;
        const QString devDir = blockDir + QLatin1Char('/') + name;
        // A physical disk is backed by a device; removable media (USB sticks,
        // card readers) come and go and must not become the machine's identity.
        if (!QFileInfo::exists(devDir + QLatin1String("/device"))) continue;
        // A missing removable file reads as empty and the disk counts as fixed.
        if (readSmallFile(devDir + QLatin1String("/removable")).trimmed() == "1") continue;

        // This is the first physical disk: its serial or nothing.
        const QString candidates[] = {
            QString::fromUtf8(readSmallFile(devDir + QLatin1String("/serial"))),
            QString::fromUtf8(readSmallFile(devDir + QLatin1String("/device/serial"))),
            serialFromVpdPage80(readSmallFile(devDir + QLatin1String("/device/vpd_pg80"))),
        };
        // The first candidate that is non-empty after normalisation wins; a serial of only spaces
        // or padding counts as missing.
        for (const QString &c : candidates) {
            const QString s = NormaliseSerial(c);
            if (!s.isEmpty()) return s;
        }
        // Only the first physical disk is examined: without a sysfs serial, later disks are not
        // tried, and the answer is udev's or empty.
        return udevProperty ? NormaliseSerial(udevProperty(name, "ID_SERIAL_SHORT")) : QString();
    }
    // Reached when there is no physical disk, or when the block directory is missing and lists
    // nothing.
    return {};
}

QString FirstAdapterAddress(const QString &sysRoot)
{
    // hardware is true when the adapter directory has a device entry; ifindex is the kernel
    // interface index used for ordering.
    struct Adapter {
        QString name;
        bool hardware;
        int ifindex;
    };
    const QString netDir = sysRoot + QLatin1String("/class/net");
    std::vector<Adapter> adapters;
    for (const QString &name : sortedEntries(netDir)) {
        if (name == QLatin1String("lo")) continue;
        const QString dir = netDir + QLatin1Char('/') + name;
        // Only adapters with six-byte hardware addresses (type 1 = Ethernet,
        // also used by wireless LAN); loopback (772), tunnels and the like
        // have no such address.
        const QByteArray type = readSmallFile(dir + QLatin1String("/type")).trimmed();
        // A missing type file keeps the adapter; only a readable type other than 1 excludes it.
        if (!type.isEmpty() && type != "1") continue;
        bool ok = false;
        int ifindex = QString::fromLatin1(readSmallFile(dir + QLatin1String("/ifindex"))).trimmed().toInt(&ok);
        // An unreadable index sorts the adapter after every numbered one in its group.
        if (!ok) ifindex = std::numeric_limits<int>::max();
        adapters.push_back({name, QFileInfo::exists(dir + QLatin1String("/device")), ifindex});
    }
    // Hardware-backed adapters come first, then lower indexes; stable_sort keeps the listing's
    // name order for equal keys.
    std::stable_sort(adapters.begin(), adapters.end(), [](const Adapter &a, const Adapter &b) {
        if (a.hardware != b.hardware) return a.hardware;
        return a.ifindex < b.ifindex;
    });

    QString text;
    // Adapters A (zero address), B (unreadable) and C (real address) give C: B leaves "00-00-..."
    // in text, which is not empty, so the walk goes on. An unreadable A ends the walk with an
    // empty result.
    for (const Adapter &a : adapters) {
        quint8 bytes[6];
        if (parseMac(QString::fromLatin1(readSmallFile(netDir + QLatin1Char('/') + a.name +
                                                       QLatin1String("/address"))),
                     bytes))
            text = formatMac(bytes);
        else if (text.isEmpty())
            break;  // unreadable adapter and nothing found yet: the walk ends here
        // When every readable address is zero, the zero text itself is returned.
        if (text != QLatin1String(kZeroAddress)) break;
    }
    return text;
}

QString FinishComputerId(const QString &id, const AliasTable &aliases)
{
    QString result = id;
    // Inner spaces go too: "WD-ABC 123" becomes "WD-ABC123" before the alias lookup.
    result.remove(QLatin1Char(' '));
    if (result.isEmpty()) return result;
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        if (NormaliseAliasKey(it.key()) == result) return it.value().trimmed();
    return result;
}

DiskProperty UdevDiskProperty()
{
    // Each call creates and releases its own udev context, so the returned function keeps no
    // libudev state between calls.
    return [](const QString &blockName, const char *key) -> QString {
        udev *u = udev_new();
        if (!u) return {};
        QString value;
        // Looked up by sysfs name in the block subsystem; an unknown name or a missing key leaves
        // value empty.
        if (udev_device *d = udev_device_new_from_subsystem_sysname(u, "block", blockName.toUtf8().constData())) {
            if (const char *v = udev_device_get_property_value(d, key)) value = QString::fromUtf8(v);
            udev_device_unref(d);
        }
        udev_unref(u);
        return value;
    };
}

QString ComputeComputerId(const QString &sysRoot, const DiskProperty &udevProperty, const AliasTable &aliases)
{
    QString id = FirstDiskSerial(sysRoot, udevProperty);
    if (id.isEmpty()) id = trimControl(FirstAdapterAddress(sysRoot));
    return FinishComputerId(id, aliases);
}

QString GetComputerId()
{
    // Live inputs: the /sys tree, libudev lookups and the aliases of a Deployment constructed for
    // this call.
    return ComputeComputerId(QStringLiteral("/sys"), UdevDiskProperty(),
                             Deployment().aliases);
}

QString MachineNameFromHostName(const QString &hostName)
{
    QString name = hostName.trimmed();
    // A cut is made only at a dot that is not the first character: "pc01.example.org" gives
    // "pc01", while ".local" is kept whole.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) name.truncate(dot);
    // Names without a domain are capped too: "workstation-main-01" becomes "workstation-mai".
    return name.left(15);
}

QString AcceptOsUserName(const QString &userName)
{
    // An over-long user name is rejected outright, unlike the machine name, which is truncated.
    return userName.size() > 15 ? QString() : userName;
}

QString GetMachineName()
{
    char buf[256] = {};
    // One byte is held back, so the zeroed buffer stays NUL-terminated even when the name is cut
    // to fit.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return MachineNameFromHostName(QString::fromLocal8Bit(buf));
}

QString GetOsUserName()
{
    QString name;
    struct passwd pw {};
    struct passwd *found = nullptr;
    // Fixed 16 KiB scratch space for the passwd strings; if getpwuid_r fails, the environment
    // variables are tried.
    std::vector<char> buf(16384);
    // The effective user id is looked up, so a set-uid process reports the effective user.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    if (name.isEmpty()) name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("LOGNAME");
    return AcceptOsUserName(name);
}

QString GetLocalIPv4()
{
    const QString fallback = QStringLiteral("127.0.0.1");
    char host[256] = {};
    // The loopback text is the answer on every failure path.
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return fallback;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    // Only IPv4 stream results are requested, so each address appears once rather than once per
    // socket type.
    if (::getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return fallback;

    QString result = fallback;
    // The first entry that inet_ntop can format wins; the resolver's order decides which address
    // that is.
    for (addrinfo *p = res; p; p = p->ai_next) {
        if (p->ai_family != AF_INET || !p->ai_addr) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *sin = reinterpret_cast<const sockaddr_in *>(p->ai_addr);
        if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) {
            result = QString::fromLatin1(text);
            break;
        }
    }
    ::freeaddrinfo(res);
    return result;
}

}  // namespace tarsel
