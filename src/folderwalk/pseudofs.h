// Kernel pseudo file systems (proc, sysfs, devtmpfs, cgroup, debugfs, ...):
// what they list comes and goes with the processes and devices of the
// machine, and reading their files can block or never end. No walk enters
// them. They are told by the file system's type, never by path, so a share
// of drawings mounted anywhere is still walked.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace velmora::folderwalk {

// The type name of the kernel pseudo file system that holds the folder with
// the given device number ("proc", "sysfs", "devtmpfs", ...), or an empty
// name when it is an ordinary file system or cannot be told. `path` is the
// folder's own path, looked at only where the mount table cannot be read.
QByteArray kernelFileSystemType(dev_t device, const QByteArray &path);

// The same for a folder by path alone; empty when it cannot be read.
QByteArray kernelFileSystemType(const QString &folder);

// Whether a file system type name is one of the kernel's pseudo file systems.
bool isKernelFileSystemType(const QByteArray &type);

}  // namespace velmora::folderwalk
