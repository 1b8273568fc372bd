/*
 * Fills the pass phrases from the settings, each field's built-in value serving as the fallback
 * for its own key.
 */
#include "Passphrases.h"

#include "platform/IniFile.h"

TPassphrases TPassphrases::Read(const QString &settingsFileName) {
    TPassphrases p;
    const TIniFile ini = TIniFile(settingsFileName).Snapshot();
    // Each key is paired with its field's address, so the default is read from the place then
    // overwritten. A new phrase needs a pair here.
    for (auto [key, value] :
         {std::pair{"PeerCommandPassphrase", &p.PeerCommandPassphrase},
          std::pair{"ServerEnvelopePassphrase", &p.ServerEnvelopePassphrase},
          std::pair{"GameLogPassphrase", &p.GameLogPassphrase}, std::pair{"SaveLinePassphrase", &p.SaveLinePassphrase},
          std::pair{"SaveStreamPassphrase", &p.SaveStreamPassphrase},
          std::pair{"SettingsPasswordPassphrase", &p.SettingsPasswordPassphrase},
          std::pair{"LobbyCommandPrefix", &p.LobbyCommandPrefix}})
        *value = ini.ReadString("Passphrases", key, QString::fromUtf8(*value)).toUtf8();
    return p;
}
