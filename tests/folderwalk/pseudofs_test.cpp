// Kernel pseudo file systems are told by their type, not their path.
#include "folderwalk/pseudofs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using velmora::folderwalk::isKernelFileSystemType;
using velmora::folderwalk::kernelFileSystemType;

TEST(KernelFileSystems, TypeNamesOfTheKernelOnly)
{
    // Each of these kernel type names must be recognised.
    for (const char *type : {"proc", "sysfs", "devtmpfs", "cgroup2", "debugfs", "tracefs", "securityfs"})
        EXPECT_TRUE(isKernelFileSystemType(type)) << type;
    // Disk, memory, network, FUSE and overlay types are all refused, and so is an empty name.
    for (const char *type : {"ext4", "tmpfs", "xfs", "btrfs", "nfs", "cifs", "fuse.sshfs", "overlay", ""})
        EXPECT_FALSE(isKernelFileSystemType(type)) << type;
}

TEST(KernelFileSystems, MountedOnesAreToldByType)
{
    // Skipped where /proc/self is absent, since the test needs a mounted proc.
    if (!QFileInfo(QStringLiteral("/proc/self")).exists())
        GTEST_SKIP() << "no /proc on this machine";
    EXPECT_EQ(kernelFileSystemType(QStringLiteral("/proc")), QByteArray("proc"));
    // A trailing separator and a path below the mount point still report the mount's type.
    EXPECT_EQ(kernelFileSystemType(QStringLiteral("/proc/self/")), QByteArray("proc"));
    // sysfs is checked only where /sys/kernel is a folder, which shows sysfs is mounted there.
    if (QFileInfo(QStringLiteral("/sys/kernel")).isDir()) {
        EXPECT_EQ(kernelFileSystemType(QStringLiteral("/sys")), QByteArray("sysfs"));
    }
}

TEST(KernelFileSystems, OrdinaryFoldersAreNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary folder and the working folder give an empty result even when they sit on tmpfs
    // or ext4, so a type that is not a kernel one comes back empty.
    EXPECT_TRUE(kernelFileSystemType(dir.path()).isEmpty());
    EXPECT_TRUE(kernelFileSystemType(QDir::currentPath()).isEmpty());
    // A folder that cannot be read is not called a kernel one.
    EXPECT_TRUE(kernelFileSystemType(dir.filePath(QStringLiteral("missing"))).isEmpty());
}
