// Until the sound player lands: no sound threads.
#include "MainUnit.h"

void TForm1::CreateSoundThreads() {}
