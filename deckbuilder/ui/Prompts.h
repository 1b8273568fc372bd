#pragma once
// Message boxes and the folder dialog of the deck builder go through this
// interface, so that a test answers them without a modal loop.
#include <QString>

class QWidget;

namespace quillmarch {

class TPrompts {
public:
    virtual ~TPrompts() = default;
    virtual void ShowMessage(QWidget *owner, const QString &text) = 0;
    // True with the chosen folder (no trailing separator) when confirmed.
    virtual bool SelectDirectory(QWidget *owner, const QString &initialFolder, QString &chosen) = 0;
};

// The real dialogs.
class TDialogPrompts : public TPrompts {
public:
    void ShowMessage(QWidget *owner, const QString &text) override;
    bool SelectDirectory(QWidget *owner, const QString &initialFolder, QString &chosen) override;
};

} // namespace quillmarch
