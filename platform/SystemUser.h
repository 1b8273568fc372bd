#pragma once
// The name the user logged in to this computer with.
#include <QString>

// Empty when the system does not say.
QString SystemUserName();
