/*
 * Compares the parsed lines of the settings file with a table of known sections and keys, and
 * turns what the server would not read into notes. The table takes its limit keys from
 * CentralLimitKeys, so a key added there is accepted here too. One pass goes over the lines in
 * file order, and two sets of case-folded names carry what was met before. Only text is produced:
 * no value is checked or changed.
 */
#include "CentralSettings.h"

#include "CentralLimits.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QSet>

QList<std::pair<QString, QStringList>> CentralSettingsKeys() {
    return {
        {QStringLiteral("TLS"),
         {QStringLiteral("CertificateFile"), QStringLiteral("KeyFile"), QStringLiteral("AllowPlain")}},
        {QStringLiteral("Passphrases"), {QStringLiteral("ServerEnvelopePassphrase")}},
        {QLatin1String(LimitsSection), CentralLimitKeys()},
    };
}

QStringList CentralSettingsNotes(const TIniFile &ini) {
    const QString file = QFileInfo(ini.FileName()).fileName();
    const auto known = CentralSettingsKeys();
    // The returned pointer leads into known, which must outlive its use; null means an unknown
    // section.
    auto knownSection = [&known](const QString &name) -> const QStringList * {
        for (const auto &[section, keys] : known)
            if (section.compare(name, Qt::CaseInsensitive) == 0)
                return &keys;
        return nullptr;
    };
    QStringList notes;
    QSet<QString> seen;   // folded "section\nkey" already given
    QSet<QString> toldOf; // folded sections already named as unknown
    for (const TIniLine &line : ini.Lines()) {
        const QString where = QStringLiteral("%1 line %2").arg(file).arg(line.Number);
        switch (line.LineKind) {
        case TIniLine::OtherLine:
            notes.append(QStringLiteral("%1: \"%2\" is neither a [section] nor a key=value; the server skips it")
                             .arg(where, line.Text.trimmed().left(60)));
            break;
        case TIniLine::SectionLine:
            // A repeated unknown section is told once, under whichever letter case came first.
            if (!knownSection(line.Section) && !toldOf.contains(line.Section.toCaseFolded())) {
                toldOf.insert(line.Section.toCaseFolded());
                notes.append(QStringLiteral("%1: [%2] is no section this server reads").arg(file, line.Section));
            }
            break;
        case TIniLine::EntryLine: {
            const QStringList *keys = knownSection(line.Section);
            // Tested before the key checks: an empty section name matches no known section, so
            // such a line would otherwise pass unmentioned. Keys of an unknown section get no
            // note, since their section line already has one.
            if (line.Section.isEmpty()) {
                notes.append(
                    QStringLiteral("%1: %2 stands above every section; the server skips it").arg(where, line.Key));
            } else if (keys && !keys->contains(line.Key, Qt::CaseInsensitive)) {
                notes.append(
                    QStringLiteral("%1: [%2] %3 is no key this server reads").arg(where, line.Section, line.Key));
            } else if (keys) {
                // The line break keeps the two names apart; joined directly, [ab] c and [a] bc
                // would count as the same key.
                const QString at = line.Section.toCaseFolded() + '\n' + line.Key.toCaseFolded();
                if (seen.contains(at))
                    notes.append(QStringLiteral("%1: [%2] %3 is given again; the first one holds")
                                     .arg(where, line.Section, line.Key));
                seen.insert(at);
            }
            break;
        }
        default:
            break;
        }
    }
    return notes;
}
