#pragma once
// Base of the program's secondary windows: a top-level window that knows the
// program instance it belongs to.
#include <QWidget>

class TInstance;

class TForm : public QWidget {
    Q_OBJECT
public:
    TForm(TInstance &app, const QString &name, const QString &caption, int clientWidth, int clientHeight);

    TInstance &App;
};
