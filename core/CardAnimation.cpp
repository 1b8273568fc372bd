/*
 * Defines the program-wide switch for card animation, on by default.
 */
#include "CardAnimation.h"

bool AnimateCards = true;
