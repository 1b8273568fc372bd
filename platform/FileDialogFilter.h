#pragma once
// File dialog filters are written as "Name (*.a,*.b)|*.a;*.b|All Files|*.*";
// Qt's dialogs take "Name (*.a *.b);;All Files (*.*)".
#include <QString>

QString DialogFilter(const QString &filter);
