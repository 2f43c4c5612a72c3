#include "folderwalk/pseudofs.h"

#include "common/nativepath.h"

#include <QFile>
#include <QHash>

#include <mutex>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace velmora::folderwalk {
namespace {

// The file system types of the kernel's own views of processes, devices and
// its state. None of them holds user files. autofs is not among them: its
// mount points lead to the shares that users keep their drawings on.
constexpr const char *kKernelTypes[] = {
    "proc",      "sysfs",     "devtmpfs", "devpts",    "cgroup",     "cgroup2", "debugfs",
    "tracefs",   "securityfs", "pstore",  "bpf",       "configfs",   "mqueue",  "fusectl",
    "binfmt_misc", "efivarfs", "selinuxfs", "hugetlbfs", "rpc_pipefs", "nsfs",
};

// Where the mount table cannot be read (no /proc in a container, say), the
// type number statfs gives stands in. devtmpfs reports the number of tmpfs
// there, which is ordinary, so it is not told apart then.
struct Magic {
    unsigned long number;
    const char *type;
};
constexpr Magic kKernelMagics[] = {
    {0x9fa0, "proc"},          {0x62656572, "sysfs"},   {0x1cd1, "devpts"},     {0x27e0eb, "cgroup"},
    {0x63677270, "cgroup2"},   {0x64626720, "debugfs"}, {0x74726163, "tracefs"}, {0x73636673, "securityfs"},
    {0x6165676c, "pstore"},    {0xcafe4a11, "bpf"},     {0x62656570, "configfs"}, {0x19800202, "mqueue"},
    {0x65735543, "fusectl"},   {0x42494e4d, "binfmt_misc"}, {0xde5e81e4, "efivarfs"}, {0xf97cff8c, "selinuxfs"},
    {0x958458f6, "hugetlbfs"}, {0x6e736673, "nsfs"},
};

// "\040" and the like in a mount table field, as the kernel escapes them.
QByteArray unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The type of every mounted file system by its device number, read from the
// mount table of this process. Read again when a device is not in it (a
// file system mounted since).
class MountTable {
public:
    // false: the table cannot be read.
    bool typeOf(dev_t device, QByteArray &type)
    {
        const std::lock_guard lock(mutex_);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 1 || !loaded_)
                load();
            if (!readable_)
                return false;
            const auto found = types_.constFind(quint64(device));
            if (found != types_.constEnd()) {
                type = *found;
                return true;
            }
        }
        type.clear();
        return true;
    }

private:
    void load()
    {
        loaded_ = true;
        types_.clear();
        QFile file(QStringLiteral("/proc/self/mountinfo"));
        readable_ = file.open(QIODevice::ReadOnly);
        if (!readable_)
            return;
        // 36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
        // The table is small; its size is bounded by what the kernel lists.
        const QByteArray table = file.readAll();
        for (const QByteArray &line : table.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            const qsizetype separator = fields.indexOf("-");
            if (fields.size() < 5 || separator < 0 || separator + 1 >= fields.size())
                continue;
            const QList<QByteArray> numbers = fields[2].split(':');
            if (numbers.size() != 2)
                continue;
            bool majorOk = false, minorOk = false;
            const unsigned major = numbers[0].toUInt(&majorOk);
            const unsigned minor = numbers[1].toUInt(&minorOk);
            if (!majorOk || !minorOk)
                continue;
            types_.insert(quint64(makedev(major, minor)), unescapeMountField(fields[separator + 1]));
        }
    }

    std::mutex mutex_;
    bool loaded_ = false;
    bool readable_ = false;
    QHash<quint64, QByteArray> types_;
};

MountTable &mountTable()
{
    static MountTable table;
    return table;
}

}  // namespace

bool isKernelFileSystemType(const QByteArray &type)
{
    for (const char *kernel : kKernelTypes) {
        if (type == kernel)
            return true;
    }
    return false;
}

QByteArray kernelFileSystemType(dev_t device, const QByteArray &path)
{
    QByteArray type;
    if (mountTable().typeOf(device, type))
        return isKernelFileSystemType(type) ? type : QByteArray();
    struct statfs info {};
    if (::statfs(path.constData(), &info) != 0)
        return {};
    for (const Magic &magic : kKernelMagics) {
        if (static_cast<unsigned long>(info.f_type) == magic.number)
            return magic.type;
    }
    return {};
}

QByteArray kernelFileSystemType(const QString &folder)
{
    const QByteArray path = common::nativePath(folder);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return {};
    return kernelFileSystemType(info.st_dev, path);
}

}  // namespace velmora::folderwalk
