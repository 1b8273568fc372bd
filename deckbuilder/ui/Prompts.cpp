/*
 * Answers the prompt interface with Qt's modal dialogs, each call returning once the user has
 * closed its dialog.
 */
#include "Prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace quillmarch {

void TDialogPrompts::ShowMessage(QWidget *owner, const QString &text) {
    QMessageBox::information(owner, QStringLiteral("Quillmarch"), text);
}

bool TDialogPrompts::SelectDirectory(QWidget *owner, const QString &initialFolder, QString &chosen) {
    const QString folder = QFileDialog::getExistingDirectory(owner, QString(), initialFolder);
    if (folder.isEmpty())
        return false;
    // A cancelled dialog leaves chosen untouched. "/home/decks/" becomes "/home/decks"; a lone "/"
    // stays.
    chosen = folder;
    while (chosen.size() > 1 && chosen.endsWith('/'))
        chosen.chop(1);
    return true;
}

} // namespace quillmarch
