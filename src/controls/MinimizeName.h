#pragma once
// Shortens a path to fit a width, folder by folder from the left:
// "/a/b/c/name" -> "/.../b/c/name" -> "/.../c/name" -> "/.../name" ->
// ".../name" -> "name". The result stays wider than the limit when only the
// name is left.
#include <QString>

#include <functional>

class QFontMetrics;

QString MinimizeName(const QString& path, const std::function<int(const QString&)>& widthOf, int maxWidth);
QString MinimizeName(const QString& path, const QFontMetrics& metrics, int maxWidth);
