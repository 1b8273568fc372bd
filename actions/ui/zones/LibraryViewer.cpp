#include "LibraryViewer.h"

TformLibrary::TformLibrary(TInstance &app)
    : TZoneForm(app, "formLibrary", "Your Library", 493, 373, "ttLibrary", 6, "0"), ttLibrary(Image) {}
