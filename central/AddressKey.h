#pragma once
#include <QHostAddress>
#include <QString>

// The key under which per-address limits and back-offs count a client: an
// IPv4 address (also one wrapped in IPv6) as it is; an IPv6 address as its
// /64 network, which one host or household commonly owns whole.
QString AddressKey(const QHostAddress &address);
// The wider network an IPv6 address counts in as well: its /56, which one
// home line is commonly given whole (256 /64 networks). Empty for IPv4.
QString NetworkKey(const QHostAddress &address);
