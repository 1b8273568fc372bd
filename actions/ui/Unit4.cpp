/*
 * Die Roll dialog: hands its name, title and size to TForm.
 */
#include "Unit4.h"

TForm4::TForm4(TInstance &app) : TForm(app, "Form4", "Die Roll", 240, 160) {}
