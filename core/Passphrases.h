#pragma once
// The pass phrases. Every copy of the program must use the same values;
// they are settings so that a group of players can choose their own.
#include <QByteArray>
#include <QString>

struct TPassphrases {
    QByteArray PeerCommandPassphrase = "Kestrel7=lo)vanquishments#";
    QByteArray ServerEnvelopePassphrase = "%7/\\KW,!(5|\\|\\8M";
    QByteArray GameLogPassphrase = "8317";
    QByteArray SaveLinePassphrase = "quendrix";
    QByteArray SaveStreamPassphrase = "marblefrostly";
    // Keys the lobby password kept in the settings.
    QByteArray SettingsPasswordPassphrase = "Wren&4quiet}stone";
    // Lobby frames are keyed with this prefix and the sender's name.
    QByteArray LobbyCommandPrefix = "Vq3#tarn-Lobby!82x";

    // From the [Passphrases] section of the settings file; defaults above.
    static TPassphrases Read(const QString &settingsFileName);
};
