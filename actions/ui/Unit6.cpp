/*
 * Create a Token dialog: hands its name, title and size to TForm.
 */
#include "Unit6.h"

TForm6::TForm6(TInstance &app) : TForm(app, "Form6", "Create a Token", 320, 320) {}
