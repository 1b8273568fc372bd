#pragma once
// The "Create a Token" dialog: describes a made-up card and puts copies of it
// on the own table.
#include "core/ui/Form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm6 : public TForm {
    Q_OBJECT
public:
    explicit TForm6(TInstance &app);

    QLabel *lName, *lCC, *lColor, *lType, *lText, *lPT, *lCopies;
    QLineEdit *ebName, *ebCC, *ebType, *ebText, *ebPT, *ebCopies;
    QComboBox *cbColor;
    QPushButton *bCreate, *bCancel;

    void FormCreate();
    void FormShow();
    void bCreateClick();
    void bCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Why the dialog's texts cannot make a token, or empty.
    QString TokenProblem() const;
};
