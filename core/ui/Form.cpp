/*
 * Sets up a parentless top-level window with its name, caption and starting size.
 */
#include "Form.h"

TForm::TForm(TInstance &app, const QString &name, const QString &caption, int clientWidth, int clientHeight)
    : QWidget(nullptr, Qt::Window), App(app) {
    setObjectName(name);
    setWindowTitle(caption);
    resize(clientWidth, clientHeight);
}
