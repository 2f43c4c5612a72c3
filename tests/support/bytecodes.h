// Bytes given by their codes, for the tests of 8-bit text.
#pragma once

#include <QByteArray>

#include <initializer_list>

namespace velmora::testing {

inline QByteArray bytesOf(std::initializer_list<int> codes)
{
    QByteArray bytes;
    for (int code : codes)
        bytes += char(code);
    return bytes;
}

}  // namespace velmora::testing
