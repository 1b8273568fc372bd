#pragma once

// Fades and quarter turns of cards wait on the clock (up to half a second
// each). With this off, as the fuzz harness sets it, each is one frame at
// its end state.
extern bool AnimateCards;
