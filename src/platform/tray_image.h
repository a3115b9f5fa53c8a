#pragma once

#include <QImage>

// The tray icon: a white heart on a rose disc, drawn at 256 pixels on a transparent ground and
// scaled down smoothly to `size` by `size` pixels.
QImage create_tray_image(int size = 64);
