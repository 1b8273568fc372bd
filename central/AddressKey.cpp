/*
 * Turns a client's address into the text under which it is counted, by clearing the low bytes of
 * an IPv6 address and leaving IPv4 whole.
 */
#include "AddressKey.h"

namespace {

// The address's first `bits` bits (a multiple of 8) as "net::/bits".
QString prefix(const QHostAddress &address, int bits) {
    Q_IPV6ADDR bytes = address.toIPv6Address();
    // For 56 bits bytes 7 to 15 are cleared, for 64 bits bytes 8 to 15.
    for (int i = bits / 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + "/" + QString::number(bits);
}

bool plainIPv6(const QHostAddress &address) {
    bool v4 = false;
    // The conversion also succeeds for an IPv4 address wrapped in IPv6.
    address.toIPv4Address(&v4);
    return !v4 && address.protocol() == QAbstractSocket::IPv6Protocol;
}

} // namespace

QString NetworkKey(const QHostAddress &address) {
    return plainIPv6(address) ? prefix(address, 56) : QString();
}

QString AddressKey(const QHostAddress &address) {
    bool v4 = false;
    const quint32 plain = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(plain).toString();
    if (!plainIPv6(address))
        return address.toString();
    return prefix(address, 64);
}
