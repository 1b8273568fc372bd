#pragma once
// The "Macros" dialog: nine chat texts kept in [Macros] M1 to M9.
#include "core/ui/Form.h"

#include <QStringList>

class QLineEdit;
class QPushButton;

class TMacroForm : public TForm {
    Q_OBJECT
public:
    explicit TMacroForm(TInstance &app);

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9;
    QPushButton *Button1; // Cancel
    QPushButton *Button2; // OK
    QList<QLineEdit *> Fields() const;

    void FormShow();
    void Button1Click();
    void Button2Click();

    // "First Macro" ... "Ninth Macro": the texts before any were set.
    static QStringList DefaultCaptions();

protected:
    void showEvent(QShowEvent *event) override;
};

// A macro text as a menu caption: "&" would otherwise mark a mnemonic.
QString MacroCaption(const QString &text);
