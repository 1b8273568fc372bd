/*
 * Declares a small window that asks for a number of sides; its OK button and the Enter key share
 * one handler.
 */
#pragma once
// The "Die Roll" dialog.
#include "core/ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TForm4 : public TForm {
    Q_OBJECT
public:
    explicit TForm4(TInstance &app);

    QLabel *Label1;
    QLineEdit *eSides;
    QPushButton *Button1, *Button2;

    void Button1Click();
    void Button2Click();
    // Reacts to key code 13 only.
    void eSidesKeyDown(int Key);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
