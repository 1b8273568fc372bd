#include "Unit2.h"

TForm2::TForm2(TInstance &app) : TForm(app, "Form2", "New Game", 640, 480) {}
