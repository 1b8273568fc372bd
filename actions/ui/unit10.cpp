/*
 * Passes TForm a fixed name, caption and size, and adds nothing else.
 */
#include "unit10.h"

TForm10::TForm10(TInstance &app) : TForm(app, "Form10", "Form10", 1386, 867) {}
