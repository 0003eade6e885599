// The board's wiring diagram shown on the Start tab, drawn in code.
#pragma once

#include <QPixmap>

constexpr int kWiringWidth = 388;
constexpr int kWiringHeight = 315;

QPixmap DrawWiringPicture();
