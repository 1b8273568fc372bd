/*
 * Builds the Macros dialog entirely through the TForm constructor's arguments.
 */
#include "Macros.h"

TMacroForm::TMacroForm(TInstance &app) : TForm(app, "MacroForm", "Macros", 400, 320) {}
