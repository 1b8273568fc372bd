#pragma once
// What the server reads from its settings file (central.ini), and what the
// file says that the server would otherwise pass over in silence.
#include <QString>
#include <QStringList>
#include <utility>

class TIniFile;

// [Passphrases] ServerEnvelopePassphrase when the file sets none: the one
// every copy of the programs uses until its player changes it.
inline const QString DefaultServerEnvelopePassphrase = QStringLiteral("%7/\\KW,!(5|\\|\\8M");

// The sections the server reads and their keys: [TLS] CertificateFile,
// KeyFile, AllowPlain; [Passphrases] ServerEnvelopePassphrase; [Limits] the
// keys of CentralLimitKeys().
QList<std::pair<QString, QStringList>> CentralSettingsKeys();

// One line for the start log for each thing in the file the server does not
// read: a section ("central.ini: [Limitz] is no section this server reads"),
// a key of a known section, a line that is neither a [section] nor a
// key=value, a key above every section, and a key given twice (the first
// holds). Names compare without regard to letter case, as they are read.
QStringList CentralSettingsNotes(const TIniFile &ini);
