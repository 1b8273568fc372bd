/*
 * Scans the raw arguments for an exact help or version option and, only on a match, sets up a core
 * application whose parser prints the answer and ends the process.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstring>

QString ProgramVersion() {
    return QStringLiteral(TESS_VERSION);
}

void AnswerInfoOptions(int argc, char **argv, const QString &name, const QString &description) {
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i)
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            asked = asked || std::strcmp(argv[i], option) == 0;
    if (!asked)
        return;
    // A core application needs no display; the program's own comes after it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(ProgramVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    // Unlike process(), parse() does not end the program on an option it does not know.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // showVersion() does not return, so version wins when both were asked for.
    parser.showHelp(0);
}
