// The server's settings file does what it says: the shipped central.ini
// names every key with its default under headers that are in force, and
// whatever a user's edit leaves unread is said, line by line.
#include "central/CentralLimits.h"
#include "central/CentralSettings.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The check here does not end the test, so a file that cannot be opened gives an empty array; the
// caller then fails on its list of sections. The path hangs on TESS_SOURCE_DIR being set in the
// environment.
QByteArray shippedSettings() {
    QFile file(qEnvironmentVariable("TESS_SOURCE_DIR") + "/packaging/central.ini");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// Every "; Key=value" line made a setting, as the file's head tells a user.
QByteArray uncommented(const QByteArray &settings) {
    QString text = QString::fromUtf8(settings);
    // MultilineOption lets ^ match at every line start, not just at the start of the text. ";
    // MaxConnections=5000" becomes "MaxConnections=5000", while a remark stays a comment because
    // no "=" follows its first word directly.
    text.replace(QRegularExpression("^; (\\w+=)", QRegularExpression::MultilineOption), "\\1");
    return text.toUtf8();
}

} // namespace

TEST(CentralSettings, ShippedFileNamesEveryKeyWithItsDefault) {
    TempFolder t;
    const QByteArray shipped = shippedSettings();
    const QString file = t.write("central.ini", shipped);
    EXPECT_TRUE(CentralSettingsNotes(TIniFile(file)).isEmpty());
    EXPECT_EQ(TIniFile(file).ReadSections(), QStringList({"TLS", "Passphrases", "Limits"}))
        << "the headers are in force as shipped";

    // Uncommented whole it reads without a note, every key the server reads
    // is there, and each limit it sets is the default.
    t.write("central.ini", uncommented(shipped));
    // Made anew after the rewrite, since the same path now holds the uncommented text.
    const TIniFile ini(file);
    EXPECT_TRUE(CentralSettingsNotes(ini).isEmpty()) << CentralSettingsNotes(ini).join('\n').toStdString();
    // Whole lists are compared, so a key missing from the shipped file fails as surely as one the
    // server does not read.
    for (const auto &[section, keys] : CentralSettingsKeys())
        EXPECT_EQ(ini.ReadSection(section), keys) << section.toStdString();
    QStringList notes;
    // Comparing the two descriptions covers every limit, as StartLogNamesEveryLimit checks that
    // each is named, and a failure shows the differing limit by name.
    EXPECT_EQ(DescribeCentralLimits(ReadCentralLimits(ini, &notes)), DescribeCentralLimits(TCentralLimits()));
    EXPECT_TRUE(notes.isEmpty());
    // The "?" stands in for a missing key, so that an absent passphrase cannot pass for the
    // default one.
    EXPECT_EQ(ini.ReadString("Passphrases", "ServerEnvelopePassphrase", "?"), DefaultServerEnvelopePassphrase);
}

TEST(CentralSettings, WhatTheServerDoesNotReadIsSaid) {
    TempFolder t;
    const QString file = t.write("central.ini", "MaxConnections=9\n"
                                                "[Limits] (per address: an IPv4 address or an IPv6 /64)\n"
                                                "[limits]\n"
                                                "maxconnections=7\n"
                                                "MaxConections=8\n"
                                                "MaxConnections=6\n"
                                                "IdleTimeoutSeconds=soon\n"
                                                "MaxOutputKiB=1\n"
                                                "MaxConnectionsPerAddress\n"
                                                "[Limitz]\n"
                                                "RelayThreads=2\n"
                                                "[LIMITZ]\n"
                                                "[TLS]\n"
                                                "AllowPlain=1\n"
                                                "Certificate=central.crt\n");
    const TIniFile ini(file);
    EXPECT_EQ(CentralSettingsNotes(ini),
              QStringList({
                  "central.ini line 1: MaxConnections stands above every section; the server skips it",
                  "central.ini line 2: \"[Limits] (per address: an IPv4 address or an IPv6 /64)\" is neither a "
                  "[section] nor a key=value; the server skips it",
                  "central.ini line 5: [limits] MaxConections is no key this server reads",
                  "central.ini line 6: [limits] MaxConnections is given again; the first one holds",
                  "central.ini line 9: \"MaxConnectionsPerAddress\" is neither a [section] nor a key=value; the "
                  "server skips it",
                  "central.ini: [Limitz] is no section this server reads",
                  "central.ini line 15: [TLS] Certificate is no key this server reads",
              }));
    QStringList notes;
    const TCentralLimits limits = ReadCentralLimits(ini, &notes);
    EXPECT_EQ(limits.MaxConnections, 7) << "the first of a key given twice, in any letter case";
    // A refused value leaves the default in force: "soon" is no number and 1 is below the minimum
    // of 64.
    EXPECT_EQ(notes, QStringList({"central.ini: [Limits] IdleTimeoutSeconds=soon is no whole number of at least 1; "
                                  "the server keeps 300",
                                  "central.ini: [Limits] MaxOutputKiB=1 is no whole number of at least 64; the "
                                  "server keeps 1024"}));
    EXPECT_TRUE(DescribeCentralLimits(limits).startsWith("limits: MaxConnections=7, MaxConnectionsPerAddress=20, "
                                                         "MaxConnectionsPerNetwork=80, CheckInTimeoutSeconds=30, "
                                                         "IdleTimeoutSeconds=300, "));
}

// Every limit is in the start log's line, in the unit the file writes it in.
TEST(CentralSettings, StartLogNamesEveryLimit) {
    // The fields hold bytes and milliseconds, the log KiB and seconds. Both values differ from the
    // defaults of 1024 and 30, so the line must show 2048 and 9.
    TCentralLimits limits;
    limits.MaxOutputBytes = 2048 * 1024;
    limits.CheckInTimeoutMs = 9000;
    const QString line = DescribeCentralLimits(limits);
    const QStringList keys = CentralLimitKeys();
    // A limit added or removed has to change this number too.
    EXPECT_EQ(keys.size(), 18);
    // The character before the key and the "=" after it keep one name from matching inside
    // another, as MaxConnections would in MaxConnectionsPerAddress. A count of 1 rules out both a
    // missing limit and a doubled one.
    for (const QString &key : keys)
        EXPECT_EQ(line.count(QRegularExpression("[ ,]" + key + "=\\d+(,|$)")), 1) << key.toStdString();
    EXPECT_TRUE(line.contains(" CheckInTimeoutSeconds=9,"));
    EXPECT_TRUE(line.contains(" MaxOutputKiB=2048,"));
}
