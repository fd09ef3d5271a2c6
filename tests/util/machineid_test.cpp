// Computer identifier from fake sysfs trees and udev properties, and the name rules.

#include "util/machineid.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <functional>

using namespace tarsel;

namespace {

// A fake /sys in a temporary folder, and what udev would answer about its disks.
class FakeSystem {
public:
    // Any failure to create the temporary folder is reported here, since every fake path below
    // lives inside it.
    FakeSystem() { EXPECT_TRUE(dir_.isValid()); }

    // This "sys" subfolder is what ComputeComputerId receives as its root.
    QString sysRoot() const { return dir_.path() + QLatin1String("/sys"); }
    // udev's properties of the fake disks, by block device name.
    DiskProperty udev() const
    {
        // The lambda captures a copy of the table at the moment udev() is called, so disks added
        // afterwards are not seen. Keys take the form "name/KEY", and an absent key yields an
        // empty QString.
        return [props = udevProps_](const QString &name, const char *key) {
            return props.value(name + QLatin1Char('/') + QLatin1String(key));
        };
    }

    // The path is relative to the temporary folder, and missing parent folders are created first.
    // When the file cannot be opened, the ASSERT only returns from this helper.
    void write(const QString &relative, const QByteArray &content)
    {
        const QString path = dir_.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
    }

    // A null QByteArray field means its file is not written at all; every field initialised with
    // {} starts out null.
    struct Disk {
        QString name{};
        QByteArray serial{};        // /sys/block/<name>/serial
        QByteArray deviceSerial{};  // device/serial
        QByteArray vpd80{};         // device/vpd_pg80
        // Every disk gets a dev file; unless a case sets it, this holds the major:minor text
        // "8:0".
        QByteArray devNumber = "8:0";
        QByteArray udevSerial{};    // udev's ID_SERIAL_SHORT
        bool removable = false;
        // Setting hasDevice to false leaves out the device folder, which the cases treat as a disk
        // with no hardware behind it.
        bool hasDevice = true;
    };

    void addDisk(const Disk &d)
    {
        // The dev and removable files are always written, while the device folder and the serial
        // files are written only when asked for.
        const QString base = QLatin1String("sys/block/") + d.name;
        QDir().mkpath(dir_.path() + QLatin1Char('/') + base);
        write(base + QLatin1String("/dev"), d.devNumber + "\n");
        write(base + QLatin1String("/removable"), d.removable ? "1\n" : "0\n");
        if (d.hasDevice) QDir().mkpath(dir_.path() + QLatin1Char('/') + base + QLatin1String("/device"));
        if (!d.serial.isNull()) write(base + QLatin1String("/serial"), d.serial);
        if (!d.deviceSerial.isNull()) write(base + QLatin1String("/device/serial"), d.deviceSerial);
        if (!d.vpd80.isNull()) write(base + QLatin1String("/device/vpd_pg80"), d.vpd80);
        // The udev serial is stored under ID_SERIAL_SHORT and also, with a "Model_" prefix, under
        // ID_SERIAL. The expected "WD-XYZ" therefore passes only if the short property is the one
        // used.
        if (!d.udevSerial.isNull()) {
            udevProps_.insert(d.name + QLatin1String("/ID_SERIAL_SHORT"), QString::fromUtf8(d.udevSerial));
            udevProps_.insert(d.name + QLatin1String("/ID_SERIAL"), QLatin1String("Model_") + d.udevSerial);
        }
    }

    // Fields are given positionally in the cases. A null address means no address file, and type
    // is written verbatim into the type file.
    struct Adapter {
        QString name;
        int ifindex;
        QByteArray address;  // null: no address file
        bool hardware = true;
        QByteArray type = "1";
    };

    // The ifindex and type files are always written, each ending in a newline. The address is
    // written only when non-null, and the device folder is created only for hardware adapters.
    void addAdapter(const Adapter &a)
    {
        const QString base = QLatin1String("sys/class/net/") + a.name;
        QDir().mkpath(dir_.path() + QLatin1Char('/') + base);
        write(base + QLatin1String("/ifindex"), QByteArray::number(a.ifindex) + "\n");
        write(base + QLatin1String("/type"), a.type + "\n");
        if (!a.address.isNull()) write(base + QLatin1String("/address"), a.address + "\n");
        if (a.hardware) QDir().mkpath(dir_.path() + QLatin1Char('/') + base + QLatin1String("/device"));
    }

private:
    QTemporaryDir dir_;
    QHash<QString, QString> udevProps_;
};

// The page holds three fixed bytes, then one byte with the serial's length, then the serial bytes;
// the length must fit in a single byte.
QByteArray vpdPage80(const QByteArray &serial)
{
    QByteArray page("\x00\x80\x00", 3);
    page.append(char(serial.size()));
    page.append(serial);
    return page;
}

// build fills the fake system, aliases are passed to ComputeComputerId, and expected is the
// complete resulting identifier.
struct IdCase {
    const char *name;
    std::function<void(FakeSystem &)> build;
    AliasTable aliases;
    QString expected;
};

// gtest prints a failing parameter by its case name instead of by its raw bytes.
void PrintTo(const IdCase &c, std::ostream *os) { *os << c.name; }

class ComputerIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(ComputerIdTest, Computes)
{
    FakeSystem sys;
    // build runs before sys.udev() is called, so the udev lookup already holds every property the
    // case added.
    GetParam().build(sys);
    EXPECT_EQ(ComputeComputerId(sys.sysRoot(), sys.udev(), GetParam().aliases), GetParam().expected);
}

// This is the formatted text of an all-zero adapter address, used both as an expected result and
// as an alias key.
const QString kZeros = QStringLiteral("00-00-00-00-00-00");

INSTANTIATE_TEST_SUITE_P(
    Table, ComputerIdTest,
    ::testing::Values(
        IdCase{"disk serial trimmed, capitals, inner space removed",
               [](FakeSystem &s) {
                   // " wd-abc 123 " becomes "WD-ABC123": the outer spaces are cut, the inner space
                   // is dropped and the letters are raised. The adapter is present to show that a
                   // disk serial wins over it.
                   s.addDisk({.name = "sda", .serial = " wd-abc 123 "});
                   s.addAdapter({"eth0", 2, "00:1a:2b:3c:4d:5e"});
               },
               {}, "WD-ABC123"},
        IdCase{"control characters trimmed, only a-z capitalised",
               [](FakeSystem &s) { s.addDisk({.name = "sda", .deviceSerial = "\t\x01z9-ä\n"}); },
               {}, QString::fromUtf8("Z9-ä")},
        IdCase{"serial from VPD page 0x80",
               [](FakeSystem &s) { s.addDisk({.name = "sda", .vpd80 = vpdPage80("  S3Z9NB0K123456  ")}); },
               {}, "S3Z9NB0K123456"},
        IdCase{"serial from udev",
               [](FakeSystem &s) {
                   // No sysfs serial file exists, so udev's short serial is the only source; it is
                   // raised to capitals like any other.
                   s.addDisk({.name = "sda", .devNumber = "8:0", .udevSerial = "wd-xyz"});
               },
               {}, "WD-XYZ"},
        IdCase{"sysfs serial wins over udev's (the identifier of a disk stays what it was)",
               [](FakeSystem &s) {
                   // The device/serial file wins even though udev reports a different serial for
                   // the same disk.
                   s.addDisk({.name = "nvme0n1", .deviceSerial = "NVSERIAL", .devNumber = "259:0",
                              .udevSerial = "OTHER"});
               },
               {}, "NVSERIAL"},
        IdCase{"udev's serial of another device is not this disk's",
               [](FakeSystem &s) {
                   // sda has no serial from any source, and loop0's udev serial must not count for
                   // it, so the adapter address is used.
                   s.addDisk({.name = "sda"});
                   s.addDisk({.name = "loop0", .udevSerial = "LOOPSERIAL"});
                   s.addAdapter({"eth0", 2, "00:1a:2b:3c:4d:5e"});
               },
               {}, "00-1A-2B-3C-4D-5E"},
        IdCase{"virtual devices skipped, first physical disk in name order",
               [](FakeSystem &s) {
                   // In name order the disks run dm-0, loop0, md0, nbd0, nvme0n1, ram0, sda, sr0,
                   // zram0. All but nvme0n1 and sda are skipped, and nvme0n1 sorts before sda.
                   s.addDisk({.name = "dm-0", .serial = "DM"});
                   s.addDisk({.name = "loop0", .serial = "LOOP"});
                   s.addDisk({.name = "md0", .serial = "MD"});
                   s.addDisk({.name = "sda", .serial = "SDA"});
                   s.addDisk({.name = "nvme0n1", .serial = "NVME"});
                   s.addDisk({.name = "zram0", .serial = "ZRAM"});
                   s.addDisk({.name = "nbd0", .serial = "NBD"});
                   s.addDisk({.name = "sr0", .serial = "SR"});
                   s.addDisk({.name = "ram0", .serial = "RAM"});
               },
               {}, "NVME"},
        IdCase{"removable media and devices without hardware are not disks",
               [](FakeSystem &s) {
                   // sda is removable and sdaa has no device folder, so sdb is the first disk that
                   // counts.
                   s.addDisk({.name = "sda", .serial = "USBSTICK", .removable = true});
                   s.addDisk({.name = "sdaa", .serial = "NOHW", .hasDevice = false});
                   s.addDisk({.name = "sdb", .serial = "FIXED"});
               },
               {}, "FIXED"},
        IdCase{"first disk without serial: adapter, not the second disk",
               [](FakeSystem &s) {
                   // A serial made only of spaces trims to empty. The walk does not move on to
                   // sdb; it falls back to the adapter.
                   s.addDisk({.name = "sda", .serial = "   "});
                   s.addDisk({.name = "sdb", .serial = "SECOND"});
                   s.addAdapter({"eth0", 2, "00:1a:2b:3c:4d:5e"});
               },
               {}, "00-1A-2B-3C-4D-5E"},
        IdCase{"all-zero first adapter: the next one",
               [](FakeSystem &s) {
                   // Addresses are shown in capitals with dashes, so 0a:0b:0c:0d:0e:0f becomes
                   // 0A-0B-0C-0D-0E-0F.
                   s.addAdapter({"eth0", 2, "00:00:00:00:00:00"});
                   s.addAdapter({"eth1", 3, "0a:0b:0c:0d:0e:0f"});
               },
               {}, "0A-0B-0C-0D-0E-0F"},
        IdCase{"every adapter all zeros",
               [](FakeSystem &s) {
                   // When no address is non-zero, the result is the zeros themselves, not an empty
                   // string.
                   s.addAdapter({"eth0", 2, "00:00:00:00:00:00"});
                   s.addAdapter({"eth1", 3, "00:00:00:00:00:00"});
                   s.addAdapter({"br0", 4, "00:00:00:00:00:00", false});
               },
               {}, kZeros},
        IdCase{"hardware adapters before others, then interface index order",
               [](FakeSystem &s) {
                   // Hardware adapters come first in index order, so eth0 (index 3) beats wlan0
                   // (index 5). docker0 comes after both despite its index of 2, and lo is
                   // skipped.
                   s.addAdapter({"lo", 1, "00:00:00:00:00:00", false, "772"});
                   s.addAdapter({"docker0", 2, "02:42:ac:11:00:02", false});
                   s.addAdapter({"wlan0", 5, "aa:bb:cc:dd:ee:ff"});
                   s.addAdapter({"eth0", 3, "11:22:33:44:55:66"});
               },
               {}, "11-22-33-44-55-66"},
        IdCase{"non-hardware adapter after all-zero hardware ones",
               [](FakeSystem &s) {
                   // eth0 is hardware but all zeros, so the walk goes on to the non-hardware br0
                   // and takes its address.
                   s.addAdapter({"eth0", 3, "00:00:00:00:00:00"});
                   s.addAdapter({"br0", 2, "02:42:ac:11:00:02", false});
               },
               {}, "02-42-AC-11-00-02"},
        IdCase{"loopback and adapters without six-byte addresses are skipped",
               [](FakeSystem &s) {
                   // lo is skipped, tun0's address text is empty and ib0's is 59 bytes. None
                   // yields six bytes, so the result is empty rather than zeros.
                   s.addAdapter({"lo", 1, "00:00:00:00:00:00", false, "772"});
                   s.addAdapter({"tun0", 2, "", false, "65534"});
                   s.addAdapter({"ib0", 3, QByteArray(59, 'a'), true, "32"});
               },
               {}, ""},
        IdCase{"unreadable first adapter with nothing found ends the walk",
               [](FakeSystem &s) {
                   // eth0 has no address file. With nothing found yet, the walk stops there and
                   // eth1 is never read.
                   s.addAdapter({"eth0", 2, QByteArray()});
                   s.addAdapter({"eth1", 3, "0a:0b:0c:0d:0e:0f"});
               },
               {}, ""},
        IdCase{"unreadable adapter after an all-zero one keeps the zeros and goes on",
               [](FakeSystem &s) {
                   // "garbage" does not parse as an address. Because a zero address was already
                   // found, the walk passes over eth1 and takes eth2.
                   s.addAdapter({"eth0", 2, "00:00:00:00:00:00"});
                   s.addAdapter({"eth1", 3, "garbage"});
                   s.addAdapter({"eth2", 4, "0a:0b:0c:0d:0e:0f"});
               },
               {}, "0A-0B-0C-0D-0E-0F"},
        IdCase{"nothing at all", [](FakeSystem &) {}, {}, ""},
        IdCase{"alias replaces the identifier",
               [](FakeSystem &s) { s.addDisk({.name = "sda", .serial = " wd-abc 123 "}); },
               AliasTable{{"OTHER", "111111111111"}, {"WD-ABC123", "123456789012"}}, "123456789012"},
        IdCase{"alias key written in lower case still matches",
               [](FakeSystem &s) { s.addDisk({.name = "sda", .serial = "WD-ABC123"}); },
               AliasTable{{"wd-abc123", "123456789012"}}, "123456789012"},
        IdCase{"alias for an adapter address",
               [](FakeSystem &s) { s.addAdapter({"eth0", 2, "00:00:00:00:00:00"}); },
               AliasTable{{kZeros, "000000000001"}}, "000000000001"},
        IdCase{"alias table without a match changes nothing",
               [](FakeSystem &s) { s.addDisk({.name = "sda", .serial = "WD-ABC123"}); },
               AliasTable{{"WD-ABC12", "123456789012"}}, "WD-ABC123"}));

// FinishComputerId also normalises. With no aliases, identifiers already in final form, the empty
// one included, come back unchanged, and " A B " loses every space.
TEST(ComputerId, EmptyAliasTableChangesNothing)
{
    for (const QString &id : {QStringLiteral("WD-ABC123"), kZeros, QString()})
        EXPECT_EQ(FinishComputerId(id, {}), id);
    EXPECT_EQ(FinishComputerId(QStringLiteral(" A B "), {}), QStringLiteral("AB"));
}

TEST(ComputerId, LiveMachineGivesNormalisedText)
{
    // Whatever this machine reports, it must already be in final form.
    const QString id = GetComputerId();
    // The final form has no spaces and no ASCII a-z; letters outside that range may still be lower
    // case.
    EXPECT_FALSE(id.contains(QLatin1Char(' ')));
    for (QChar c : id) EXPECT_FALSE(c.unicode() >= 'a' && c.unicode() <= 'z') << id.toStdString();
}

// The host name is cut at its first dot and then to 15 characters.
// "averyveryverylonghostname.example.com" first gives "averyveryverylonghostname", which is then
// cut to "averyveryverylo".
TEST(MachineName, HostNameRule)
{
    const struct {
        const char *host;
        const char *expected;
    } cases[] = {
        {"kasa1", "kasa1"},
        {"DESKTOP-ABCDEFGH", "DESKTOP-ABCDEFG"},  // 16 -> 15
        {"exactly15chars_", "exactly15chars_"},
        {"depo.tarsel.local", "depo"},
        {"averyveryverylonghostname.example.com", "averyveryverylo"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MachineNameFromHostName(QString::fromLatin1(c.host)), QString::fromLatin1(c.expected)) << c.host;
    // The live host name must fit the same 15-character limit.
    EXPECT_LE(GetMachineName().size(), 15);
}

TEST(OsUserName, LongerThan15GivesEmpty)
{
    // A name of 15 characters passes unchanged, while one of 16 gives an empty string rather than
    // a shortened name.
    EXPECT_EQ(AcceptOsUserName(QStringLiteral("ahmet")), QStringLiteral("ahmet"));
    EXPECT_EQ(AcceptOsUserName(QStringLiteral("fifteen_chars_x")), QStringLiteral("fifteen_chars_x"));
    EXPECT_EQ(AcceptOsUserName(QStringLiteral("sixteen_chars_xx")), QString());
    EXPECT_EQ(AcceptOsUserName(QString()), QString());
    EXPECT_LE(GetOsUserName().size(), 15);
}

TEST(LocalIPv4, IsDottedDecimal)
{
    const QString ip = GetLocalIPv4();
    in_addr addr{};
    // inet_pton returns 1 only for a valid dotted-decimal IPv4 text, so an empty result fails this
    // test as well.
    EXPECT_EQ(inet_pton(AF_INET, ip.toLatin1().constData(), &addr), 1) << ip.toStdString();
}

}  // namespace
