// The settings file reader: every kind of read the programs make of a
// settings file (the first few sections and keys; each call reads the whole
// file again), then writes, over whatever bytes the file holds.
#include "platform/IniFile.h"
#include "FuzzApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzz::writeScratch("settings.ini", data, size);
    TIniFile ini(path);
    const QStringList sections = ini.ReadSections();
    for (const QString &section : sections.mid(0, 3)) {
        const QStringList keys = ini.ReadSection(section);
        for (const QString &key : keys.mid(0, 3)) {
            ini.ReadString(section, key, "x");
            ini.ReadInteger(section, key, 7);
            ini.ReadBool(section, key, true);
            ini.ValueExists(section, key);
        }
    }
    ini.ReadString("Settings", "Name", "Player");
    ini.ReadInteger("Settings", "Port", 4747);
    ini.SectionExists("Passphrases");
    ini.WriteString("Settings", "Name", "Fuzz=Value");
    ini.WriteInteger("Settings", "Count", -12);
    ini.DeleteKey("Settings", "Count");
    ini.EraseSection("Passphrases");
    return 0;
}
