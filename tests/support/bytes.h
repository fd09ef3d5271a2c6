#pragma once
// Test data of bytes that do not compress (xorshift32), the same for a given
// size in every run.

#include <QByteArray>

namespace tarsel::test {

inline QByteArray IncompressibleBytes(qsizetype size)
{
    QByteArray content(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (char &c : content) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 0xFF);
    }
    return content;
}

}  // namespace tarsel::test
