#include "OpponentLibraryViewer.h"

TformoLibrary::TformoLibrary(TInstance &app)
    : TZoneForm(app, "formoLibrary", "Opponent's Library", 492, 370, "ttoLibrary", 6, "1"), ttoLibrary(Image) {}
