#include "AddressKey.h"

QString AddressKey(const QHostAddress &address) {
    bool v4 = false;
    const quint32 plain = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(plain).toString();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address.toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + "/64";
}
